#include "platform/Scene.h"

#include <algorithm>

#include "platform/ScreenPlacement.h"

namespace engine {

Scene::Scene() : root_("") {
  root_.scene_ = this;
}

Scene::~Scene() = default;

GameObject* Scene::hitTest(Vector2 point) {
  // As drawn: scroll views move their contents and clip them.
  return ScreenPlacement::controlAt(*this, point);
}

void Scene::scheduleDestroy(GameObject& object) {
  pendingDestroy_.push_back(&object);
}

void Scene::flushDestroyed() {
  while (!pendingDestroy_.empty()) {
    std::vector<GameObject*> batch;
    batch.swap(pendingDestroy_);
    // An object whose ancestor is also scheduled goes with that ancestor.
    std::vector<GameObject*> tops;
    for (GameObject* object : batch) {
      bool underAnother = false;
      for (GameObject* p = object->parent(); p != nullptr; p = p->parent()) {
        if (std::find(batch.begin(), batch.end(), p) != batch.end()) {
          underAnother = true;
          break;
        }
      }
      if (!underAnother) {
        tops.push_back(object);
      }
    }
    for (GameObject* object : tops) {
      object->runDestroyHooks();
    }
    // Hooks may have scheduled objects inside the subtrees about to be freed; those go now.
    std::vector<GameObject*> gone;
    for (GameObject* object : tops) {
      object->visit([&gone](GameObject& inside) { gone.push_back(&inside); });
    }
    std::erase_if(pendingDestroy_, [&gone](GameObject* object) {
      return std::find(gone.begin(), gone.end(), object) != gone.end();
    });
    for (GameObject* object : gone) {
      if (destroyListener_) {
        destroyListener_(*object);
      }
    }
    for (GameObject* object : tops) {
      if (object->parent() != nullptr) {
        object->detach();
      }
    }
  }
}

void Scene::destroyAll() {
  for (GameObject* top : root_.children()) {
    top->runDestroyHooks();
  }
}

}  // namespace engine
