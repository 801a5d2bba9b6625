/*
 * Fills a registry with the widget types, each under the string that layouts use for it.
 */
#include "platform/widgets/Widgets.h"

#include "platform/ComponentRegistry.h"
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
  // operation() is chained on what add() returns, so the operation belongs to the type just added.
  // A new widget needs its own add() here, and changing one of these strings breaks the layouts
  // that use it.
  registry.add<Text>("Text").operation("setText", &Text::setText);
  registry.add<InputField>("InputField");
  registry.add<Button>("Button");
  registry.add<Toggle>("Toggle").operation("setIsOn", &Toggle::setIsOn);
  registry.add<Slider>("Slider");
  registry.add<Image>("Image");
  registry.add<ScrollRect>("ScrollRect");
  registry.add<GridLayoutGroup>("GridLayoutGroup");
  registry.add<Animator>("Animator");
  registry.add<Rigidbody2D>("Rigidbody2D");
  registry.add<Camera>("Camera");
  registry.add<WorldView>("WorldView");
}

}  // namespace engine
