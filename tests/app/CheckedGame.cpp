/*
 * Starts a game on canned servers and lets LayoutCheck look at it, either as it stands or with its
 * parts opened one after another. The constructor points the game at those servers before it
 * starts, and the destructor gives the global address back. Opening a part runs the game's own
 * code, so the pass over the parts undoes what it switched before it goes on.
 */
#include "CheckedGame.h"

#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "Game.h"
#include "core/global.h"
#include "platform/LayoutLoader.h"
#include "realtime/NettyService.h"

using engine::GameObject;

CheckedGame::CheckedGame(const std::filesystem::path& layout)
    : url_(global::url),
      renderer_(engine::FontCache::kDefaultFont,
                std::filesystem::path(LINGQI_ASSETS_DIR) / "sprites") {
  global::url = server_.url();
  Game::registerComponents(registry_);
  const auto loaded = engine::LayoutLoader(registry_).load(layout, game_->scene().root());
  EXPECT_TRUE(loaded.ok) << loaded.error;
  NettyService::Instance().port = silent_.port();
  Game::start(*game_);
  EXPECT_GT(renderer_.fonts().width("灵", 28, false), 0) << "the CJK font is missing";
}

CheckedGame::~CheckedGame() {
  global::url = url_;
}

LayoutCheck::Problems CheckedGame::eachShown() {
  // The list is complete before anything is switched on; visiting and opening in one go would
  // change which objects count as hidden.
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
  LayoutCheck::Problems problems;
  for (GameObject* object : shown) {
    std::vector<GameObject*> activated;
    // The climb ends below the root, which has no parent. Only objects found inactive are noted,
    // so those already showing stay on afterwards.
    for (GameObject* o = object; o != nullptr && o->parent() != nullptr; o = o->parent()) {
      if (!o->activeSelf()) {
        activated.push_back(o);
      }
    }
    // Outermost first: for a hidden dialog on a hidden page the list holds dialog, page, and the
    // page goes on before the dialog.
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

LayoutCheck::Problems CheckedGame::asShown() {
  LayoutCheck::Problems problems;
  LayoutCheck(renderer_).check(game_->scene(), game_->scene().root(), problems);
  return problems;
}
