/*
 * Checks the object tree without running an engine: lookup by path, index and type, positions
 * relative to the parent, moving between parents and copying subtrees. The fixture builds one
 * small tree that the tests then alter. Mark counts its awakes and carries an id, so a test can
 * tell whether a hook ran and which component it was given. Linker holds references that
 * instantiate() has to redirect through remapReferences() when their target was copied as well.
 */
#include "platform/GameObject.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/Log.h"
#include "platform/Ref.h"
#include "platform/Scene.h"

namespace {

using engine::Scene;
using engine::Vector2;
using engine::Vector3;

struct Mark : engine::Cloneable<Mark> {
  explicit Mark(int id = 0) : id(id) {}
  int id;
  int awakes = 0;

 protected:
  void awake() override { ++awakes; }
};

// Carries no data. A copy is proved by its presence alone.
struct Other : engine::Cloneable<Other> {};

// Refers to an object and a component, as widgets and controllers do.
struct Linker : engine::Cloneable<Linker> {
  // Not owned. A copy starts out with the source's value, so until it is remapped it points into
  // the original tree.
  engine::GameObject* target = nullptr;
  engine::Ref<Mark> mark;

  // The map leads from each original object to its copy. A target that was not copied is missing
  // from it and stays as it is, which keeps links to the outside intact. A null target is missing
  // too.
  void remapReferences(const engine::ObjectMap& copies) override {
    if (const auto it = copies.find(target); it != copies.end()) {
      target = it->second;
    }
    if (mark) {
      // The map knows objects, not components, so the reference goes by way of the object that
      // holds the mark. The result is the first Mark on the copy.
      if (const auto it = copies.find(mark->gameObject()); it != copies.end()) {
        mark = it->second->getComponent<Mark>();
      }
    }
  }
};

// A scene with Canvas/内视/上/nickName, Canvas/内视/下 and Canvas/主页.
class GameObject : public ::testing::Test {
 protected:
  GameObject()
      : canvas(scene.root().createChild("Canvas")),
        inner(canvas.createChild("内视")),
        upper(inner.createChild("上")),
        nick(upper.createChild("nickName")),
        lower(inner.createChild("下")),
        home(canvas.createChild("主页")) {}

  // References are bound in order of declaration, each one from a member above it. Moving scene or
  // a parent further down would use it before it exists.
  Scene scene;
  engine::GameObject& canvas;
  engine::GameObject& inner;
  engine::GameObject& upper;
  engine::GameObject& nick;
  engine::GameObject& lower;
  engine::GameObject& home;
};

// Each segment goes down exactly one level, so a grandchild is not found by its bare name. "#n"
// picks a child by index from zero: "#0/#0/#0" passes 内视 and 上 and ends at nickName. An empty
// segment, a bare "#", a sign or trailing letters match nothing.
TEST_F(GameObject, FindFollowsChildNamesSeparatedBySlashes) {
  struct Case {
    const char* path;
    engine::GameObject* expected;
  };
  for (const Case& c :
       {Case{"内视", &inner}, Case{"内视/上/nickName", &nick}, Case{"内视/下", &lower},
        Case{"内视/nickName", nullptr}, Case{"内视//上", nullptr}, Case{"外视", nullptr},
        Case{"#0/#0/#0", &nick}, Case{"内视/#1", &lower}, Case{"#1", &home},
        Case{"内视/#2", nullptr}, Case{"#", nullptr}, Case{"#-1", nullptr}, Case{"#1x", nullptr}}) {
    EXPECT_EQ(canvas.find(c.path), c.expected) << c.path;
  }
  // The scene root is left out of the path.
  EXPECT_EQ(nick.path(), "Canvas/内视/上/nickName");
  EXPECT_EQ(canvas.path(), "Canvas");
}

TEST_F(GameObject, ChildrenAreFoundByIndexAndByFirstMatchingName) {
  // Added last, after 上 and 下, so it has index 2. Lookup by name still returns the older 上, and an
  // index past the end gives null.
  engine::GameObject& twin = inner.createChild("上");
  EXPECT_EQ(inner.child(0), &upper);
  EXPECT_EQ(inner.child(2), &twin);
  EXPECT_EQ(inner.child(3), nullptr);
  EXPECT_EQ(inner.findChild("上"), &upper);
  EXPECT_EQ(inner.findChild("nickName"), nullptr);
  EXPECT_EQ(twin.siblingIndex(), 2u);
}

TEST_F(GameObject, SiblingIndexMovesAnObjectWithinItsParent) {
  home.setSiblingIndex(0);
  EXPECT_EQ(canvas.children(), (std::vector<engine::GameObject*>{&home, &inner}));
  // An index past the end means the last place.
  home.setSiblingIndex(99);
  EXPECT_EQ(canvas.children(), (std::vector<engine::GameObject*>{&inner, &home}));
}

TEST_F(GameObject, ComponentInChildrenIsTheObjectsOwnThenDepthFirst) {
  Mark& deep = nick.addComponent<Mark>(1);
  Mark& sibling = lower.addComponent<Mark>(2);
  EXPECT_EQ(canvas.getComponentInChildren<Mark>(), &deep);
  // Added after the others and still found first, because it sits nearer to the top. Search order
  // follows the tree, not the order of adding.
  Mark& own = inner.addComponent<Mark>(3);
  EXPECT_EQ(canvas.getComponentInChildren<Mark>(), &own);
  EXPECT_EQ(lower.getComponentInChildren<Mark>(), &sibling);
  EXPECT_EQ(home.getComponentInChildren<Mark>(), nullptr);

  // Inactive objects are searched by default. Passing false skips them together with everything
  // below, which is why hiding inner also hides the marks on objects whose own flag is still on.
  upper.setActive(false);
  EXPECT_EQ(upper.getComponentInChildren<Mark>(), &deep);
  EXPECT_EQ(upper.getComponentInChildren<Mark>(false), nullptr);
  inner.setActive(false);
  EXPECT_EQ(canvas.getComponentInChildren<Mark>(false), nullptr);
}

TEST_F(GameObject, PositionsAreRelativeToTheParent) {
  inner.setLocalPosition({100, 200, 0});
  upper.setLocalPosition({10, 20, 0});
  EXPECT_EQ(upper.position(), (Vector3{110, 220, 0}));
  // Setting the scene position solves for the local one: the parent stands at 100, 200, so 0, 0
  // becomes -100, -200.
  upper.setPosition({0, 0, 0});
  EXPECT_EQ(upper.localPosition(), (Vector3{-100, -200, 0}));
}

TEST_F(GameObject, SetParentKeepsThePlaceOnScreenAndRunsTheActivationHooks) {
  home.setActive(false);
  Mark& mark = nick.addComponent<Mark>();
  upper.setLocalPosition({5, 5, 0});
  // nick sits at its parent's 5, 5. Its local position has to change with the move for this value
  // to stay the same.
  const Vector3 before = nick.position();

  nick.setParent(home);
  EXPECT_EQ(nick.parent(), &home);
  EXPECT_EQ(nick.position(), before);
  EXPECT_FALSE(mark.isActiveAndEnabled());
  EXPECT_EQ(scene.find("Canvas/主页/nickName"), &nick);

  // The mark becomes enabled again, but awake belongs to its creation and must not run a second
  // time.
  home.setActive(true);
  EXPECT_TRUE(mark.isActiveAndEnabled());
  EXPECT_EQ(mark.awakes, 1);
}

TEST_F(GameObject, SetParentRefusesToMoveAnObjectUnderItself) {
  engine::Log::Capture log;
  // Either move would close a loop and cut the subtree off from the root. Each is refused with one
  // logged error and leaves the tree as it was.
  inner.setParent(nick);
  inner.setParent(inner);
  EXPECT_EQ(inner.parent(), &canvas);
  EXPECT_EQ(nick.parent(), &upper);
  EXPECT_EQ(scene.find("Canvas/内视/上/nickName"), &nick);
  EXPECT_EQ(log.errors().size(), 2u);
}

TEST_F(GameObject, InstantiateCopiesTheSubtreeAndRemapsReferencesIntoIt) {
  // Switched off so the copy shows that an object's own active flag is carried over and not reset.
  upper.setActive(false);
  upper.setLocalPosition({1, 2, 0});
  upper.setSize({30, 40});
  nick.addComponent<Mark>(7);
  inner.addComponent<Other>();
  Linker& link = inner.addComponent<Linker>();
  link.target = &nick;
  link.mark = nick.getComponent<Mark>();
  Linker& outward = lower.addComponent<Linker>();
  // Points outside the copied subtree, so the copy must go on pointing at the same home.
  outward.target = &home;

  engine::GameObject& copy = engine::instantiate(inner, home);
  EXPECT_EQ(copy.name(), "内视");
  EXPECT_EQ(copy.parent(), &home);
  engine::GameObject* copyNick = copy.find("上/nickName");
  ASSERT_NE(copyNick, nullptr);
  EXPECT_NE(copyNick, &nick);
  EXPECT_FALSE(copy.findChild("上")->activeSelf());
  EXPECT_EQ(copy.findChild("上")->localPosition(), (Vector3{1, 2, 0}));
  EXPECT_EQ(copy.findChild("上")->size(), (Vector2{30, 40}));
  ASSERT_NE(copyNick->getComponent<Mark>(), nullptr);
  EXPECT_EQ(copyNick->getComponent<Mark>()->id, 7);
  EXPECT_NE(copy.getComponent<Other>(), nullptr);

  const Linker* copiedLink = copy.getComponent<Linker>();
  EXPECT_EQ(copiedLink->target, copyNick);
  EXPECT_EQ(copiedLink->mark.get(), copyNick->getComponent<Mark>());
  EXPECT_EQ(copy.findChild("下")->getComponent<Linker>()->target, &home);
  // Remapping works on the copies. The source keeps its own links.
  EXPECT_EQ(link.target, &nick);
}

TEST_F(GameObject, InstantiateRunsCreationHooksOnlyForActiveCopies) {
  engine::GameObject& templates = canvas.createChild("templates");
  // A hidden parent keeps the components below from waking, which makes it a place to store
  // templates.
  templates.setActive(false);
  engine::GameObject& row = templates.createChild("row");
  Mark& original = row.addComponent<Mark>();
  EXPECT_EQ(original.awakes, 0);

  engine::GameObject& shown = engine::instantiate(row, home);
  EXPECT_EQ(shown.getComponent<Mark>()->awakes, 1);
  EXPECT_TRUE(shown.getComponent<Mark>()->isActiveAndEnabled());
  EXPECT_EQ(original.awakes, 0);

  engine::GameObject& parked = engine::instantiate(row, templates);
  EXPECT_EQ(parked.getComponent<Mark>()->awakes, 0);

  // The copy goes inside the very tree being copied. The source has to be taken as it stood at the
  // call, or the copy would contain itself. The three children are 内视, 主页 and templates, and the
  // copied 内视 holds no further Canvas.
  engine::GameObject& nested = engine::instantiate(canvas, inner);
  EXPECT_EQ(nested.childCount(), 3u);
  EXPECT_EQ(inner.find("Canvas/内视/Canvas"), nullptr);
}

}  // namespace
