/*
 * Moves the camera's object along x while the pointer is held, and does nothing when start found
 * no camera.
 */
#include "realtime/cameraMovement.h"

#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/LayoutFields.h"
#include "platform/widgets/Camera.h"

void cameraMovement::configure(engine::LayoutFields& fields) {
  speed = fields.number("speed", speed);
}

void cameraMovement::start() {
  cam = gameObject()->getComponent<engine::Camera>();
}

void cameraMovement::update() {
  const engine::Camera* view = cam.get();
  if (view == nullptr) {
    return;
  }
  engine::Engine& engine = engine::Engine::current();
  const engine::Input& input = engine.input();
  if (input.pointerDown()) {
    previousPosition = view->screenToWorldPoint(input.pointerPosition());
  }
  if (input.pointerHeld()) {
    // Pressed at world x 5 and now over 3, d is 2 and the camera moves right. The press point
    // stays fixed, so the move repeats each frame while d is not 0.
    const float d = previousPosition.x - view->screenToWorldPoint(input.pointerPosition()).x;
    // Purely horizontal: the camera keeps its height.
    gameObject()->setPosition(gameObject()->position() +
                              engine::Vector3{d * speed * engine.clock().deltaTime(), 0, 0});
  }
}
