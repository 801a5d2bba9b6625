/*
 * Keeps the tree of game objects and runs component hooks as objects become active or inactive. A
 * parent owns its children and an object its components, while parent and scene links are plain
 * pointers kept in step by addChild, detach and setParent. Changes to the tree call treeChanged on
 * the scene, by which kept lists of it are known to be stale. Hooks may change the tree while they
 * run, so the activation passes go over copies and check again before going on. Copies made by
 * instantiate stay outside a scene until they are complete.
 */
#include "platform/GameObject.h"

#include <algorithm>
#include <cassert>
#include <charconv>

#include "platform/Log.h"
#include "platform/Scene.h"

namespace engine {

GameObject::GameObject(std::string name) : name_(std::move(name)) {}

GameObject::~GameObject() = default;

// An object is active only when it and each ancestor have the flag set and it belongs to a scene.
// Trees still being built have no scene, so their components are not woken.
bool GameObject::activeInHierarchy() const {
  if (!activeSelf_ || scene_ == nullptr) {
    return false;
  }
  return parent_ == nullptr || parent_->activeInHierarchy();
}

void GameObject::setActive(bool active) {
  if (activeSelf_ == active) {
    return;
  }
  // Hooks depend on the state in the hierarchy, not on the flag: under an inactive parent both
  // values are false, and only the flag changes.
  const bool before = activeInHierarchy();
  activeSelf_ = active;
  const bool after = activeInHierarchy();
  if (before == after) {
    return;
  }
  if (after) {
    runActivation();
  } else {
    runDeactivation();
  }
}

// Wakes and enables this object's components before its children's. A hook may deactivate the
// object again, so the state is checked before each step and the rest is dropped once it is
// inactive. Components added by a hook are not in the snapshot; addComponent wakes those itself.
void GameObject::runActivation() {
  std::vector<Component*> snapshot;
  for (const auto& c : components_) {
    snapshot.push_back(c.get());
  }
  for (Component* c : snapshot) {
    if (!activeInHierarchy()) {
      return;
    }
    c->runAwake();
    if (activeInHierarchy()) {
      c->runEnable();
    }
  }
  for (GameObject* child : children()) {
    // An earlier hook may have moved this child elsewhere or switched it off; setParent and
    // setActive have then run what it needed.
    if (child->activeSelf_ && child->parent_ == this && activeInHierarchy()) {
      child->runActivation();
    }
  }
}

// Unlike activation, this does not check the children's own flags, so runDisable is also called on
// components under children that were already switched off.
void GameObject::runDeactivation() {
  std::vector<Component*> snapshot;
  for (const auto& c : components_) {
    snapshot.push_back(c.get());
  }
  for (Component* c : snapshot) {
    c->runDisable();
  }
  for (GameObject* child : children()) {
    if (child->parent_ == this) {
      child->runDeactivation();
    }
  }
}

// Children go before their parent, so a component's destroy hook runs after those of everything
// below it. Marking the whole subtree makes a later destroy() on any object in it do nothing.
void GameObject::runDestroyHooks() {
  destroyPending_ = true;
  for (GameObject* child : children()) {
    child->runDestroyHooks();
  }
  for (const auto& c : components_) {
    c->runDestroy();
  }
}

GameObject* GameObject::child(std::size_t index) const {
  return index < children_.size() ? children_[index].get() : nullptr;
}

// Looks at direct children only; of several with the same name, the first in sibling order is
// returned.
GameObject* GameObject::findChild(std::string_view name) const {
  for (const auto& c : children_) {
    if (c->name_ == name) {
      return c.get();
    }
  }
  return nullptr;
}

namespace {

// "#N" names the child at index N, for children that share a name (copies of a template).
GameObject* childAt(const GameObject& parent, std::string_view digits) {
  std::size_t index = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), index);
  // The number must use up all the text and be in range: "#" and "#2x" name nothing, and "#3"
  // needs at least four children.
  if (digits.empty() || error != std::errc() || end != digits.data() + digits.size() ||
      index >= parent.childCount()) {
    return nullptr;
  }
  return parent.child(index);
}

}  // namespace

// Goes down one piece at a time: "a/#1/b" takes child a, then its second child, then that one's
// child b. An empty path gives the object itself, and a piece without a match ends the search with
// null.
GameObject* GameObject::find(std::string_view relativePath) const {
  const GameObject* current = this;
  while (!relativePath.empty()) {
    const auto slash = relativePath.find('/');
    const auto piece = relativePath.substr(0, slash);
    current =
        piece.starts_with('#') ? childAt(*current, piece.substr(1)) : current->findChild(piece);
    if (current == nullptr) {
      return nullptr;
    }
    relativePath =
        slash == std::string_view::npos ? std::string_view() : relativePath.substr(slash + 1);
  }
  return const_cast<GameObject*>(current);
}

// Returns a copy of the list, so callers can run hooks that add, move or reorder children while
// they go through it.
std::vector<GameObject*> GameObject::children() const {
  std::vector<GameObject*> list;
  list.reserve(children_.size());
  for (const auto& c : children_) {
    list.push_back(c.get());
  }
  return list;
}

std::size_t GameObject::siblingIndex() const {
  if (parent_ == nullptr) {
    return 0;
  }
  const auto& siblings = parent_->children_;
  for (std::size_t i = 0; i < siblings.size(); ++i) {
    if (siblings[i].get() == this) {
      return i;
    }
  }
  return 0;
}

void GameObject::setSiblingIndex(std::size_t index) {
  if (parent_ == nullptr) {
    return;
  }
  auto& siblings = parent_->children_;
  const std::size_t from = siblingIndex();
  // The index is the place after removal. In A, B, C, D, moving A to 2 leaves B, C, D and inserts
  // A before D, giving B, C, A, D. Larger values become 3, the end of the shortened list.
  index = std::min(index, siblings.size() - 1);
  if (parent_->scene_ != nullptr) {
    parent_->scene_->treeChanged();
  }
  auto self = std::move(siblings[from]);
  siblings.erase(siblings.begin() + static_cast<std::ptrdiff_t>(from));
  siblings.insert(siblings.begin() + static_cast<std::ptrdiff_t>(index), std::move(self));
}

// The scene's root is left out: Panel under Canvas under the root gives "Canvas/Panel". In a tree
// without a scene the topmost name is included.
std::string GameObject::path() const {
  if (parent_ == nullptr || (scene_ != nullptr && parent_ == &scene_->root())) {
    return name_;
  }
  return parent_->path() + "/" + name_;
}

void GameObject::setSceneRecursive(Scene* scene) {
  scene_ = scene;
  for (const auto& c : children_) {
    c->setSceneRecursive(scene);
  }
}

GameObject& GameObject::addChild(std::unique_ptr<GameObject> child) {
  assert(child && child->parent_ == nullptr);
  GameObject& ref = *child;
  child->parent_ = this;
  child->setSceneRecursive(scene_);
  children_.push_back(std::move(child));
  if (scene_ != nullptr) {
    scene_->treeChanged();
  }
  // Comes last, so that hooks find the child already linked, listed and in the scene.
  if (ref.activeInHierarchy()) {
    ref.runActivation();
  }
  return ref;
}

GameObject& GameObject::createChild(std::string name) {
  return addChild(std::make_unique<GameObject>(std::move(name)));
}

// Hands ownership to the caller and tells the scene. It runs no hooks and leaves scene_ as it was;
// setParent takes care of both after the move.
std::unique_ptr<GameObject> GameObject::detach() {
  assert(parent_ != nullptr);
  auto& siblings = parent_->children_;
  auto it = std::find_if(siblings.begin(), siblings.end(),
                         [this](const auto& c) { return c.get() == this; });
  std::unique_ptr<GameObject> self = std::move(*it);
  siblings.erase(it);
  if (scene_ != nullptr) {
    scene_->treeChanged();
  }
  parent_ = nullptr;
  return self;
}

void GameObject::setParent(GameObject& newParent) {
  if (parent_ == &newParent) {
    return;
  }
  // Climbs from the new parent to the top; meeting this object on the way means the move would
  // close the tree into a loop.
  for (const GameObject* p = &newParent; p != nullptr; p = p->parent_) {
    if (p == this) {
      Log::error("Cannot move " + path() + " under " + newParent.path() + ", inside itself.");
      return;
    }
  }
  // Both values depend on the old ancestors, so they are taken before detach cuts the link.
  const bool before = activeInHierarchy();
  const Vector3 world = position();
  auto self = detach();
  self->parent_ = &newParent;
  self->setSceneRecursive(newParent.scene_);
  newParent.children_.push_back(std::move(self));
  // detach told the old scene; scene_ now names the new parent's scene, which has to learn of the
  // change too.
  if (scene_ != nullptr) {
    scene_->treeChanged();
  }
  // Keeps the object where it stood: local 5 under a parent at 10 is world 15, and under a parent
  // at 12 the local value becomes 3.
  setPosition(world);
  const bool after = activeInHierarchy();
  // A move between two active parents, or two inactive ones, runs no hooks.
  if (before && !after) {
    runDeactivation();
  } else if (!before && after) {
    runActivation();
  }
}

void GameObject::destroy() {
  if (destroyPending_) {
    return;
  }
  destroyPending_ = true;
  if (scene_ != nullptr) {
    scene_->scheduleDestroy(*this);
  }
}

Component& GameObject::addComponent(std::unique_ptr<Component> component) {
  assert(component && component->object_ == nullptr);
  Component& ref = *component;
  component->object_ = this;
  components_.push_back(std::move(component));
  if (scene_ != nullptr) {
    scene_->treeChanged();
  }
  if (activeInHierarchy()) {
    ref.runAwake();
    // runAwake may have deactivated the object, and then the component is not enabled here.
    if (activeInHierarchy()) {
      ref.runEnable();
    }
  }
  return ref;
}

// Positions are plain sums of offsets up to the top; no rotation or scale enters into them.
Vector3 GameObject::position() const {
  return parent_ == nullptr ? localPosition_ : parent_->position() + localPosition_;
}

void GameObject::setPosition(Vector3 position) {
  localPosition_ = parent_ == nullptr ? position : position - parent_->position();
}

// The children are listed after the visitor has seen this object, so those it adds here are
// visited too, while a child moved away before its turn is skipped.
void GameObject::visit(const std::function<void(GameObject&)>& visitor) {
  visitor(*this);
  for (GameObject* child : children()) {
    if (child->parent_ == this) {
      child->visit(visitor);
    }
  }
}

namespace {

// The copy has no scene, so setting its flag and adding components and children runs no hooks.
// Each original is recorded with its copy for remapTree.
std::unique_ptr<GameObject> copyTree(const GameObject& original, ObjectMap& copies) {
  auto copy = std::make_unique<GameObject>(original.name());
  copies[&original] = copy.get();
  copy->setActive(original.activeSelf());
  copy->setLocalPosition(original.localPosition());
  copy->setSize(original.size());
  for (const auto& c : original.components()) {
    copy->addComponent(c->clone());
  }
  for (GameObject* child : original.children()) {
    copy->addChild(copyTree(*child, copies));
  }
  return copy;
}

// A second pass, because a component may refer to an object that is copied after it; by now the
// map holds the whole tree.
void remapTree(GameObject& copy, const ObjectMap& copies) {
  for (const auto& c : copy.components()) {
    c->remapReferences(copies);
  }
  for (GameObject* child : copy.children()) {
    remapTree(*child, copies);
  }
}

}  // namespace

GameObject& instantiate(const GameObject& original, GameObject& parent) {
  ObjectMap copies;
  auto copy = copyTree(original, copies);
  remapTree(*copy, copies);
  // If the parent is active, the copy's hooks run here for the first time, with references already
  // pointing into the copy.
  return parent.addChild(std::move(copy));
}

}  // namespace engine
