#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "CheckedGame.h"
#include "LayoutCheck.h"
#include "PageFillers.h"

namespace {

// One screen of the shipped layout and what the check found on it.
struct Screen {
  std::string name;
  LayoutCheck::Problems problems;
};

// The shipped layout with its own texts, each part shown in turn, and then each page and notice
// as the game fills it with the longest values it allows.
std::vector<Screen> shippedScreens() {
  const auto layout = std::filesystem::path(LINGQI_ASSETS_DIR) / "layout" / "main.json";
  std::vector<Screen> screens;
  {
    CheckedGame game(layout);
    screens.push_back({"as shipped", game.eachShown()});
  }
  for (const PageFiller& filler : pageFillers()) {
    CheckedGame game(layout);
    filler.fill(game.engine(), game.server());
    // One frame more places what the filler added in its lists and grids.
    game.engine().step(game.engine().clock().fixedDeltaTime());
    screens.push_back({filler.name + " at the longest values", game.asShown()});
  }
  return screens;
}

// A layout of planted faults, each hidden under a hidden dialog or in a grid, beside what fits
// and reads well: paper on ink and ink on the near-white tint of a ranking row (flat or drawn
// with the panel art) pass; paper on that tint, paper at a quarter of its opacity and a dark run
// inside a paper text do not.
LayoutCheck::Problems plantedProblems() {
  const auto file = std::filesystem::temp_directory_path() /
                    ("lingqi-layout-check-" + std::to_string(getpid()) + ".json");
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
          {"name": "runs", "rect": [300, 300, 300, 40],
           "components": [{"type": "Text", "text": "灵气<color=#1E232A>暗</color>", "fontSize": 28, "color": [236, 226, 200]}]},
          {"name": "卡", "rect": [40, 1100, 640, 96],
           "components": [{"type": "Image", "sprite": "panel", "slice": 16, "color": [255, 255, 255, 212]}],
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
            {"name": "tall", "rect": [200, 50, 60, 90],
             "components": [{"type": "Text", "text": "灵气充盈天地", "fontSize": 28}]},
            {"name": "tiny", "rect": [0, 100, 43, 88], "components": [{"type": "Toggle"}]}]},
          {"name": "卡", "rect": [40, 1000, 640, 96],
           "components": [{"type": "Image", "sprite": "panel", "slice": 16, "color": [255, 255, 255, 212]}],
           "children": [
            {"name": "名", "rect": [24, 0, 400, 96],
             "components": [{"type": "Text", "text": "青玄", "fontSize": 28, "color": [236, 226, 200]}]}]},
          {"name": "行", "rect": [0, 400, 720, 96], "components": [{"type": "Image", "color": [255, 255, 255, 212]}],
           "children": [
            {"name": "名", "rect": [24, 0, 400, 96],
             "components": [{"type": "Text", "text": "青玄", "fontSize": 28, "color": [236, 226, 200]}]}]}]}]}]})";
  LayoutCheck::Problems problems = CheckedGame(file).eachShown();
  std::filesystem::remove(file);
  return problems;
}

std::string listed(const std::set<std::string>& problems) {
  std::string report;
  for (const std::string& problem : problems) {
    report += "\n  " + problem;
  }
  return report;
}

// Each planted fault's object is named, with what its problem must say, and nothing else is.
void expectNamed(const std::set<std::string>& problems,
                 const std::map<std::string, std::string>& planted) {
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

TEST(LayoutCheck, TheShippedLayoutFitsTheReferenceScreen) {
  for (const Screen& screen : shippedScreens()) {
    EXPECT_TRUE(screen.problems.room.empty())
        << screen.name
        << ", the layout does not fit the reference screen:" << listed(screen.problems.room);
  }
}

TEST(LayoutCheck, TheShippedLayoutIsReadable) {
  for (const Screen& screen : shippedScreens()) {
    EXPECT_TRUE(screen.problems.contrast.empty())
        << screen.name << ", texts do not stand out from what lies behind them:"
        << listed(screen.problems.contrast);
  }
}

TEST(LayoutCheck, NamesTextsThatOverflowAndControlsTooSmall) {
  expectNamed(plantedProblems().room,
              {
                  {"Canvas/框/模板/long",
                   "\"灵气充盈天地\" wraps into 2 lines in a one-line cell 100 wide"},
                  {"Canvas/框/模板/tall", "\"灵气充盈天地\" needs"},
                  {"Canvas/框/模板/tiny", "smaller than 44×44"},
                  {"Canvas/页/grid/行/值", "\"2147483647\" wraps into 2 lines in a one-line cell"},
              });
}

TEST(LayoutCheck, NamesTextsUnreadableOnTheirBackground) {
  expectNamed(plantedProblems().contrast,
              {
                  {"Canvas/框/行/名", "\"青玄\" in 236,226,200,255 has a contrast of 1."},
                  {"Canvas/页/faint", "\"灵气\" in 236,226,200,60 has a contrast of"},
                  {"Canvas/页/runs", "\"暗\" in 30,35,42,255 has a contrast of 1."},
                  {"Canvas/框/卡/名", "\"青玄\" in 236,226,200,255 has a contrast of 1."},
              });
}

}  // namespace
