#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "Game.h"
#include "platform/ComponentRegistry.h"
#include "platform/LayoutLoader.h"
#include "platform/sdl/OffscreenRenderer.h"
#include "platform/sdl/SceneDrawer.h"
#include "platform/sdl/TextLayout.h"
#include "platform/widgets/InputField.h"
#include "platform/widgets/Text.h"
#include "support/ScopedEngine.h"

namespace {

using engine::GameObject;

// The smallest control a finger hits reliably, in reference pixels.
constexpr float kMinimumControl = 44;

// What is wrong with one object at the reference size, if anything.
void check(GameObject& object, engine::FontCache& fonts, std::set<std::string>& problems) {
  const engine::Vector2 size = object.size();
  if (const auto* text = object.getComponent<engine::Text>()) {
    const engine::TextLayout layout(fonts,
                                    engine::Text::runs(text->text(), text->color, text->fontSize),
                                    text->fontSize, static_cast<int>(size.x));
    if (!layout.fits(static_cast<int>(size.x), static_cast<int>(size.y))) {
      problems.insert(object.path() + ": the text needs " + std::to_string(layout.width()) + "×" +
                      std::to_string(layout.height()) + " but has " +
                      std::to_string(static_cast<int>(size.x)) + "×" +
                      std::to_string(static_cast<int>(size.y)));
    }
  }
  if (const auto* field = object.getComponent<engine::InputField>()) {
    const int fontSize = engine::SceneDrawer::inputFontSize(size.y);
    const int room = static_cast<int>(size.x) - 2 * engine::SceneDrawer::kFieldPadding;
    if (fonts.width(field->placeholder, fontSize, false) > room) {
      problems.insert(object.path() + ": the placeholder is wider than the field");
    }
  }
  for (const auto& component : object.components()) {
    if (component->interactive() && (size.x < kMinimumControl || size.y < kMinimumControl)) {
      problems.insert(object.path() + ": a control of " + std::to_string(size.x) + "×" +
                      std::to_string(size.y) + " is smaller than 44×44");
      break;
    }
  }
}

// Every page, dialog and template of a layout is shown in turn — each hidden object with
// whatever hides it above — drawn offscreen, and checked at the reference size: each text fits
// its rectangle in the real font, and each control is at least 44×44. Returns the problems,
// each naming its object's path.
std::set<std::string> problemsIn(const std::filesystem::path& layout) {
  ScopedEngine game;
  engine::ComponentRegistry registry;
  Game::registerComponents(registry);
  const auto loaded = engine::LayoutLoader(registry).load(layout, game->scene().root());
  EXPECT_TRUE(loaded.ok) << loaded.error;
  Game::start(*game);
  engine::OffscreenRenderer renderer(engine::FontCache::kDefaultFont,
                                     std::filesystem::path(LINGQI_ASSETS_DIR) / "sprites");
  EXPECT_GT(renderer.fonts().width("灵", 28, false), 0) << "the CJK font is missing";

  std::vector<GameObject*> shown;
  game->scene().root().visit([&](GameObject& object) {
    if (!object.activeSelf() || object.parent() == game->scene().find("Canvas")) {
      shown.push_back(&object);
    }
  });
  EXPECT_FALSE(shown.empty());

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
    std::string error;
    EXPECT_TRUE(renderer.draw(game->scene(), error)) << object->path() << ": " << error;
    object->visit([&](GameObject& inside) {
      if (inside.activeInHierarchy()) {
        check(inside, renderer.fonts(), problems);
      }
    });
    for (GameObject* o : activated) {
      o->setActive(false);
    }
  }
  return problems;
}

std::string listed(const std::set<std::string>& problems) {
  std::string report;
  for (const std::string& problem : problems) {
    report += "\n  " + problem;
  }
  return report;
}

TEST(LayoutCheck, TheShippedLayoutFitsTheReferenceScreen) {
  const auto problems =
      problemsIn(std::filesystem::path(LINGQI_ASSETS_DIR) / "layout" / "main.json");
  EXPECT_TRUE(problems.empty()) << "the layout does not fit the reference screen:"
                                << listed(problems);
}

// The check itself: an overflowing text and a small control, each hidden under a hidden
// dialog, are found and named; what fits passes.
TEST(LayoutCheck, NamesTextsThatOverflowAndControlsTooSmall) {
  const auto file = std::filesystem::temp_directory_path() /
                    ("lingqi-layout-check-" + std::to_string(getpid()) + ".json");
  std::ofstream(file) << R"({"objects": [{"name": "Canvas", "rect": [0, 0, 720, 1280],
      "children": [
        {"name": "页", "rect": [0, 0, 720, 1280], "children": [
          {"name": "fits", "rect": [0, 0, 200, 40],
           "components": [{"type": "Text", "text": "灵气", "fontSize": 28}]},
          {"name": "wraps", "rect": [0, 100, 60, 80],
           "components": [{"type": "Text", "text": "灵气", "fontSize": 28}]},
          {"name": "ok", "rect": [0, 200, 44, 44], "components": [{"type": "Button"}]}]},
        {"name": "框", "active": false, "rect": [0, 0, 720, 1280], "children": [
          {"name": "模板", "active": false, "rect": [0, 0, 720, 200], "children": [
            {"name": "long", "rect": [0, 0, 100, 40],
             "components": [{"type": "Text", "text": "<b>灵气充盈天地</b>", "fontSize": 28}]},
            {"name": "tiny", "rect": [0, 100, 43, 88], "components": [{"type": "Toggle"}]}]}]}]}]})";
  const auto problems = problemsIn(file);
  std::filesystem::remove(file);
  std::vector<std::string> paths;
  for (const std::string& problem : problems) {
    paths.push_back(problem.substr(0, problem.find(':')));
  }
  EXPECT_EQ(paths, (std::vector<std::string>{"Canvas/框/模板/long", "Canvas/框/模板/tiny"}))
      << listed(problems);
}

}  // namespace
