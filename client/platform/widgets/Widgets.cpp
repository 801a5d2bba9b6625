#include "platform/widgets/Widgets.h"

#include <string>

#include "platform/ComponentRegistry.h"
#include "platform/Log.h"
#include "platform/widgets/Animator.h"
#include "platform/widgets/Button.h"
#include "platform/widgets/Camera.h"
#include "platform/widgets/GridLayoutGroup.h"
#include "platform/widgets/Image.h"
#include "platform/widgets/InputField.h"
#include "platform/widgets/Rigidbody2D.h"
#include "platform/widgets/ScrollRect.h"
#include "platform/widgets/Slider.h"
#include "platform/widgets/Text.h"
#include "platform/widgets/Toggle.h"
#include "platform/widgets/WorldView.h"

namespace engine {

void Widgets::registerAll(ComponentRegistry& registry) {
  registry.add<Text>("Text");
  registry.add<InputField>("InputField");
  registry.add<Button>("Button");
  registry.add<Toggle>("Toggle");
  registry.add<Slider>("Slider");
  registry.add<Image>("Image");
  registry.add<ScrollRect>("ScrollRect");
  registry.add<GridLayoutGroup>("GridLayoutGroup");
  registry.add<Animator>("Animator");
  registry.add<Rigidbody2D>("Rigidbody2D");
  registry.add<Camera>("Camera");
  registry.add<WorldView>("WorldView");

  registry.addOperation("Text", "setText", [](Component& text, const std::string& argument) {
    static_cast<Text&>(text).setText(argument);
  });
  registry.addOperation("Toggle", "setIsOn", [](Component& toggle, const std::string& argument) {
    if (argument != "true" && argument != "false") {
      Log::error("Toggle.setIsOn takes \"true\" or \"false\", not \"" + argument + "\"");
      return;
    }
    static_cast<Toggle&>(toggle).setIsOn(argument == "true");
  });
}

}  // namespace engine
