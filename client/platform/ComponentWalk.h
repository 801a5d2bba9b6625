#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace engine {

class Component;
class GameObject;
class Scene;

// Runs one hook over the scene's components in tree order (an object's own components, then
// its children's, depth first) as the scene stood when the walk began: what a hook adds waits
// for the next walk, what it moves runs once, where it stood. The list of the scene is kept
// between walks and made anew only after the tree, a component list or what a component was
// found to leave empty changed; an inactive subtree is stepped over, since none of its
// components is enabled, and a frame hook's list leaves out components whose class keeps that
// hook empty.
class ComponentWalk {
 public:
  enum class Hook { fixedUpdate, update, lateUpdate, any };

  explicit ComponentWalk(Scene& scene) : scene_(scene) {}
  ComponentWalk(const ComponentWalk&) = delete;
  ComponentWalk& operator=(const ComponentWalk&) = delete;

  // call must act only on an enabled component: the walk counts on it to pass over the
  // components of an object that turned inactive since the list was made.
  void run(Hook hook, void (*call)(Component&));

 private:
  static constexpr std::size_t kHooks = 4;
  struct Entry {
    GameObject* object;
    // The entry after this object's subtree.
    std::uint32_t subtreeEnd;
    // Where this object's components begin in each hook's list; they end where the next
    // entry's begin (the last entry, with no object, marks the lists' ends).
    std::array<std::uint32_t, kHooks> first;
  };
  struct List {
    std::vector<Entry> entries;
    std::array<std::vector<Component*>, kHooks> components;
    std::uint64_t treeVersion = 0;
    std::uint64_t hookVersion = 0;
    bool built = false;
  };

  bool current(const List& list) const;
  void build(List& list) const;
  void add(List& list, GameObject& object) const;
  void walk(const List& list, Hook hook, void (*call)(Component&)) const;

  Scene& scene_;
  List cache_;
  // Walks in progress: a hook may start another walk (a quit from an update), which must not
  // make anew the list the outer walk is going through.
  int depth_ = 0;
};

}  // namespace engine
