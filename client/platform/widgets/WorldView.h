#pragma once

#include <optional>

#include "platform/Component.h"
#include "platform/Ref.h"
#include "platform/Vector2.h"
#include "platform/Vector3.h"

namespace engine {

class Camera;

// Marks an object whose children stand in world units: each child's position is a world point
// that the camera projects onto the reference screen, where the child's rectangle (its size in
// reference pixels) is centred. Deeper descendants keep their pixel offsets from that rectangle.
class WorldView : public Cloneable<WorldView> {
 public:
  void configure(LayoutFields& fields) override;
  void remapReferences(const ObjectMap& copies) override;

  // The reference-screen point of a world point; none while the view has no camera.
  std::optional<Vector2> toScreen(Vector3 world) const;

  Ref<Camera> camera;
};

}  // namespace engine
