/*
 * Ties text names to component types and member functions, so that a layout can refer to them
 * without knowing C++. The strings are the contract: a method can be renamed freely as long as its
 * string stays, while a changed string breaks the layouts that use it.
 */
#include "ui/UiComponents.h"

#include "platform/ComponentRegistry.h"
#include "ui/BannerAnimation.h"
#include "ui/ProgressBar.h"
#include "ui/animatorEvent.h"
#include "ui/tooltip.h"
#include "ui/triggerRed.h"
#include "ui/uiControl.h"

void UiComponents::registerAll(engine::ComponentRegistry& registry) {
  registry.add<uiControl>("uiControl")
      .operation("jumpPage", &uiControl::jumpPage)
      .operation("addPage", &uiControl::addPage);
  // Instance() runs when the finder is called, not at registration, so no uiControl has to exist
  // yet.
  registry.setFinder("uiControl", [] { return &uiControl::Instance(); });

  registry.add<tooltip>("tooltip")
      .operation("openError", &tooltip::openError)
      .operation("openSuccess", &tooltip::openSuccess)
      .operation("openMyCorlor", &tooltip::openMyCorlor)
      .operation("openCheckFrame", &tooltip::openCheckFrame)
      .operation("全局问号", &tooltip::全局问号)
      .operation("closeCheckFrame", &tooltip::closeCheckFrame)
      .operation("refrehAdTime", &tooltip::refrehAdTime)
      .operation("jump", &tooltip::jump)
      .operation("loading", &tooltip::loading);
  registry.setFinder("tooltip", [] { return &tooltip::Instance(); });

  registry.add<triggerRed>("triggerRed");
  registry.add<ProgressBar>("ProgressBar");
  registry.add<animatorEvent>("animatorEvent").operation("setFalse", &animatorEvent::setFalse);
  registry.add<BannerAnimation>("BannerAnimation");
}
