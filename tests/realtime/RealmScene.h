#pragma once

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "core/Loom.h"
#include "data/loadJson.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/widgets/Camera.h"
#include "protocol/msgTypEnum.h"
#include "realtime/NettyService.h"
#include "realtime/PlayerControl.h"
#include "support/Eventually.h"
#include "support/ShellScene.h"
#include "support/WorldPeer.h"
#include "ui/uiControl.h"

// The shipped layout with the player "abc" connected to a world server that the test plays
// byte for byte, before the spirit realm is entered.
class RealmScene : public ShellScene {
 protected:
  static constexpr std::string_view kRealm = "Canvas/灵界";
  static constexpr std::string_view kNotice = "Canvas/通用信息组件/topDownSuccess";

  void SetUp() override {
    ShellScene::SetUp();
    Loom::Initialize();
    loadJson::Instance().userData.nickName = "abc";
    NettyService::Instance().connect("127.0.0.1", world.port());
    ASSERT_TRUE(world.accept());
    // uiControl collects the pages with the first frame.
    play(0.02f);
  }
  // The receive thread goes before the services it reaches.
  void TearDown() override {
    NettyService::Instance().mSocket.reset();
    ShellScene::TearDown();
  }

  void enterRealm() { uiControl::Instance().jumpPage("灵界"); }
  // The ranking page, left as soon as it shows, may or may not have asked the refusing game
  // server for the rankings by then.
  void tolerateRankingPage() {
    tolerateLogError("/system/user/rank failed");
    tolerateLogError("rankControl: 无法连接服务器");
  }
  PlayerControl& realm() { return *object(kRealm).getComponent<PlayerControl>(); }
  engine::GameObject* figure(const std::string& id) { return realm().figureOf(id); }
  engine::Vector3 at(const std::string& id) {
    engine::GameObject* found = figure(id);
    return found != nullptr ? found->position() : engine::Vector3{-999, -999, -999};
  }

  std::string nextFrame() { return world.nextFrame(); }
  void tell(msgTypEnum type, const std::string& payload) { world.tell(type, payload); }

  // Runs frames until the condition holds; false when it does not within five seconds.
  bool framesUntil(const std::function<bool()>& condition) {
    return eventually(condition, [this] { game->step(0.001f); });
  }

  // A press and release at the screen point over the world point, one frame each.
  void tapAt(engine::Vector3 point) {
    const auto* camera = object("Canvas/灵界/camera").getComponent<engine::Camera>();
    game->input().press(camera->worldToScreenPoint(point));
    game->step(0.001f);
    game->input().release();
    game->step(0.001f);
  }

  WorldPeer world;
};
