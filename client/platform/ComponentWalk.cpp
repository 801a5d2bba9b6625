/*
 * Flattens the scene tree into a preorder list and runs one hook over it. run reuses the kept list
 * while its version stamps match the scene's and otherwise has build and add make it anew; walk
 * then goes through the entries by index. An object's components form one slice per hook, so a
 * pass for one hook touches just the components that want it. A nested run over a changed tree
 * works on a list of its own, so the outer walk's list stays as it was.
 */
#include "platform/ComponentWalk.h"

#include "platform/Component.h"
#include "platform/GameObject.h"
#include "platform/Scene.h"

namespace engine {

namespace {

bool wanted(const Component& c, ComponentWalk::Hook hook) {
  switch (hook) {
    case ComponentWalk::Hook::fixedUpdate:
      return !c.skips(Component::kFixedUpdateHook);
    case ComponentWalk::Hook::update:
      return !c.skips(Component::kUpdateHook);
    case ComponentWalk::Hook::lateUpdate:
      return !c.skips(Component::kLateUpdateHook);
    case ComponentWalk::Hook::any:
      break;
  }
  return true;
}

}  // namespace

bool ComponentWalk::current(const List& list) const {
  return list.built && list.treeVersion == scene_.treeVersion() &&
         list.hookVersion == scene_.hookVersion();
}

void ComponentWalk::add(List& list, GameObject& object) const {
  // The recursion below may reallocate entries, so this one is found again by index instead of
  // through a reference.
  const std::size_t index = list.entries.size();
  Entry entry{&object, 0, {}};
  for (std::size_t h = 0; h < kHooks; ++h) {
    entry.first[h] = static_cast<std::uint32_t>(list.components[h].size());
  }
  list.entries.push_back(entry);
  for (const auto& c : object.components()) {
    for (std::size_t h = 0; h < kHooks; ++h) {
      if (wanted(*c, static_cast<Hook>(h))) {
        list.components[h].push_back(c.get());
      }
    }
  }
  for (std::size_t k = 0; k < object.childCount(); ++k) {
    add(list, *object.child(k));
  }
  // Everything added since index lies under this object. A root with children A and C, and B under
  // A, gives entries root 0, A 1, B 2, C 3; A's subtreeEnd is 3, which is C.
  list.entries[index].subtreeEnd = static_cast<std::uint32_t>(list.entries.size());
}

void ComponentWalk::build(List& list) const {
  list.entries.clear();
  for (auto& components : list.components) {
    components.clear();
  }
  add(list, scene_.root());
  Entry end{nullptr, 0, {}};
  for (std::size_t h = 0; h < kHooks; ++h) {
    end.first[h] = static_cast<std::uint32_t>(list.components[h].size());
  }
  list.entries.push_back(end);
  list.treeVersion = scene_.treeVersion();
  list.hookVersion = scene_.hookVersion();
  list.built = true;
}

void ComponentWalk::walk(const List& list, Hook hook, void (*call)(Component&)) const {
  const std::size_t h = static_cast<std::size_t>(hook);
  const std::vector<Component*>& components = list.components[h];
  const std::uint64_t version = scene_.treeVersion();
  // The bound stops before the end marker, whose object is null, and lets entry i + 1 be read for
  // the last object too.
  for (std::size_t i = 0; i + 1 < list.entries.size();) {
    const Entry& entry = list.entries[i];
    // Nothing under an inactive object is enabled; but once a hook has changed the tree, the
    // list's subtree may hold what has moved elsewhere since, so the walk goes through it.
    if (!entry.object->activeSelf() && scene_.treeVersion() == version) {
      i = entry.subtreeEnd;
      continue;
    }
    for (std::uint32_t k = entry.first[h]; k < list.entries[i + 1].first[h]; ++k) {
      call(*components[k]);
    }
    ++i;
  }
}

void ComponentWalk::run(Hook hook, void (*call)(Component&)) {
  // Nothing is freed before the end of the frame, so the listed pointers stay valid.
  if (!current(cache_) && depth_ > 0) {
    List inner;
    build(inner);
    walk(inner, hook, call);
    return;
  }
  if (!current(cache_)) {
    build(cache_);
  }
  ++depth_;
  walk(cache_, hook, call);
  --depth_;
}

}  // namespace engine
