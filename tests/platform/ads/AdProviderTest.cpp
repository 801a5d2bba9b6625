/*
 * Takes rewarded videos through an engine from load to close and checks which reports the listener
 * gets and in what order. Loads are answered later from another thread, so the tests poll a locked
 * recorder for them. Playback moves on as the test steps engine frames, which lets the countdown,
 * reward and close be checked without waiting in real time. Refused loads share one parameterised
 * test that differs by arrangement, placement and code.
 */
#include "platform/ads/AdProvider.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/Engine.h"
#include "platform/ads/AdInfo.h"
#include "platform/ads/AdVideoPanel.h"
#include "platform/ads/RewardedVideoListener.h"
#include "platform/widgets/Button.h"
#include "platform/widgets/Text.h"
#include "support/TempFolder.h"

namespace {

using Events = std::vector<std::string>;

// Writes every report as one line; load reports also note whether they came off the main
// thread.
class Recorder : public engine::RewardedVideoListener {
 public:
  // Hands out a copy made under the lock, so a test can walk the list while a load thread is still
  // appending to the original.
  Events events() const {
    std::lock_guard lock(mutex_);
    return events_;
  }
  bool loadReportedOffMainThread() const {
    std::lock_guard lock(mutex_);
    return offMainThread_;
  }

  void onVideoLoaded(const std::string& placementId) override { load("loaded " + placementId); }
  void onVideoLoadFailed(const std::string& placementId, int code,
                         const std::string& message) override {
    // A failed load has to carry some text, but the recorded line keeps just the code, so the
    // expectations don't depend on the wording.
    EXPECT_FALSE(message.empty());
    load("loadFailed " + placementId + " " + std::to_string(code));
  }
  void onVideoPlayStart(const std::string& placementId, const engine::AdInfo& info) override {
    add("playStart " + placementId + " #" + std::to_string(info.showId));
  }
  void onVideoPlayEnd(const std::string& placementId, const engine::AdInfo&) override {
    add("playEnd " + placementId);
  }
  void onVideoPlayFailed(const std::string& placementId, int code, const std::string&) override {
    add("playFailed " + placementId + " " + std::to_string(code));
  }
  void onVideoClosed(const std::string& placementId, bool rewarded,
                     const engine::AdInfo&) override {
    add("closed " + placementId + (rewarded ? " rewarded" : " unrewarded"));
  }
  void onVideoClicked(const std::string& placementId, const engine::AdInfo&) override {
    add("clicked " + placementId);
  }
  void onReward(const std::string& placementId, const engine::AdInfo&) override {
    add("reward " + placementId);
  }

 private:
  void add(const std::string& event) {
    std::lock_guard lock(mutex_);
    events_.push_back(event);
  }
  void load(const std::string& event) {
    std::lock_guard lock(mutex_);
    // Each load report overwrites this, so after several loads it tells about the latest one.
    offMainThread_ = std::this_thread::get_id() != mainThread_;
    events_.push_back(event);
  }

  mutable std::mutex mutex_;
  Events events_;
  bool offMainThread_ = false;
  // Taken when the recorder is constructed, so it has to be built on the thread that runs the
  // test, as SetUp does.
  const std::thread::id mainThread_ = std::this_thread::get_id();
};

constexpr const char* kPlacement = "rewarded-video";

class AdProviderTest : public ::testing::Test {
 protected:
  // The load delay of a hundredth of a second keeps the waits short. The two-second video length
  // is what the countdown texts and the run() times in the tests are worked out from, so change
  // them together.
  void SetUp() override {
    engine::EngineSettings settings;
    settings.dataFolder = folder_;
    settings.ads.loadSeconds = 0.01f;
    settings.ads.videoSeconds = 2;
    engine_ = std::make_unique<engine::Engine>(settings);
    recorder = std::make_shared<Recorder>();
    ads().setRewardedVideoListener(recorder);
  }
  // Destroys the engine while the recorder and the folder given to it as its data folder still
  // exist.
  void TearDown() override { engine_.reset(); }

  engine::AdProvider& ads() { return engine_->ads(); }
  void initialize() { ads().initialize(ads().settings().appId, ads().settings().appKey); }

  // Waits, bounded, until the recorder holds that many events.
  bool awaitEvents(std::size_t count) {
    // Up to 5000 sleeps of a millisecond, so it gives up after five seconds or somewhat more. The
    // loop ends both on success and on running out of tries, which is why the count is read again
    // below.
    for (int i = 0; i < 5000 && recorder->events().size() < count; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return recorder->events().size() >= count;
  }
  void loadOne() {
    initialize();
    ads().loadRewardedVideo(kPlacement, {});
    // A failing ASSERT leaves this helper but not the test that called it; the test is marked as
    // failed and goes on.
    ASSERT_TRUE(awaitEvents(1));
    ASSERT_EQ(recorder->events(), Events{std::string("loaded ") + kPlacement});
    ASSERT_TRUE(ads().hasAdReady(kPlacement));
  }
  void run(float seconds) {
    // The small margin keeps rounding in the summed tenths from adding a frame: run(1.5f) makes
    // fifteen steps.
    for (float done = 0; done < seconds - 0.001f; done += 0.1f) {
      engine_->step(0.1f);
    }
  }
  engine::GameObject* panelObject() { return engine_->scene().find("AdVideo"); }
  // The tests step at least one frame after this before they expect the panel to be gone.
  void tapClose() {
    engine::GameObject* close = engine_->scene().find("AdVideo/close");
    ASSERT_NE(close, nullptr);
    close->getComponent<engine::Button>()->click();
  }
  std::string countdown() {
    engine::GameObject* label = engine_->scene().find("AdVideo/countdown");
    // A missing label gives a text no countdown can show, so a comparison fails readably instead
    // of following a null pointer.
    return label != nullptr ? label->getComponent<engine::Text>()->text() : "(none)";
  }

  std::shared_ptr<Recorder> recorder;
  TempFolder folder_{"lingqi-ads"};
  std::unique_ptr<engine::Engine> engine_;
};

TEST_F(AdProviderTest, ALoadIsReportedFromAnotherThreadAndReadiesThatPlacementOnly) {
  initialize();
  EXPECT_FALSE(ads().hasAdReady(kPlacement));
  ads().loadRewardedVideo(kPlacement, {});
  ASSERT_TRUE(awaitEvents(1));
  EXPECT_EQ(recorder->events(), Events{std::string("loaded ") + kPlacement});
  EXPECT_TRUE(recorder->loadReportedOffMainThread());
  EXPECT_TRUE(ads().hasAdReady(kPlacement));
  EXPECT_FALSE(ads().hasAdReady("another"));
}

// A load the provider refuses, and the code it reports.
struct RefusedLoadCase {
  // Becomes the suffix of the generated test name, so it must be unique in the table and hold
  // letters and digits without spaces.
  const char* name;
  // Runs after SetUp and before the load, to bring the provider into the state that refuses it.
  std::function<void(engine::AdProvider&)> arrange;
  std::string placement;
  engine::AdError code;
};

// Does the same as the fixture's initialize(), but as a free function, because the case table is
// built outside any fixture object.
void initialized(engine::AdProvider& ads) {
  ads.initialize(ads.settings().appId, ads.settings().appKey);
}

class RefusedLoad : public AdProviderTest, public ::testing::WithParamInterface<RefusedLoadCase> {};

TEST_P(RefusedLoad, ReportsItsCodeAndReadiesNothing) {
  const RefusedLoadCase& c = GetParam();
  c.arrange(ads());
  ads().loadRewardedVideo(c.placement, {});
  ASSERT_TRUE(awaitEvents(1));
  EXPECT_EQ(recorder->events(),
            Events{"loadFailed " + c.placement + " " + std::to_string(static_cast<int>(c.code))});
  EXPECT_FALSE(ads().hasAdReady(c.placement));
  // Differs from the check above for the unknown placement alone: refusing "banner" must not ready
  // the known placement either.
  EXPECT_FALSE(ads().hasAdReady(kPlacement));
}

INSTANTIATE_TEST_SUITE_P(
    Loads, RefusedLoad,
    ::testing::Values(RefusedLoadCase{"NotInitialised", [](engine::AdProvider&) {}, kPlacement,
                                      engine::AdError::NotInitialised},
                      RefusedLoadCase{"WrongKey",
                                      [](engine::AdProvider& ads) {
                                        // The application id is the configured one, so the key
                                        // alone brings about the refusal.
                                        ads.initialize(ads.settings().appId, "stolen");
                                      },
                                      kPlacement, engine::AdError::WrongApplication},
                      RefusedLoadCase{"UnknownPlacement", initialized, "banner",
                                      engine::AdError::UnknownPlacement},
                      RefusedLoadCase{"LoadsSetToFail",
                                      [](engine::AdProvider& ads) {
                                        // Initialised first, so that the load gets past the
                                        // NotInitialised refusal and fails for the changed
                                        // setting.
                                        initialized(ads);
                                        engine::AdSettings failing = ads.settings();
                                        failing.loadsFail = true;
                                        ads.setSettings(failing);
                                      },
                                      kPlacement, engine::AdError::NoFill}),
    [](const ::testing::TestParamInfo<RefusedLoadCase>& info) { return info.param.name; });

TEST_F(AdProviderTest, AVideoPlayedThroughGrantsItsRewardOnceAndReportsTheCloseAsRewarded) {
  loadOne();
  ads().show(kPlacement);
  // Read without waiting: the start is reported before show returns, unlike the answer to a load.
  EXPECT_EQ(recorder->events().back(), std::string("playStart ") + kPlacement + " #1");
  // A shown video is used up.
  EXPECT_FALSE(ads().hasAdReady(kPlacement));

  engine::GameObject* panel = panelObject();
  ASSERT_NE(panel, nullptr);
  // Drawn over and tapped before everything else in the scene, over the whole screen.
  EXPECT_EQ(panel->siblingIndex(), engine_->scene().root().childCount() - 1);
  EXPECT_EQ(panel->size(), (engine::Vector2{720, 1280}));
  EXPECT_NE(panel->getComponent<engine::Button>(), nullptr);
  const engine::Vector2 close = engine_->scene().find("AdVideo/close")->size();
  EXPECT_GE(close.x, 44);
  EXPECT_GE(close.y, 44);
  EXPECT_EQ(countdown(), "2");

  // The countdown rounds up: 1.5 of 2 seconds leaves 0.5, shown as "1". One more second passes the
  // end and shows "0".
  run(1.5f);
  EXPECT_EQ(countdown(), "1");
  EXPECT_EQ(recorder->events().size(), 2u);
  run(1);
  EXPECT_EQ(countdown(), "0");
  // Frames after the end must not repeat playEnd or the reward, which the comparison of the whole
  // list below would reveal. The panel stays up until it is closed by a tap.
  run(3);
  const Events played = {std::string("loaded ") + kPlacement,
                         std::string("playStart ") + kPlacement + " #1",
                         std::string("playEnd ") + kPlacement, std::string("reward ") + kPlacement};
  EXPECT_EQ(recorder->events(), played);

  tapClose();
  engine_->step(0.1f);
  EXPECT_EQ(panelObject(), nullptr);
  EXPECT_EQ(recorder->events().back(), std::string("closed ") + kPlacement + " rewarded");
  EXPECT_EQ(ads().panel(), nullptr);
}

TEST_F(AdProviderTest, AVideoClosedBeforeItsEndGrantsNothing) {
  loadOne();
  ads().show(kPlacement);
  run(1.5f);
  tapClose();
  // Together with the 1.5 seconds already played this goes well past the two-second length, so a
  // closed video that kept running would reach its end and show up in the events.
  run(3);
  const Events events = recorder->events();
  EXPECT_EQ(events.back(), std::string("closed ") + kPlacement + " unrewarded");
  for (const std::string& event : events) {
    // rfind with position 0 matches at the start of the line only. A plain find would also hit the
    // placement name "rewarded-video" and the word "unrewarded" in lines that report no reward.
    EXPECT_EQ(event.rfind("reward", 0), std::string::npos) << event;
    EXPECT_EQ(event.rfind("playEnd", 0), std::string::npos) << event;
  }
  EXPECT_EQ(panelObject(), nullptr);
}

TEST_F(AdProviderTest, ShowingWithoutAReadyVideoOrOverAPlayingOneFails) {
  initialize();
  ads().show(kPlacement);
  EXPECT_EQ(recorder->events(),
            Events{std::string("playFailed ") + kPlacement + " " +
                   std::to_string(static_cast<int>(engine::AdError::NotReady))});
  EXPECT_EQ(panelObject(), nullptr);

  ads().loadRewardedVideo(kPlacement, {});
  ads().loadRewardedVideo(kPlacement, {});
  // Three events: the playFailed from above and one answer for each of the two loads.
  ASSERT_TRUE(awaitEvents(3));
  ads().show(kPlacement);
  ads().show(kPlacement);
  EXPECT_EQ(recorder->events().back(),
            std::string("playFailed ") + kPlacement + " " +
                std::to_string(static_cast<int>(engine::AdError::AlreadyShowing)));
  // The refused second show has not put another panel into the scene.
  EXPECT_EQ(engine_->scene().root().childCount(), 1u);
}

TEST_F(AdProviderTest, ShutdownDropsTheLoadsNotYetAnswered) {
  engine::AdSettings delayed = ads().settings();
  // Long enough for shutdown to come before the first answer is due; with the fixture's 0.01
  // seconds the answer could win the race.
  delayed.loadSeconds = 0.2f;
  ads().setSettings(delayed);
  initialize();
  ads().loadRewardedVideo(kPlacement, {});
  ads().shutdown();
  // A load after shutdown gets no report at all, whereas one before the first initialize is
  // answered with NotInitialised.
  ads().loadRewardedVideo(kPlacement, {});
  // Past the delay of both loads: neither may be answered.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_TRUE(recorder->events().empty());
  EXPECT_FALSE(ads().hasAdReady(kPlacement));
}

}  // namespace
