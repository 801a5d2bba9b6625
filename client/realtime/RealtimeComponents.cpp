/*
 * Ties the names used in layouts to the component classes, and operation names to the methods they
 * run.
 */
#include "realtime/RealtimeComponents.h"

#include "platform/ComponentRegistry.h"
#include "realtime/CameraFollow.h"
#include "realtime/NettyService.h"
#include "realtime/PlayerControl.h"
#include "realtime/cameraMovement.h"
#include "realtime/linjieControl.h"

void RealtimeComponents::registerAll(engine::ComponentRegistry& registry) {
  registry.add<NettyService>("NettyService").operation("close", &NettyService::close);
  // The finder answers with the address of Instance(), the same object that linjieControl sends
  // its messages through.
  registry.setFinder("NettyService", [] { return &NettyService::Instance(); });

  registry.add<linjieControl>("linjieControl")
      .operation("close", &linjieControl::close)
      .operation("createZm", &linjieControl::createZm)
      .operation("addZm", &linjieControl::addZm);

  registry.add<PlayerControl>("PlayerControl");
  registry.add<CameraFollow>("CameraFollow");
  registry.add<cameraMovement>("cameraMovement");
}
