#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "adventure/attackControl.h"
#include "data/EnemyData.h"
#include "data/PersonData.h"
#include "data/loadJson.h"
#include "platform/Random.h"
#include "platform/widgets/Text.h"
#include "support/GameScene.h"
#include "ui/uiControl.h"

// The battle page of the shipped layout over the real game server. Tests stage the fight they
// need and seed the random source; seedWhere finds a seed whose draws take the branch wanted.
class battleScene : public GameScene {
 protected:
  static constexpr std::string_view kPage = "Canvas/历练";
  static constexpr std::string_view kMapLevel = "Canvas/历练/层/mapLevel";
  static constexpr std::string_view kLog = "Canvas/历练/日志/Battle";
  static constexpr std::string_view kPlayerPanel = "Canvas/历练/playerPanel";
  static constexpr std::string_view kEnemyPanel = "Canvas/历练/enemyPanel";
  static constexpr std::string_view kDeathDialog = "Canvas/通用信息组件/checkFrame";
  static constexpr std::string_view kLoading = "Canvas/通用信息组件/Loading";

  attackControl& page() { return *object(kPage).getComponent<attackControl>(); }
  std::string log() { return page().Battle->text(); }

  // A character of the level the first maps need.
  static PersonData character(const std::string& nickName = "青玄") {
    PersonData person = rolled(nickName);
    person.level = 1;
    person.absorbExp = 10;
    person.registerFinish = "1";
    return person;
  }

  // Makes the character current and opens the battle page; returns once the battle is loaded,
  // at most a few frames into the fight.
  void open(const PersonData& person) {
    loadJson::Instance().userData = person;
    engine().step(0.02f);
    uiControl::Instance().jumpPage("历练");
    ASSERT_TRUE(settleAll());
    ASSERT_TRUE(page().startFlag);
  }

  // Replaces the fighters of the loaded battle: neither side is due to strike.
  void stage(const PersonData& fighter, std::vector<EnemyData> monsters) {
    auto staged = std::make_shared<PersonData>(fighter);
    staged->currentHp = static_cast<float>(staged->hp);
    staged->startTime = 0;
    staged->stopTime = 3;
    page().playerData = staged;
    page().playerList = {staged};
    page().enemyList = std::move(monsters);
  }

  static PersonData fighter(int hp, int dc1, int dc2, int ac, int mac) {
    PersonData p;
    p.nickName = "青玄";
    p.hp = hp;
    p.dc1 = dc1;
    p.dc2 = dc2;
    p.ac = ac;
    p.mac = mac;
    return p;
  }

  // A monster that strikes every `rate` seconds; physical when min or max is above 0.
  static EnemyData monster(const std::string& name, float blood, int min, int max, int ac,
                           float rate = 100, int magicMin = 0, int magicMax = 0) {
    EnemyData m;
    m.init(name, blood, blood, min, max, magicMin, magicMax, ac, 0, rate, 0);
    return m;
  }

  // The first seed from which `draws` gets what it wants.
  static std::uint32_t seedWhere(const std::function<bool(engine::Random&)>& draws) {
    for (std::uint32_t seed = 1; seed < 1'000'000; ++seed) {
      engine::Random random(seed);
      if (draws(random)) {
        return seed;
      }
    }
    ADD_FAILURE() << "no seed gives the draws wanted";
    return 0;
  }

  // Runs frames of the given length.
  void run(float seconds, float frame = 0.02f) {
    for (float done = 0; done + frame / 2 < seconds; done += frame) {
      engine().step(frame);
    }
  }
};
