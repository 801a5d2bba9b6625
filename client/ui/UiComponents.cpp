#include "ui/UiComponents.h"

#include <string>

#include "platform/ComponentRegistry.h"
#include "platform/Log.h"
#include "ui/BannerAnimation.h"
#include "ui/ProgressBar.h"
#include "ui/animatorEvent.h"
#include "ui/tooltip.h"
#include "ui/triggerRed.h"
#include "ui/uiControl.h"

namespace {

using engine::Component;

// An operation of T taking the binding's text.
template <class T>
engine::ComponentRegistry::Operation withText(void (T::*operation)(const std::string&)) {
  return [operation](Component& component, const std::string& argument) {
    (static_cast<T&>(component).*operation)(argument);
  };
}

// An operation of T taking nothing; a binding's argument is ignored.
template <class T>
engine::ComponentRegistry::Operation withoutArgument(void (T::*operation)()) {
  return [operation](Component& component, const std::string&) {
    (static_cast<T&>(component).*operation)();
  };
}

}  // namespace

void UiComponents::registerAll(engine::ComponentRegistry& registry) {
  registry.add<uiControl>("uiControl");
  registry.setFinder("uiControl", [] { return &uiControl::Instance(); });
  registry.addOperation("uiControl", "jumpPage", withText(&uiControl::jumpPage));
  registry.addOperation("uiControl", "addPage", withText(&uiControl::addPage));

  registry.add<tooltip>("tooltip");
  registry.setFinder("tooltip", [] { return &tooltip::Instance(); });
  registry.addOperation("tooltip", "openError", withText(&tooltip::openError));
  registry.addOperation("tooltip", "openSuccess", withText(&tooltip::openSuccess));
  registry.addOperation("tooltip", "openMyCorlor", withText(&tooltip::openMyCorlor));
  registry.addOperation("tooltip", "openCheckFrame", withText(&tooltip::openCheckFrame));
  registry.addOperation("tooltip", "全局问号", withText(&tooltip::全局问号));
  registry.addOperation("tooltip", "closeCheckFrame", withoutArgument(&tooltip::closeCheckFrame));
  registry.addOperation("tooltip", "refrehAdTime", withoutArgument(&tooltip::refrehAdTime));
  registry.addOperation("tooltip", "jump", withoutArgument(&tooltip::jump));
  registry.addOperation("tooltip", "loading", [](Component& component, const std::string& on) {
    if (on != "true" && on != "false") {
      engine::Log::error("tooltip.loading takes \"true\" or \"false\", not \"" + on + "\"");
      return;
    }
    static_cast<tooltip&>(component).loading(on == "true");
  });

  registry.add<triggerRed>("triggerRed");
  registry.add<ProgressBar>("ProgressBar");
  registry.add<animatorEvent>("animatorEvent");
  registry.addOperation("animatorEvent", "setFalse", withoutArgument(&animatorEvent::setFalse));
  registry.add<BannerAnimation>("BannerAnimation");
}
