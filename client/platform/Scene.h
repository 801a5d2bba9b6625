#pragma once

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "platform/GameObject.h"
#include "platform/Vector2.h"

namespace engine {

// The loaded scene: an invisible, always active root whose children are the top objects
// (such as "Canvas"), and the objects waiting for destruction at the end of the frame.
class Scene {
 public:
  Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;
  ~Scene();

  GameObject& root() { return root_; }
  const GameObject& root() const { return root_; }
  // Looks up an absolute path such as "Canvas/内视/上/nickName".
  GameObject* find(std::string_view path) const { return root_.find(path); }

  // The first T among active objects, in tree order.
  template <class T>
  T* findFirstActive() {
    T* found = nullptr;
    root_.visit([&found](GameObject& object) {
      if (found == nullptr && object.activeInHierarchy()) {
        found = object.getComponent<T>();
      }
    });
    return found;
  }

  // The topmost active object under the point that a tap lands on: a control, or a backdrop
  // that blocks taps; a tap on a backdrop clicks nothing.
  GameObject* hitTest(Vector2 point);

  void scheduleDestroy(GameObject& object);
  // Told of every object just before it is freed, so services can drop references to it.
  void setDestroyListener(std::function<void(const GameObject&)> listener) {
    destroyListener_ = std::move(listener);
  }
  // Destroys what was scheduled: deactivation and destruction hooks, then removal.
  void flushDestroyed();
  // Runs the destruction hooks of every object, for shutdown.
  void destroyAll();

  // Counts the changes of the tree (an object added, moved or removed, a component added) and
  // of the frame hooks found empty, so that a list of the scene knows when it is out of date.
  std::uint64_t treeVersion() const { return treeVersion_; }
  std::uint64_t hookVersion() const { return hookVersion_; }
  void treeChanged() { ++treeVersion_; }
  void hooksChanged() { ++hookVersion_; }

 private:
  GameObject root_;
  std::vector<GameObject*> pendingDestroy_;
  std::function<void(const GameObject&)> destroyListener_;
  std::uint64_t treeVersion_ = 0;
  std::uint64_t hookVersion_ = 0;
};

}  // namespace engine
