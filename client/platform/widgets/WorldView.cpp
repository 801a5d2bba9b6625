/*
 * Links a view to a camera named in its layout and projects world points through that camera.
 */
#include "platform/widgets/WorldView.h"

#include <string>

#include "platform/GameObject.h"
#include "platform/LayoutFields.h"
#include "platform/Log.h"
#include "platform/widgets/Camera.h"

namespace engine {

void WorldView::configure(LayoutFields& fields) {
  if (!fields.has("camera")) {
    fields.fail("camera is required");
    return;
  }
  GameObject* owner = &fields.owner();
  // The owner is captured for the error text; without a Camera on the found object, toScreen()
  // gives no point.
  fields.object("camera", [this, owner](GameObject* found) {
    camera = found->getComponent<Camera>();
    if (!camera) {
      Log::error(owner->path() + ": WorldView: " + found->path() + " has no Camera");
    }
  });
}

void WorldView::remapReferences(const ObjectMap& copies) {
  if (!camera) {
    return;
  }
  const auto copy = copies.find(camera->gameObject());
  // A camera outside the copied objects is kept, so the copy shares it.
  if (copy != copies.end()) {
    camera = copy->second->getComponent<Camera>();
  }
}

std::optional<Vector2> WorldView::toScreen(Vector3 world) const {
  if (const Camera* view = camera.get()) {
    return view->worldToScreenPoint(world);
  }
  return std::nullopt;
}

}  // namespace engine
