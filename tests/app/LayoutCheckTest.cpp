#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "Game.h"
#include "LayoutCheck.h"
#include "PageFillers.h"
#include "core/global.h"
#include "platform/ComponentRegistry.h"
#include "platform/LayoutLoader.h"
#include "platform/sdl/OffscreenRenderer.h"
#include "realtime/NettyService.h"
#include "support/CannedHttp.h"
#include "support/ScopedEngine.h"
#include "support/SilentWorld.h"

namespace {

using engine::GameObject;

// A started game over a layout, drawn offscreen; its lobby entry goes to a world server that
// never answers, its queries to a game server that answers only what a test gives it.
class CheckedGame {
 public:
  explicit CheckedGame(const std::filesystem::path& layout)
      : renderer_(engine::FontCache::kDefaultFont,
                  std::filesystem::path(LINGQI_ASSETS_DIR) / "sprites") {
    global::url = server_.url();
    Game::registerComponents(registry_);
    const auto loaded = engine::LayoutLoader(registry_).load(layout, game_->scene().root());
    EXPECT_TRUE(loaded.ok) << loaded.error;
    NettyService::Instance().port = silent_.port();
    Game::start(*game_);
    EXPECT_GT(renderer_.fonts().width("灵", 28, false), 0) << "the CJK font is missing";
  }
  ~CheckedGame() { global::url = kUrl; }
  CheckedGame(const CheckedGame&) = delete;
  CheckedGame& operator=(const CheckedGame&) = delete;

  engine::Engine& engine() { return *game_; }
  CannedHttp& server() { return server_; }

  // Every page, dialog and template shown in turn — each hidden object with whatever hides it
  // above — and checked where it is drawn.
  std::set<std::string> eachShown() {
    std::vector<GameObject*> shown;
    engine::Scene& scene = game_->scene();
    scene.root().visit([&](GameObject& object) {
      if (!object.activeSelf() || object.parent() == scene.find("Canvas")) {
        shown.push_back(&object);
      }
    });
    EXPECT_FALSE(shown.empty());
    // What a part raises on opening in the notice layer (the loading overlay of a query that
    // is never answered, a banner) is put away again, so that each part is seen by itself.
    std::vector<std::pair<GameObject*, bool>> notices;
    if (GameObject* layer = scene.find("Canvas/通用信息组件")) {
      layer->visit([&notices](GameObject& o) { notices.emplace_back(&o, o.activeSelf()); });
    }
    std::set<std::string> problems;
    for (GameObject* object : shown) {
      std::vector<GameObject*> activated;
      for (GameObject* o = object; o != nullptr && o->parent() != nullptr; o = o->parent()) {
        if (!o->activeSelf()) {
          activated.push_back(o);
        }
      }
      for (auto it = activated.rbegin(); it != activated.rend(); ++it) {
        (*it)->setActive(true);
      }
      LayoutCheck(renderer_).check(scene, *object, problems);
      for (GameObject* o : activated) {
        o->setActive(false);
      }
      for (const auto& [notice, active] : notices) {
        notice->setActive(active);
      }
    }
    return problems;
  }

  // The screen as it stands, all of it.
  std::set<std::string> asShown() {
    std::set<std::string> problems;
    LayoutCheck(renderer_).check(game_->scene(), game_->scene().root(), problems);
    return problems;
  }

 private:
  static inline const std::string kUrl = global::url;

  SilentWorld silent_;
  CannedHttp server_;
  ScopedEngine game_;
  engine::ComponentRegistry registry_;
  engine::OffscreenRenderer renderer_;
};

std::filesystem::path shippedLayout() {
  return std::filesystem::path(LINGQI_ASSETS_DIR) / "layout" / "main.json";
}

std::string listed(const std::set<std::string>& problems) {
  std::string report;
  for (const std::string& problem : problems) {
    report += "\n  " + problem;
  }
  return report;
}

// The shipped layout with its own texts, each part shown in turn, and then each page and notice
// as the game fills it with the longest values it allows.
TEST(LayoutCheck, TheShippedLayoutFitsTheReferenceScreen) {
  {
    CheckedGame game(shippedLayout());
    const auto problems = game.eachShown();
    EXPECT_TRUE(problems.empty()) << "as shipped, the layout does not fit the reference screen:"
                                  << listed(problems);
  }
  for (const PageFiller& filler : pageFillers()) {
    CheckedGame game(shippedLayout());
    filler.fill(game.engine(), game.server());
    // One frame more places what the filler added in its lists and grids.
    game.engine().step(game.engine().clock().fixedDeltaTime());
    const auto problems = game.asShown();
    EXPECT_TRUE(problems.empty()) << filler.name
                                  << " at the longest values does not fit:" << listed(problems);
  }
}

// The check itself: each planted fault, hidden under a hidden dialog or in a grid, is found and
// named; what fits and reads well passes.
TEST(LayoutCheck, NamesTextsThatOverflowAndControlsTooSmall) {
  const auto file = std::filesystem::temp_directory_path() /
                    ("lingqi-layout-check-" + std::to_string(getpid()) + ".json");
  // Paper on ink passes; the near-white tint of a ranking row under paper text does not, nor
  // does paper at a quarter of its opacity.
  std::ofstream(file) << R"({"objects": [{"name": "Canvas", "rect": [0, 0, 720, 1280],
      "children": [
        {"name": "页", "rect": [0, 0, 720, 1280], "components": [{"type": "Image", "color": [20, 24, 28]}],
         "children": [
          {"name": "fits", "rect": [0, 0, 200, 40],
           "components": [{"type": "Text", "text": "灵气", "fontSize": 28, "color": [236, 226, 200]}]},
          {"name": "wraps", "rect": [0, 100, 60, 80],
           "components": [{"type": "Text", "text": "灵气", "fontSize": 28, "color": [236, 226, 200]}]},
          {"name": "ok", "rect": [0, 200, 44, 44], "components": [{"type": "Button"}]},
          {"name": "faint", "rect": [0, 300, 200, 40],
           "components": [{"type": "Text", "text": "灵气", "fontSize": 28, "color": [236, 226, 200, 60]}]},
          {"name": "ink", "rect": [0, 400, 720, 96], "components": [{"type": "Image", "color": [255, 255, 255, 212]}],
           "children": [
            {"name": "名", "rect": [24, 0, 400, 96],
             "components": [{"type": "Text", "text": "青玄", "fontSize": 28, "color": [20, 24, 28]}]}]},
          {"name": "grid", "rect": [0, 600, 720, 200],
           "components": [{"type": "GridLayoutGroup", "cellSize": [360, 96], "constraintCount": 2}],
           "children": [
            {"name": "行", "rect": [0, 0, 360, 96], "children": [
              {"name": "名", "rect": [0, 0, 200, 96],
               "components": [{"type": "Text", "text": "青玄", "fontSize": 28, "color": [236, 226, 200]}]},
              {"name": "值", "rect": [200, 0, 100, 96],
               "components": [{"type": "Text", "text": "2147483647", "fontSize": 28, "color": [236, 226, 200]}]}]}]}]},
        {"name": "框", "active": false, "rect": [0, 0, 720, 1280], "children": [
          {"name": "模板", "active": false, "rect": [0, 0, 720, 200], "children": [
            {"name": "long", "rect": [0, 0, 100, 40],
             "components": [{"type": "Text", "text": "<b>灵气充盈天地</b>", "fontSize": 28}]},
            {"name": "tall", "rect": [0, 50, 60, 90],
             "components": [{"type": "Text", "text": "灵气充盈天地", "fontSize": 28}]},
            {"name": "tiny", "rect": [0, 100, 43, 88], "components": [{"type": "Toggle"}]}]},
          {"name": "行", "rect": [0, 400, 720, 96], "components": [{"type": "Image", "color": [255, 255, 255, 212]}],
           "children": [
            {"name": "名", "rect": [24, 0, 400, 96],
             "components": [{"type": "Text", "text": "青玄", "fontSize": 28, "color": [236, 226, 200]}]}]}]}]}]})";
  CheckedGame game(file);
  const auto problems = game.eachShown();
  std::filesystem::remove(file);
  // Each fault's object, and what its problem must say.
  const std::map<std::string, std::string> planted{
      {"Canvas/框/模板/long", "\"灵气充盈天地\" wraps into 2 lines in a one-line cell 100 wide"},
      {"Canvas/框/模板/tall", "\"灵气充盈天地\" needs"},
      {"Canvas/框/模板/tiny", "smaller than 44×44"},
      {"Canvas/框/行/名", "\"青玄\" in 236,226,200,255 has a contrast of 1."},
      {"Canvas/页/faint", "\"灵气\" in 236,226,200,60 has a contrast of"},
      {"Canvas/页/grid/行/值", "\"2147483647\" wraps into 2 lines in a one-line cell"},
  };
  std::map<std::string, std::string> found;
  for (const std::string& problem : problems) {
    found[problem.substr(0, problem.find(':'))] = problem;
  }
  std::set<std::string> paths;
  for (const auto& [path, problem] : found) {
    paths.insert(path);
  }
  std::set<std::string> plantedPaths;
  for (const auto& [path, says] : planted) {
    plantedPaths.insert(path);
    EXPECT_NE(found[path].find(says), std::string::npos)
        << path << " should say " << says << listed(problems);
  }
  EXPECT_EQ(paths, plantedPaths) << listed(problems);
}

}  // namespace
