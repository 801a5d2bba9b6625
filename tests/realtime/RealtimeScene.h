#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "core/Loom.h"
#include "data/loadJson.h"
#include "realtime/WorldEvents.h"
#include "ui/ShellScene.h"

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

  // Waits, polling, until the condition holds; false when it does not within five seconds.
  static bool eventually(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!condition()) {
      if (std::chrono::steady_clock::now() > deadline) {
        return false;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
  }

  WorldEvents events;
};
