#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Component.h"
#include "platform/Vector2.h"
#include "platform/Vector3.h"

namespace engine {

class Scene;

// A node of the scene tree: a name, an own active flag, ordered children it owns,
// components it owns, and a rectangle (local position and size in reference pixels).
class GameObject {
 public:
  explicit GameObject(std::string name = "GameObject");
  GameObject(const GameObject&) = delete;
  GameObject& operator=(const GameObject&) = delete;
  ~GameObject();

  const std::string& name() const { return name_; }
  void setName(std::string name) { name_ = std::move(name); }

  bool activeSelf() const { return activeSelf_; }
  // Active itself, every ancestor active, and part of a scene.
  bool activeInHierarchy() const;
  // Runs creation and activation hooks (or deactivation hooks) of the subtree before returning.
  void setActive(bool active);

  GameObject* parent() const { return parent_; }
  Scene* scene() const { return scene_; }
  std::size_t childCount() const { return children_.size(); }
  GameObject* child(std::size_t index) const;
  GameObject* findChild(std::string_view name) const;
  // Follows a relative path of child names separated by "/"; a piece "#N" is the child at
  // index N.
  GameObject* find(std::string_view relativePath) const;
  std::vector<GameObject*> children() const;
  std::size_t siblingIndex() const;
  void setSiblingIndex(std::size_t index);
  // The names from the scene's top object down to this one, joined by "/".
  std::string path() const;

  // Takes ownership of a child and runs its hooks if it becomes active.
  GameObject& addChild(std::unique_ptr<GameObject> child);
  GameObject& createChild(std::string name);
  // Moves this object under another parent, keeping it alive.
  void setParent(GameObject& newParent);
  // Marks this object and its subtree for destruction at the end of the frame.
  void destroy();
  bool destroyPending() const { return destroyPending_; }

  // Attaches a component; if the object is active its creation and activation hooks run now.
  Component& addComponent(std::unique_ptr<Component> component);
  template <class T, class... Args>
  T& addComponent(Args&&... args) {
    return static_cast<T&>(addComponent(std::make_unique<T>(std::forward<Args>(args)...)));
  }
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
  template <class T>
  T* getComponent() const {
    for (const auto& c : components_) {
      if (auto* t = dynamic_cast<T*>(c.get())) {
        return t;
      }
    }
    return nullptr;
  }
  // The first T in this object, then in its children depth-first.
  template <class T>
  T* getComponentInChildren(bool includeInactive = true) const {
    if (!includeInactive && !activeInHierarchy()) {
      return nullptr;
    }
    if (T* own = getComponent<T>()) {
      return own;
    }
    for (const auto& c : children_) {
      if (T* found = c->getComponentInChildren<T>(includeInactive)) {
        return found;
      }
    }
    return nullptr;
  }

  Vector3 localPosition() const { return localPosition_; }
  void setLocalPosition(Vector3 position) { localPosition_ = position; }
  Vector3 position() const;
  void setPosition(Vector3 position);
  Vector2 size() const { return size_; }
  void setSize(Vector2 size) { size_ = size; }

  // Visits this object and its subtree in pre-order over a snapshot of each child list.
  void visit(const std::function<void(GameObject&)>& visitor);

 private:
  friend class Scene;
  void attachTo(GameObject* parent);
  void setSceneRecursive(Scene* scene);
  void runActivation();
  void runDeactivation();
  void runDestroyHooks();
  std::unique_ptr<GameObject> detach();

  std::string name_;
  bool activeSelf_ = true;
  bool destroyPending_ = false;
  GameObject* parent_ = nullptr;
  Scene* scene_ = nullptr;
  std::vector<std::unique_ptr<GameObject>> children_;
  std::vector<std::unique_ptr<Component>> components_;
  Vector3 localPosition_;
  Vector2 size_;
};

// Copies a template subtree with all its components under a parent; the copy's hooks run as
// for a newly loaded object.
GameObject& instantiate(const GameObject& original, GameObject& parent);

}  // namespace engine
