/*
 * Tests the object tree as a whole: lookup by path, search by component type, hit testing and
 * deferred destruction. The small components defined first stand for the roles the tree must tell
 * apart: one takes taps, one does nothing, and one records its destruction hooks. Order in the
 * tree matters throughout, since later siblings lie on top for taps while the type search returns
 * the earliest active match.
 */
#include "platform/Scene.h"

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/GameObject.h"
#include "platform/widgets/Image.h"

namespace {

using engine::GameObject;
using engine::Scene;
using Calls = std::vector<std::string>;

// Reporting itself as interactive is all it takes for its object to be a hit-test target.
struct Clickable : engine::Cloneable<Clickable> {
  bool interactive() const override { return true; }
};

struct Plain : engine::Cloneable<Plain> {};

// Records its destruction hooks and may act on the tree from them.
struct Dying : engine::Cloneable<Dying> {
  // Only the address of the list is kept, so the list must outlive the moment the hooks run.
  Dying(Calls& calls, std::function<void()> then = {}) : calls(&calls), then(std::move(then)) {}
  Calls* calls;
  std::function<void()> then;

 protected:
  void onDisable() override { calls->push_back(gameObject()->name() + ".disable"); }
  void onDestroy() override {
    calls->push_back(gameObject()->name() + ".destroy");
    if (then) {
      // The callback is moved into a local before it runs, so it stays alive for the whole call
      // whatever it does to the tree, and this member is not relied on afterwards.
      std::function<void()> once = std::move(then);
      once();
    }
  }
};

TEST(Scene, FindLooksUpAbsolutePathsFromTheTopObjects) {
  Scene scene;
  GameObject& name = scene.root().createChild("Canvas").createChild("内视").createChild("nickName");
  EXPECT_EQ(scene.find("Canvas/内视/nickName"), &name);
  // A path has to begin at a top object; a matching tail deeper in the tree is not enough.
  EXPECT_EQ(scene.find("内视/nickName"), nullptr);
  EXPECT_EQ(name.scene(), &scene);
}

TEST(Scene, FindFirstActiveSkipsInactiveObjectsInTreeOrder) {
  Scene scene;
  GameObject& hidden = scene.root().createChild("hidden");
  // This object is active itself but sits under an inactive parent, which is enough to rule it
  // out.
  hidden.createChild("inside").addComponent<Plain>();
  hidden.setActive(false);
  GameObject& shown = scene.root().createChild("shown");
  shown.createChild("deep").addComponent<Plain>();
  Plain& later = scene.root().createChild("later").addComponent<Plain>();
  // The search goes down into a branch before moving to the next sibling, so "deep" comes ahead of
  // "later".
  EXPECT_EQ(scene.findFirstActive<Plain>(), shown.find("deep")->getComponent<Plain>());
  shown.setActive(false);
  EXPECT_EQ(scene.findFirstActive<Plain>(), &later);
  EXPECT_EQ(scene.findFirstActive<Clickable>(), nullptr);
}

TEST(Scene, HitTestFindsTheTopmostActiveControlUnderThePoint) {
  Scene scene;
  GameObject& back = scene.root().createChild("back");
  back.setSize({100, 100});
  back.addComponent<Clickable>();
  GameObject& front = scene.root().createChild("front");
  front.setLocalPosition({50, 50, 0});
  front.setSize({100, 100});
  front.addComponent<Clickable>();
  GameObject& label = scene.root().createChild("label");
  label.setSize({200, 200});
  // The label is last, hence topmost, and covers every other object, yet its component takes no
  // taps, so hits must pass through it.
  label.addComponent<Plain>();

  struct Case {
    engine::Vector2 point;
    GameObject* expected;
  };
  // The front object spans 50 to 150 on both axes. 149 is inside and 150 outside, so the far edges
  // are exclusive; (60, 60) lies in both objects and goes to the later one.
  for (const Case& c : {Case{{10, 10}, &back}, Case{{60, 60}, &front}, Case{{149, 149}, &front},
                        Case{{150, 150}, nullptr}, Case{{-1, 5}, nullptr}}) {
    EXPECT_EQ(scene.hitTest(c.point), c.expected) << c.point.x << "," << c.point.y;
  }
  front.setActive(false);
  EXPECT_EQ(scene.hitTest({60, 60}), &back);
}

// A page with a control, under a dialog whose blocking backdrop carries a control of its own.
TEST(Scene, ABlockingImageTakesTheTapsOverWhatLiesBeneathItsOwnControlsStillTakeThem) {
  Scene scene;
  GameObject& page = scene.root().createChild("page");
  page.setSize({720, 1280});
  page.addComponent<engine::Image>();
  GameObject& beneath = page.createChild("beneath");
  beneath.setSize({200, 200});
  beneath.addComponent<Clickable>();
  GameObject& dialog = scene.root().createChild("dialog");
  dialog.setLocalPosition({0, 100, 0});
  dialog.setSize({720, 400});
  // The flag makes the dialog itself the result of a hit, although it has no interactive control.
  // It spans y 100 to 500.
  dialog.addComponent<engine::Image>().blocksTaps = true;
  GameObject& own = dialog.createChild("own");
  own.setLocalPosition({0, 100, 0});
  own.setSize({100, 100});
  own.addComponent<Clickable>();
  GameObject& plain = scene.root().createChild("plain");
  plain.setSize({720, 1280});
  // Lies over everything and fills the screen, but without the blocking flag an image lets taps
  // through.
  plain.addComponent<engine::Image>();

  struct Case {
    engine::Vector2 point;
    GameObject* expected;
  };
  // (10, 110) is inside "beneath" as well, but the dialog covers it. "own" starts at y 100 + 100 =
  // 200, so (50, 250) reaches it. (300, 600) is below the dialog and meets only plain images.
  for (const Case& c :
       {Case{{10, 10}, &beneath}, Case{{10, 110}, &dialog}, Case{{150, 150}, &dialog},
        Case{{50, 250}, &own}, Case{{300, 600}, nullptr}}) {
    EXPECT_EQ(scene.hitTest(c.point), c.expected) << c.point.x << "," << c.point.y;
  }
  dialog.setActive(false);
  EXPECT_EQ(scene.hitTest({150, 150}), &beneath);
}

TEST(Scene, DestructionWaitsForTheFlushAndTellsTheListenerOfEveryObject) {
  Scene scene;
  Calls calls;
  std::vector<std::string> told;
  scene.setDestroyListener([&told](const GameObject& gone) { told.push_back(gone.name()); });
  GameObject& card = scene.root().createChild("card");
  card.addComponent<Dying>(calls);
  card.createChild("face").addComponent<Dying>(calls);
  // The face is requested by itself and again through its parent, and the card twice; the hooks
  // must still run once for each object.
  card.find("face")->destroy();
  card.destroy();
  card.destroy();
  EXPECT_TRUE(card.destroyPending());
  // Until the flush a doomed object can still be found, and no hook has run.
  EXPECT_EQ(scene.find("card/face"), card.find("face"));
  EXPECT_TRUE(calls.empty());

  scene.flushDestroyed();
  // The hooks run child first, while the listener hears of the parent first.
  EXPECT_EQ(calls, (Calls{"face.disable", "face.destroy", "card.disable", "card.destroy"}));
  EXPECT_EQ(told, (std::vector<std::string>{"card", "face"}));
  EXPECT_EQ(scene.find("card"), nullptr);
}

TEST(Scene, DestroyHooksMayDestroyMoreObjectsInTheSameFlush) {
  Scene scene;
  Calls calls;
  GameObject& card = scene.root().createChild("card");
  GameObject& other = scene.root().createChild("other");
  other.addComponent<Dying>(calls);
  GameObject& first = card.createChild("first");
  GameObject& second = card.createChild("second");
  second.addComponent<Dying>(calls);
  // The first child's hook destroys its sibling (going with the card anyway) and an object
  // outside the card.
  first.addComponent<Dying>(calls, [&second, &other] {
    second.destroy();
    other.destroy();
  });
  card.destroy();
  scene.flushDestroyed();
  // The sibling's hooks run once, in its turn within the card, although it was requested again
  // midway. The outside object, requested during the flush, follows in the same flush instead of
  // waiting for another.
  EXPECT_EQ(calls, (Calls{"first.disable", "first.destroy", "second.disable", "second.destroy",
                          "other.disable", "other.destroy"}));
  EXPECT_EQ(scene.root().childCount(), 0u);
}

TEST(Scene, DestroyAllRunsTheHooksOfEveryObject) {
  Scene scene;
  Calls calls;
  scene.root().createChild("a").addComponent<Dying>(calls);
  scene.root().createChild("b").createChild("c").addComponent<Dying>(calls);
  // Needs no flush afterwards. "b" carries no recorder, so only its child "c" appears in the list.
  scene.destroyAll();
  EXPECT_EQ(calls, (Calls{"a.disable", "a.destroy", "c.disable", "c.destroy"}));
}

}  // namespace
