/*
 * Each update copies the followed object's x and y and keeps this object's z; without a followed
 * object it does nothing.
 */
#include "realtime/CameraFollow.h"

#include "platform/GameObject.h"
#include "platform/LayoutFields.h"

void CameraFollow::configure(engine::LayoutFields& fields) {
  fields.object("playerPosition", [this](engine::GameObject* found) { playerPosition = found; });
}

void CameraFollow::update() {
  if (playerPosition == nullptr) {
    return;
  }
  const engine::Vector3 followed = playerPosition->position();
  gameObject()->setPosition({followed.x, followed.y, gameObject()->position().z});
}
