// The cost of one battle frame — both attack steps, the bars, the log, the end-of-frame check —
// with the largest monster group of the shipped data, on the shipped layout.
//
// Time per frame (Google Benchmark), in a Release build folder:
//   ./lingqi-bench-battle --benchmark_repetitions=5
// Instructions per frame (callgrind): run N frames, read the inclusive count of battleFrames
// and divide by N (--toggle-collect crashes valgrind 3.19 on this program, so collect it all):
//   valgrind --tool=callgrind --callgrind-out-file=cg.out ./lingqi-bench-battle --frames 22000
//   callgrind_annotate --inclusive=yes cg.out | grep battleFrames
// The run prints the log's length after the frames (180000 frames are an hour of game time),
// which stays bounded.
// The fastest pace of victories, and so of loot, that the battle allows: a fighter who fells
// every monster of the lowest map with one strike, over N victories:
//   ./lingqi-bench-battle --wins 100

#include <stdlib.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>

#include <benchmark/benchmark.h>

#include "Game.h"
#include "adventure/attackControl.h"
#include "data/loadJson.h"
#include "platform/ComponentRegistry.h"
#include "platform/Engine.h"
#include "platform/LayoutLoader.h"
#include "platform/widgets/Text.h"

namespace {

constexpr float kFrameSeconds = 0.02f;

// The frame step's work, without the engine's walk of the whole scene.
void battleFrame(attackControl& page) {
  page.playAttackFunc();
  page.enemyAttackFunc();
  page.updateUI();
  page.checkFinish();
}

__attribute__((noinline)) void battleFrames(attackControl& page, long frames) {
  for (long n = 0; n < frames; ++n) {
    battleFrame(page);
  }
}

// A character that outlasts the monsters of the largest group, so battles are won, paused
// and rolled anew without end; nothing drops and the floor stays, so no file is written.
attackControl& loadBattle(engine::Engine& game) {
  loadJson& data = loadJson::Instance();
  const auto biggest = std::max_element(
      data.maps.begin(), data.maps.end(),
      [](const mapData& a, const mapData& b) { return a.MonsterCount < b.MonsterCount; });
  data.baseData.md = *biggest;
  PersonData& hero = data.userData;
  hero.nickName = "青玄";
  hero.level = biggest->need_lv;
  hero.hp = 5000;
  hero.dc1 = 400;
  hero.dc2 = 900;
  hero.ac = 300;
  hero.mac = 300;
  attackControl& page = *game.scene().find("Canvas/历练")->getComponent<attackControl>();
  page.autoFlag = false;
  page.loadInfo();
  data.dropRate = 0;
  // Sets the frame length the attack steps read.
  game.step(kFrameSeconds);
  return page;
}

// Game seconds per victory of a fighter who fells each monster of the lowest map at a stroke.
void fastestWins(engine::Engine& game, attackControl& page, long wins) {
  loadJson& data = loadJson::Instance();
  data.baseData.md =
      *std::min_element(data.maps.begin(), data.maps.end(),
                        [](const mapData& a, const mapData& b) { return a.need_lv < b.need_lv; });
  data.userData.dc1 = data.userData.dc2 = 1'000'000;
  page.loadInfo();
  data.dropRate = 0;
  game.step(kFrameSeconds);
  long won = 0;
  long frames = 0;
  while (won < wins) {
    const bool fighting = page.checkwin;
    battleFrame(page);
    ++frames;
    won += fighting && !page.checkwin;
  }
  const double seconds = frames * static_cast<double>(kFrameSeconds);
  std::printf("%ld victories on %s in %.1f game seconds: %.2f s each\n", won,
              data.baseData.md.name.c_str(), seconds, seconds / static_cast<double>(won));
}

void BM_BattleFrame(benchmark::State& state, attackControl* page) {
  for (auto _ : state) {
    battleFrame(*page);
  }
  state.counters["monsters"] = static_cast<double>(page->enemyList.size());
  state.counters["logBytes"] = static_cast<double>(page->Battle->text().size());
}

// "--frames N" (or another flag), or nothing when the argument is absent or not a positive
// number.
long framesArgument(int argc, char** argv, const char* flag = "--frames") {
  for (int k = 1; k + 1 < argc; ++k) {
    if (std::strcmp(argv[k], flag) == 0) {
      long frames = 0;
      const std::string_view text = argv[k + 1];
      const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), frames);
      return error == std::errc() && end == text.data() + text.size() ? frames : 0;
    }
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string pattern = (std::filesystem::temp_directory_path() / "lingqi-bench-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) {
    std::perror("mkdtemp");
    return 1;
  }
  const std::filesystem::path folder = pattern;
  int status = 0;
  {
    engine::EngineSettings settings;
    settings.dataFolder = folder;
    settings.resourcesFolder = LINGQI_ASSETS_DIR;
    settings.seed = 1;
    engine::Engine game(settings);
    engine::ComponentRegistry registry;
    Game::registerComponents(registry);
    const auto loaded = engine::LayoutLoader(registry).load(
        std::filesystem::path(LINGQI_ASSETS_DIR) / "layout" / "main.json", game.scene().root());
    if (!loaded.ok) {
      std::fprintf(stderr, "%s\n", loaded.error.c_str());
      status = 1;
    } else {
      Game::start(game);
      attackControl& page = loadBattle(game);
      if (const long wins = framesArgument(argc, argv, "--wins"); wins > 0) {
        fastestWins(game, page, wins);
      } else if (const long frames = framesArgument(argc, argv); frames > 0) {
        battleFrames(page, frames);
        std::printf("%ld frames, %zu monsters, log %zu bytes\n", frames, page.enemyList.size(),
                    page.Battle->text().size());
      } else {
        benchmark::RegisterBenchmark("BattleFrame", BM_BattleFrame, &page);
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
      }
    }
  }
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  return status;
}
