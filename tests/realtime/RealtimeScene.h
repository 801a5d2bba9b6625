#pragma once

#include <string>

#include "core/Loom.h"
#include "data/loadJson.h"
#include "realtime/WorldEvents.h"
#include "support/Eventually.h"
#include "support/ShellScene.h"

// The shipped layout with the main-thread queue and the game data in place, and the world
// events recorded; the realm stand-in holds the own player "me".
class RealtimeScene : public ShellScene {
 protected:
  void SetUp() override {
    ShellScene::SetUp();
    Loom::Initialize();
    loadJson::Instance();
    events.addToRoster("me");
  }

  void enterWorld(const std::string& world) { loadJson::Instance().setCurrentWorld(world); }
  // The text of the notice banner, or "" while it is hidden.
  std::string notice() {
    return active("Canvas/通用信息组件/topDownSuccess") ? text("Canvas/通用信息组件/topDownSuccess")
                                                        : "";
  }
  std::string error() {
    return active("Canvas/通用信息组件/topDownError") ? text("Canvas/通用信息组件/topDownError")
                                                      : "";
  }

  WorldEvents events;
};
