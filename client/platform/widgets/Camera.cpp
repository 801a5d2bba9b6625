/*
 * Converts between screen pixels and world units around the camera's position, flipping y, with a
 * scale taken from orthographicSize.
 */
#include "platform/widgets/Camera.h"

#include "platform/GameObject.h"
#include "platform/LayoutFields.h"

namespace engine {

Vector3 Camera::centre() const {
  return gameObject() != nullptr ? gameObject()->position() : Vector3{};
}

float Camera::unitsPerPixel() const {
  // With the default size 5 this is 10 / 1280 = 0.0078125, so a camera at the origin maps screen
  // point (720, 0) to world (2.8125, 5).
  return 2 * orthographicSize / screenHeight;
}

Vector3 Camera::screenToWorldPoint(Vector2 screen) const {
  const Vector3 c = centre();
  const float k = unitsPerPixel();
  return {c.x + (screen.x - screenWidth / 2) * k, c.y + (screenHeight / 2 - screen.y) * k, c.z};
}

Vector2 Camera::worldToScreenPoint(Vector3 world) const {
  const Vector3 c = centre();
  const float k = unitsPerPixel();
  return {screenWidth / 2 + (world.x - c.x) / k, screenHeight / 2 - (world.y - c.y) / k};
}

void Camera::configure(LayoutFields& fields) {
  orthographicSize = fields.number("orthographicSize", orthographicSize);
  // Written as a negation so that NaN fails too; a zero size would make worldToScreenPoint divide
  // by zero.
  if (!(orthographicSize > 0)) {
    fields.fail("orthographicSize must be positive");
  }
}

}  // namespace engine
