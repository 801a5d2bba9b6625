/*
 * Writes small JSON layouts to a temporary folder, loads them into a scene and checks the objects,
 * settings, references, bindings and hooks that result. Three components serve as subjects: Probe
 * records its creation hooks, Echo is the target of bindings, and Knobs holds numbers, a flag, a
 * vector, a colour and a list. The first two report to one journal shared by all tests, which the
 * fixture empties before each. The final test runs a table of faulty layouts through the same
 * loader and expects an error and an empty scene each time.
 */
#include "platform/LayoutLoader.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/Color.h"
#include "platform/Component.h"
#include "platform/ComponentRegistry.h"
#include "platform/GameObject.h"
#include "platform/LayoutFields.h"
#include "platform/Log.h"
#include "platform/Scene.h"
#include "support/TempFolder.h"

namespace {

using engine::GameObject;
using Binding = std::function<void(const std::string&)>;

std::vector<std::string>& journal() {
  static std::vector<std::string> lines;
  return lines;
}

// Holds settings of each kind a layout can give and records its hooks.
struct Probe : engine::Cloneable<Probe> {
  std::string label;
  std::string watch;
  GameObject* peer = nullptr;
  std::vector<Binding> onPing;

  // The texts are stored here, but peer is filled only when the callback runs, since the object it
  // names may not be built yet. The callback captures this, so it writes to the very instance
  // being configured.
  void configure(engine::LayoutFields& fields) override {
    label = fields.text("label");
    watch = fields.text("watch");
    fields.object("peer", [this](GameObject* object) { peer = object; });
    onPing = fields.bindings("onPing");
  }

 protected:
  // Leaves one journal line showing the state at this moment: the peer's path if the reference is
  // already set, and whether the watched path can be found in the scene. Label "first" with watch
  // "Last" gives "awake first sees Last".
  void awake() override {
    std::string line = "awake " + label;
    if (peer != nullptr) {
      line += " peer=" + peer->path();
    }
    if (!watch.empty()) {
      line += gameObject()->scene()->find(watch) != nullptr ? " sees " : " misses ";
      line += watch;
    }
    journal().push_back(line);
  }
  void onEnable() override { journal().push_back("enable " + label); }
};

// The target of bindings: its operation records which instance ran with what argument.
struct Echo : engine::Cloneable<Echo> {
  std::string label;
  void configure(engine::LayoutFields& fields) override { label = fields.text("label"); }
  void say(const std::string& argument) {
    journal().push_back("say " + label + "(" + argument + ")");
  }
};

struct Knobs : engine::Cloneable<Knobs> {
  float speed = 0;
  int count = 0;
  bool on = false;
  engine::Vector2 at;
  engine::Color tint;
  std::vector<std::string> tags;
  void configure(engine::LayoutFields& fields) override {
    // The second argument is the value used when the key is absent, so the layout object named
    // "defaults" ends with speed 7.5 and count 3.
    speed = fields.number("speed", 7.5f);
    count = fields.integer("count", 3);
    on = fields.boolean("on");
    at = fields.vector2("at");
    tint = fields.color("tint");
    tags = fields.texts("tags");
  }
};

class LayoutLoader : public ::testing::Test {
 protected:
  void SetUp() override {
    // The journal is static and outlives each fixture, so lines from an earlier test would
    // otherwise show up in this one.
    journal().clear();
    registry_.add<Probe>("Probe");
    // Registering the operation under the type name is what lets a layout write "Echo.say(...)";
    // an unregistered name such as "Echo.shout" fails the load.
    registry_.add<Echo>("Echo").operation("say", &Echo::say);
    registry_.add<Knobs>("Knobs");
  }

  std::filesystem::path write(const std::string& name, const std::string& json) {
    const auto file = folder_ / name;
    // Names may contain a folder, as "parts/dialog.json" does, and opening an ofstream does not
    // create it.
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << json;
    return file;
  }
  engine::LayoutLoader::Result load(const std::string& name, GameObject* parent = nullptr) {
    return engine::LayoutLoader(registry_).load(folder_ / name,
                                                parent != nullptr ? *parent : scene_.root());
  }
  // Loads and requires success.
  void loadOk(const std::string& name, GameObject* parent = nullptr) {
    const auto result = load(name, parent);
    // ASSERT leaves only this function, so after a failed load the calling test carries on with
    // its next line.
    ASSERT_TRUE(result.ok) << result.error;
    ASSERT_TRUE(result.error.empty());
  }
  template <class T>
  T& component(const std::string& path) {
    GameObject* object = scene_.find(path);
    EXPECT_NE(object, nullptr) << path;
    T* found = object != nullptr ? object->getComponent<T>() : nullptr;
    EXPECT_NE(found, nullptr) << path;
    return *found;
  }

  TempFolder folder_{"lingqi-layout"};
  engine::ComponentRegistry registry_;
  engine::Scene scene_;
};

TEST_F(LayoutLoader, BuildsNestedObjectsWithTheirRectanglesAndActiveFlags) {
  write("main.json", R"({"objects": [
    {"name": "Canvas", "rect": [0, 0, 720, 1280], "children": [
      {"name": "登入", "rect": [10, 20, 100, 50], "children": [
        {"name": "title", "rect": [5, 6, 30, 40]}]},
      {"name": "主页", "active": false}]}]})");
  loadOk("main.json");
  GameObject* title = scene_.find("Canvas/登入/title");
  ASSERT_NE(title, nullptr);
  // Rectangles are relative to the parent while position is absolute: 0 + 10 + 5 = 15 and 0 + 20 +
  // 6 = 26.
  EXPECT_EQ(title->position(), (engine::Vector3{15, 26, 0}));
  EXPECT_EQ(title->size(), (engine::Vector2{30, 40}));
  EXPECT_EQ(scene_.find("Canvas")->size(), (engine::Vector2{720, 1280}));
  EXPECT_TRUE(title->activeInHierarchy());
  EXPECT_FALSE(scene_.find("Canvas/主页")->activeSelf());
  EXPECT_EQ(scene_.find("Canvas")->child(1)->name(), "主页");
}

TEST_F(LayoutLoader, IncludesPlaceOtherFilesObjectsWhereTheyStand) {
  write("main.json", R"({"objects": [{"name": "Canvas", "children": [
    {"name": "first"}, {"include": "parts/dialog.json"}, {"name": "last"}]}]})");
  // One include may give several objects: dialog and toast both take its place between first and
  // last. The nested include is written "button.json" and means parts/button.json, so include
  // paths are relative to the file that contains them.
  write("parts/dialog.json", R"({"objects": [
    {"name": "dialog", "children": [{"include": "button.json"}]}, {"name": "toast"}]})");
  write("parts/button.json", R"({"objects": [{"name": "ok"}]})");
  loadOk("main.json");
  std::vector<std::string> names;
  for (GameObject* child : scene_.find("Canvas")->children()) {
    names.push_back(child->name());
  }
  EXPECT_EQ(names, (std::vector<std::string>{"first", "dialog", "toast", "last"}));
  EXPECT_NE(scene_.find("Canvas/dialog/ok"), nullptr);
}

TEST_F(LayoutLoader, ResolvesReferencesOnceTheWholeLayoutIsBuilt) {
  GameObject& existing = scene_.root().createChild("Existing");
  // A names C before C is built, C uses "./D" for a path from its own object, and E names an
  // object that was in the scene before the load.
  write("main.json", R"({"objects": [{"name": "Canvas", "children": [
    {"name": "A", "components": [{"type": "Probe", "label": "a", "peer": "Canvas/B/C"}]},
    {"name": "B", "children": [
      {"name": "C", "components": [{"type": "Probe", "label": "c", "peer": "./D"}],
       "children": [{"name": "D"}]}]},
    {"name": "E", "components": [{"type": "Probe", "label": "e", "peer": "Existing"}]}]}]})");
  loadOk("main.json");
  EXPECT_EQ(component<Probe>("Canvas/A").peer, scene_.find("Canvas/B/C"));
  EXPECT_EQ(component<Probe>("Canvas/B/C").peer, scene_.find("Canvas/B/C/D"));
  EXPECT_EQ(component<Probe>("Canvas/E").peer, &existing);
  // Creation hooks already see their references.
  EXPECT_EQ(journal().front(), "awake a peer=Canvas/B/C");

  // A layout loaded under an object refers to its own objects by their full path.
  write("dialog.json", R"({"objects": [{"name": "dialog", "children": [
    {"name": "x", "components": [{"type": "Probe", "label": "x", "peer": "Canvas/dialog"}]}]}]})");
  loadOk("dialog.json", scene_.find("Canvas"));
  EXPECT_EQ(component<Probe>("Canvas/dialog/x").peer, scene_.find("Canvas/dialog"));
}

TEST_F(LayoutLoader, ReadsEachKindOfSetting) {
  write("main.json", R"({"objects": [{"name": "k", "components": [{"type": "Knobs",
    "speed": 2, "count": -4, "on": true, "at": [1.5, -2], "tint": [47, 106, 0],
    "tags": ["甲", "乙"]}]}, {"name": "defaults", "components": [{"type": "Knobs",
    "tint": [1, 2, 3, 4]}]}]})");
  loadOk("main.json");
  const Knobs& k = component<Knobs>("k");
  EXPECT_EQ(k.speed, 2);
  EXPECT_EQ(k.count, -4);
  EXPECT_TRUE(k.on);
  EXPECT_EQ(k.at, (engine::Vector2{1.5f, -2}));
  // Three channels leave alpha at 255; a fourth sets it, as in the tint checked below.
  EXPECT_EQ(k.tint, (engine::Color{47, 106, 0, 255}));
  EXPECT_EQ(k.tags, (std::vector<std::string>{"甲", "乙"}));
  const Knobs& d = component<Knobs>("defaults");
  EXPECT_EQ(d.speed, 7.5f);
  EXPECT_EQ(d.count, 3);
  EXPECT_EQ(d.tint, (engine::Color{1, 2, 3, 4}));
}

TEST_F(LayoutLoader, BindingsRunTheirOperationWithTheirOwnArgumentOrTheValuePassed) {
  // The raw string needs the ~ delimiter because the bindings contain a closing parenthesis
  // followed by a quote, which would end a literal without a delimiter.
  write("main.json", R"~({"objects": [{"name": "Canvas",
    "components": [{"type": "Echo", "label": "canvas"}], "children": [
    {"name": "页", "components": [{"type": "Echo", "label": "page"}], "children": [
      {"name": "src", "components": [{"type": "Probe", "onPing": [
        "Echo.say(甲)", "Echo.say()", "Echo.say(\"乙 丙\")",
        {"call": "Echo.say(丁)", "target": "Canvas"},
        {"call": "Echo.say()", "target": "./child"}]}],
       "children": [{"name": "child", "components": [{"type": "Echo", "label": "child"}]}]}]}]}]})~");
  loadOk("main.json");
  journal().clear();
  // Each binding gets the same value, which is used only where the parentheses are empty. Quotes
  // around a written argument are stripped, so the third passes 乙 丙. The first three name no
  // target and reach the Echo on 页, the parent of src, ahead of the one on Canvas; "./child"
  // starts from src.
  for (const Binding& binding : component<Probe>("Canvas/页/src").onPing) {
    binding("道友");
  }
  EXPECT_EQ(journal(),
            (std::vector<std::string>{"say page(甲)", "say page(道友)", "say page(乙 丙)",
                                      "say canvas(丁)", "say child(道友)"}));
}

TEST_F(LayoutLoader, BindingsOutlivingTheirObjectsOrTargetsOnlyLogAnError) {
  write("main.json", R"~({"objects": [{"name": "Canvas", "children": [
    {"name": "src", "components": [{"type": "Probe", "onPing": ["Echo.say(x)"]}]},
    {"name": "aim", "components": [{"type": "Probe",
      "onPing": [{"call": "Echo.say(y)", "target": "Canvas/echo"}]}]},
    {"name": "echo", "components": [{"type": "Echo", "label": "e"}]}]}]})~");
  loadOk("main.json");
  // Copied out of the component, because src and the vector it holds are about to go.
  const Binding fromGone = component<Probe>("Canvas/src").onPing.at(0);
  const Binding toGone = component<Probe>("Canvas/aim").onPing.at(0);
  scene_.find("Canvas/src")->destroy();
  scene_.find("Canvas/echo")->destroy();
  scene_.flushDestroyed();
  journal().clear();
  engine::Log::Capture log;
  fromGone("");
  toGone("");
  EXPECT_TRUE(journal().empty());
  // One error for each call: fromGone has lost the object it belongs to, while toGone still has
  // aim but no longer its target, whose path the error must name.
  EXPECT_EQ(log.errors().size(), 2u);
  EXPECT_TRUE(log.contains(engine::Log::Level::Error, "Canvas/echo"));
}

TEST_F(LayoutLoader, HooksRunAfterAttachingAndInactiveObjectsWaitForActivation) {
  write("main.json", R"~({"objects": [
    {"name": "First", "components": [{"type": "Probe", "label": "first", "watch": "Last"}],
     "children": [{"name": "Hidden", "active": false,
                   "components": [{"type": "Probe", "label": "hidden"}]}]},
    {"name": "Last", "components": [{"type": "Probe", "label": "last"}]}]})~");
  loadOk("main.json");
  // First already sees Last, which stands later in the file, so the whole layout is attached
  // before the first hook runs. From there each object gets awake and then enable before the next
  // object's turn. Hidden has no line yet, as it is inactive.
  EXPECT_EQ(journal(), (std::vector<std::string>{"awake first sees Last", "enable first",
                                                 "awake last", "enable last"}));
  journal().clear();
  scene_.find("First/Hidden")->setActive(true);
  EXPECT_EQ(journal(), (std::vector<std::string>{"awake hidden", "enable hidden"}));
}

// One faulty layout. The files are keyed by their name in the test folder, and an empty map leaves
// even main.json missing. A mention must occur in the error word for word, so one written with
// quotes expects the quotes as well.
struct BadLayout {
  const char* what;
  std::map<std::string, std::string> files;  // main.json is loaded
  std::vector<std::string> mentions;         // the error names these
};

TEST_F(LayoutLoader, AFaultyLayoutAttachesNothingAndNamesFileObjectAndKey) {
  // Stands ahead of the fault in every layout built by canvas, so a loader that attached objects
  // as it read them would leave Good in the scene and "awake g" in the journal.
  const std::string good = R"~({"name": "Good", "components": [{"type": "Probe", "label": "g"}]})~";
  const auto canvas = [&](const std::string& child) {
    return R"~({"objects": [)~" + good + R"~(, {"name": "Canvas", "children": [)~" + child + "]}]}";
  };
  // Nests one component into a named object and passes that to canvas, so a faulty setting on name
  // "k" is expected to be reported at Canvas/k.
  const auto withComponent = [&](const std::string& name, const std::string& settings) {
    return canvas(R"~({"name": ")~" + name + R"~(", "components": [)~" + settings + "]}");
  };
  // The include cases show which file counts: a fault in part.json is reported with that file's
  // name but with the object path Canvas/x, where the include would have placed it. The loop goes
  // through two files, and "./main.json" has to be recognised as the main.json already being
  // loaded.
  const std::vector<BadLayout> cases = {
      {"unknown component type",
       {{"main.json", withComponent("页", R"~({"type": "Nope"})~")}},
       {"main.json", "Canvas/页", "\"Nope\""}},
      {"component without a type",
       {{"main.json", withComponent("页", R"~({"label": "x"})~")}},
       {"main.json", "Canvas/页", "type"}},
      {"unknown operation",
       {{"main.json", withComponent("b", R"~({"type": "Probe", "onPing": ["Echo.shout(x)"]})~")}},
       {"main.json", "Canvas/b", "onPing", "Echo.shout"}},
      {"binding to an unknown type",
       {{"main.json", withComponent("b", R"~({"type": "Probe", "onPing": ["Ghost.say(x)"]})~")}},
       {"Canvas/b", "onPing", "Ghost"}},
      {"binding that is no call",
       {{"main.json", withComponent("b", R"~({"type": "Probe", "onPing": ["Echo.say"]})~")}},
       {"Canvas/b", "onPing"}},
      {"binding object with an unknown key",
       {{"main.json", withComponent("b", R"~({"type": "Probe", "onPing": [
          {"call": "Echo.say()", "aim": "Canvas"}]})~")}},
       {"Canvas/b", "onPing"}},
      {"binding target that does not exist",
       {{"main.json", withComponent("b", R"~({"type": "Probe", "onPing": [
          {"call": "Echo.say()", "target": "./nope"}]})~")}},
       {"Canvas/b", "onPing", "./nope"}},
      {"reference to no object",
       {{"main.json", withComponent("r", R"~({"type": "Probe", "peer": "Canvas/nowhere"})~")}},
       {"main.json", "Canvas/r", "Probe", "peer", "Canvas/nowhere"}},
      {"unknown settings key",
       {{"main.json", withComponent("k", R"~({"type": "Probe", "colour": 1})~")}},
       {"Canvas/k", "Probe", "\"colour\""}},
      {"text of the wrong type",
       {{"main.json", withComponent("k", R"~({"type": "Probe", "label": 5})~")}},
       {"Canvas/k", "Probe", "\"label\""}},
      {"fraction for a whole number",
       {{"main.json", withComponent("k", R"~({"type": "Knobs", "count": 1.5})~")}},
       {"Canvas/k", "Knobs", "\"count\""}},
      {"colour channel out of range",
       {{"main.json", withComponent("k", R"~({"type": "Knobs", "tint": [300, 0, 0]})~")}},
       {"Canvas/k", "\"tint\""}},
      {"vector of one number",
       {{"main.json", withComponent("k", R"~({"type": "Knobs", "at": [1]})~")}},
       {"Canvas/k", "\"at\""}},
      {"list with a number among texts",
       {{"main.json", withComponent("k", R"~({"type": "Knobs", "tags": ["a", 1]})~")}},
       {"Canvas/k", "\"tags\""}},
      {"reference that is no path",
       {{"main.json", withComponent("r", R"~({"type": "Probe", "peer": 3})~")}},
       {"Canvas/r", "\"peer\""}},
      {"active that is no flag",
       {{"main.json", canvas(R"~({"name": "页", "active": "yes"})~")}},
       {"main.json", "Canvas/页", "active"}},
      {"rect of three numbers",
       {{"main.json", canvas(R"~({"name": "页", "rect": [1, 2, 3]})~")}},
       {"Canvas/页", "rect"}},
      {"unknown object key",
       {{"main.json", canvas(R"~({"name": "页", "childs": []})~")}},
       {"Canvas/页", "\"childs\""}},
      {"object without a name",
       {{"main.json", canvas(R"~({"rect": [0, 0, 1, 1]})~")}},
       {"main.json", "Canvas", "name"}},
      {"malformed JSON",
       {{"main.json", R"~({"objects": [{"name": "Canvas",)~"}},
       {"main.json", "malformed JSON"}},
      {"no objects list", {{"main.json", "[]"}}, {"main.json", "objects"}},
      {"missing include",
       {{"main.json", canvas(R"~({"include": "gone.json"})~")}},
       {"main.json", "Canvas", "gone.json"}},
      {"include of itself",
       {{"main.json", canvas(R"~({"include": "loop.json"})~")},
        {"loop.json", R"~({"objects": [{"include": "./main.json"}]})~"}},
       {"loop.json", "main.json", "includes itself"}},
      {"fault inside an included file",
       {{"main.json", canvas(R"~({"include": "part.json"})~")},
        {"part.json", R"~({"objects": [{"name": "x", "components": [{"type": "Nope"}]}]})~"}},
       {"part.json", "Canvas/x", "\"Nope\""}},
      {"missing layout file", {}, {"main.json"}},
  };
  for (const BadLayout& c : cases) {
    SCOPED_TRACE(c.what);
    // Files of the previous case must not linger: the last case writes none, and would otherwise
    // find the main.json of the case before it.
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
    for (const auto& [name, json] : c.files) {
      write(name, json);
    }
    journal().clear();
    const auto result = load("main.json");
    EXPECT_FALSE(result.ok);
    for (const std::string& mention : c.mentions) {
      EXPECT_NE(result.error.find(mention), std::string::npos)
          << "\"" << mention << "\" missing from: " << result.error;
    }
    // The scene is shared by all cases, so this count stays at zero only if no earlier case
    // attached anything either.
    EXPECT_EQ(scene_.root().childCount(), 0u);
    EXPECT_TRUE(journal().empty());
  }
}

}  // namespace
