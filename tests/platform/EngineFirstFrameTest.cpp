#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/Engine.h"

namespace {

namespace fs = std::filesystem;
using Calls = std::vector<std::string>;

struct RecordingRenderer : engine::Renderer {
  explicit RecordingRenderer(Calls& calls) : calls(&calls) {}
  Calls* calls;
  void render(const engine::Scene&) override { calls->push_back("render"); }
  bool screenshot(const std::string&, std::string&) override { return false; }
};

// Start-up is timed to the moment the first frame has been drawn: the listener must run after
// that frame's render, not before it, and only once.
TEST(EngineFirstFrame, ListenerRunsOnceRightAfterTheFirstFrameIsDrawn) {
  std::string pattern = (fs::temp_directory_path() / "lingqi-first-frame-XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  Calls calls;
  {
    engine::EngineSettings settings;
    settings.dataFolder = pattern;
    engine::Engine game(settings);
    game.setRenderer(std::make_unique<RecordingRenderer>(calls));
    game.setFirstFrameListener([&] { calls.push_back("first frame"); });
    EXPECT_EQ(calls, Calls{});
    game.step(0.02f);
    game.step(0.02f);
  }
  fs::remove_all(pattern);
  EXPECT_EQ(calls, (Calls{"render", "first frame", "render"}));
}

}  // namespace
