// The cost of one headless frame (Engine::step with nothing drawn) on each page of the real
// game: lingqi-server and lingqi-world run on loopback over a temporary folder, the client's
// engine plays a new player onto each page with the automation script, as `lingqi --headless
// --script` does, then times every frame of a run of frames there. Last, the spirit realm with
// 99 other players: their places and movements go into the realm's roster and movement table
// the way the world dispatch fills them, so the frames create, walk and label 100 figures.
//
// Per page the median and the 90th percentile of the frame, in microseconds:
//   ./lingqi-bench-frame [--frames N]            (default 3000 frames per page)
// A profile of the frames:
//   perf record -g ./lingqi-bench-frame && perf report --no-children

#include <stdlib.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "Game.h"
#include "LocalGame.h"
#include "core/global.h"
#include "platform/ComponentRegistry.h"
#include "platform/Engine.h"
#include "platform/LayoutLoader.h"
#include "platform/headless/HeadlessDriver.h"
#include "platform/headless/ScriptRunner.h"
#include "realtime/NettyService.h"
#include "realtime/PlayerControl.h"
#include "realtime/positionEntity.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr float kFrameSeconds = 0.02f;
constexpr int kWarmFrames = 50;
constexpr int kOthers = 99;
// Movements turn round this often, so the figures never reach their targets.
constexpr int kFramesPerLeg = 200;
const std::string kNickName = "试剑";

struct Figures {
  double median = 0;
  double p90 = 0;
};

double percentile(std::vector<double> values, double share) {
  std::sort(values.begin(), values.end());
  return values[static_cast<std::size_t>(share * static_cast<double>(values.size() - 1))];
}

// Times each of the frames; between frames, beside the clock, `between` may act on the game.
template <class Between>
Figures timeFrames(engine::Engine& game, int frames, Between&& between) {
  for (int n = 0; n < kWarmFrames; ++n) {
    game.step(kFrameSeconds);
  }
  std::vector<double> micros;
  micros.reserve(static_cast<std::size_t>(frames));
  for (int n = 0; n < frames; ++n) {
    between(n);
    const auto begin = Clock::now();
    game.step(kFrameSeconds);
    micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - begin).count());
  }
  return {percentile(micros, 0.5), percentile(micros, 0.9)};
}

Figures timeFrames(engine::Engine& game, int frames) {
  return timeFrames(game, frames, [](int) {});
}

bool play(engine::ScriptRunner& runner, const std::string& lines, const char* name) {
  std::istringstream script(lines);
  return runner.run(script, name) == 0;
}

// Fills the realm with other players the way the world dispatch does: a place for each in the
// roster, then a movement each, which the frames walk; false when the figures did not appear.
bool fillRealm(engine::Engine& game, std::vector<std::string>& others) {
  PlayerControl* realm = PlayerControl::instance;
  if (realm == nullptr) {
    return false;
  }
  for (int n = 0; n < kOthers; ++n) {
    others.push_back("道友" + std::to_string(n + 1));
    realm->AddOther(others.back());
  }
  game.step(kFrameSeconds);
  return std::all_of(others.begin(), others.end(),
                     [realm](const std::string& id) { return realm->figureOf(id) != nullptr; });
}

void moveOthers(const std::vector<std::string>& others, int leg) {
  for (std::size_t n = 0; n < others.size(); ++n) {
    const bool east = (static_cast<int>(n) + leg) % 2 == 0;
    PlayerControl::instance->storeMovement(
        others[n], east ? positionEntity(PlayerControl::kMaxX, PlayerControl::kMaxY)
                        : positionEntity(PlayerControl::kMinX, PlayerControl::kMinY));
  }
}

int framesArgument(int argc, char** argv) {
  for (int k = 1; k + 1 < argc; ++k) {
    if (std::strcmp(argv[k], "--frames") == 0) {
      int frames = 0;
      const std::string_view text = argv[k + 1];
      const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), frames);
      return error == std::errc() && end == text.data() + text.size() && frames > 0 ? frames : 0;
    }
  }
  return 3000;
}

struct Page {
  const char* name;
  // Script lines that open the page from the main page and wait until it shows.
  std::string open;
  // Script lines back to the main page.
  std::string close;
};

int tour(engine::Engine& game, engine::ScriptRunner& runner, int frames) {
  const std::string back = "active Canvas/主页\n";
  const std::vector<Page> pages = {
      {"主页", "", ""},
      {"内视",
       "tap Canvas/主页/底栏/内视\nuntil Canvas/通用信息组件/topDownSuccess 内视五脏六腑 20\n",
       "tap Canvas/内视/下/返回\n" + back},
      {"历练",
       "tap Canvas/主页/底栏/历练\nuntil Canvas/历练/playerPanel/player/血条/数值 "
       "^[0-9]+/[0-9]+$ 20\n",
       "tap Canvas/历练/返回\n" + back},
      {"背包", "tap Canvas/主页/底栏/背包\nactive Canvas/背包\n", "tap Canvas/背包/返回\n" + back},
      {"排行", "tap Canvas/主页/底栏/排行\nuntil Canvas/排行/列表/content/#0/道号 . 20\n",
       "tap Canvas/排行/返回\n" + back},
      {"灵界",
       "tap Canvas/主页/底栏/灵界\nuntil Canvas/灵界/场/" + kNickName + "/label ^" + kNickName +
           "$ 20\nwait 1\n",
       ""},
  };
  for (const Page& page : pages) {
    if (!play(runner, page.open, page.name)) {
      return 1;
    }
    const Figures f = timeFrames(game, frames);
    std::printf("%-16s %10.2f %10.2f\n", page.name, f.median, f.p90);
    if (!play(runner, page.close, page.name)) {
      return 1;
    }
  }
  std::vector<std::string> others;
  if (!fillRealm(game, others)) {
    std::fprintf(stderr, "the realm did not show the %d other players\n", kOthers);
    return 1;
  }
  const Figures f = timeFrames(game, frames, [&others](int n) {
    if (n % kFramesPerLeg == 0) {
      moveOthers(others, n / kFramesPerLeg);
    }
  });
  // A presence list from the world during the frames would have taken the others away.
  const auto shown = std::count_if(others.begin(), others.end(), [](const std::string& id) {
    return PlayerControl::instance->figureOf(id) != nullptr;
  });
  if (shown != kOthers) {
    std::fprintf(stderr, "only %ld of the %d other figures stayed\n", static_cast<long>(shown),
                 kOthers);
    return 1;
  }
  std::printf("%-16s %10.2f %10.2f\n", "灵界 100 figures", f.median, f.p90);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const int frames = framesArgument(argc, argv);
  if (frames == 0) {
    std::fprintf(stderr, "usage: lingqi-bench-frame [--frames N]\n");
    return 2;
  }
  int status = 1;
  {
    std::string error;
    LocalGame servers;
    if (!servers.start("lingqi-bench-frame", LINGQI_SERVER_EXE, LINGQI_WORLD_EXE, {}, error)) {
      std::fprintf(stderr, "the servers did not start: %s\n", error.c_str());
    } else {
      const fs::path& folder = servers.folder();
      global::url = "http://127.0.0.1:" + std::to_string(servers.serverPort());
      engine::EngineSettings settings;
      settings.dataFolder = folder / "data";
      settings.resourcesFolder = LINGQI_ASSETS_DIR;
      settings.seed = 1;
      engine::Engine game(settings);
      engine::ComponentRegistry& registry = engine::ComponentRegistry::shared();
      Game::registerComponents(registry);
      const auto loaded = engine::LayoutLoader(registry).load(
          fs::path(LINGQI_ASSETS_DIR) / "layout" / "main.json", game.scene().root());
      if (!loaded.ok) {
        std::fprintf(stderr, "%s\n", loaded.error.c_str());
      } else {
        NettyService::Instance().port = servers.worldPort();
        Game::start(game);
        engine::HeadlessDriver driver(game);
        std::ostringstream dumps;
        engine::ScriptRunner runner(driver, dumps, std::cerr);
        const std::string newPlayer =
            "wait 0.1\ntype Canvas/登入/register/name benchframe\n"
            "type Canvas/登入/register/password qingfeng7\ntap Canvas/登入/register/注册\n"
            "until Canvas/通用信息组件/topDownSuccess 注册成功 20\n"
            "type Canvas/登入/login/name benchframe\ntype Canvas/登入/login/password qingfeng7\n"
            "tap Canvas/登入/login/登入\nuntil Canvas/ad/万界本源 万界本源 20\n"
            "type Canvas/角色/nickName " +
            kNickName + "\ntap Canvas/角色/确定\nuntil Canvas/主页/rolelv 炼气 20\n";
        std::printf("%-16s %10s %10s\n", "page", "median µs", "p90 µs");
        const Figures login = timeFrames(game, frames);
        std::printf("%-16s %10.2f %10.2f\n", "登入", login.median, login.p90);
        if (play(runner, newPlayer, "new player")) {
          status = tour(game, runner, frames);
        }
      }
    }
  }
  return status;
}
