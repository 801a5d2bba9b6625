#include "realtime/RealtimeComponents.h"

#include <string>

#include "platform/ComponentRegistry.h"
#include "realtime/CameraFollow.h"
#include "realtime/NettyService.h"
#include "realtime/PlayerControl.h"
#include "realtime/cameraMovement.h"
#include "realtime/linjieControl.h"

namespace {

// An operation of T taking nothing; a binding's argument is ignored.
template <class T>
engine::ComponentRegistry::Operation withoutArgument(void (T::*operation)()) {
  return [operation](engine::Component& component, const std::string&) {
    (static_cast<T&>(component).*operation)();
  };
}

}  // namespace

void RealtimeComponents::registerAll(engine::ComponentRegistry& registry) {
  registry.add<NettyService>("NettyService");
  registry.setFinder("NettyService", [] { return &NettyService::Instance(); });
  registry.addOperation("NettyService", "close", withoutArgument(&NettyService::close));

  registry.add<linjieControl>("linjieControl");
  registry.addOperation("linjieControl", "close", withoutArgument(&linjieControl::close));
  registry.addOperation("linjieControl", "createZm", withoutArgument(&linjieControl::createZm));
  registry.addOperation("linjieControl", "addZm", withoutArgument(&linjieControl::addZm));

  registry.add<PlayerControl>("PlayerControl");
  registry.add<CameraFollow>("CameraFollow");
  registry.add<cameraMovement>("cameraMovement");
}
