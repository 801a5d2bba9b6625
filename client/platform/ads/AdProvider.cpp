/*
 * Simulates a rewarded-video network in two halves that meet in the ready flag. Load requests are
 * queued with their outcome and due time, and a worker thread answers them and raises the flag;
 * show, on the main thread, consumes the flag and builds the panel, whose callbacks lead to
 * finishVideo and closeVideo. The mutex guards the shared queue, flags and listener, and is
 * released before a listener is called, because listeners may call back in.
 */
#include "platform/ads/AdProvider.h"

#include <algorithm>
#include <utility>

#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/Scene.h"
#include "platform/ads/AdVideoPanel.h"
#include "platform/ads/RewardedVideoListener.h"
#include "platform/widgets/Button.h"
#include "platform/widgets/Image.h"
#include "platform/widgets/Text.h"

namespace engine {

namespace {

constexpr Vector2 kScreen{720, 1280};

std::string describe(AdError error) {
  switch (error) {
    case AdError::NotInitialised:
      return "the provider is not initialised";
    case AdError::WrongApplication:
      return "unknown application id or key";
    case AdError::UnknownPlacement:
      return "unknown placement";
    case AdError::NoFill:
      return "no video to show";
    case AdError::NotReady:
      return "no video is loaded";
    case AdError::AlreadyShowing:
      return "a video is already playing";
  }
  return "unknown error";
}

GameObject& addChild(GameObject& parent, const char* name, Vector3 position, Vector2 size) {
  GameObject& child = parent.createChild(name);
  child.setLocalPosition(position);
  child.setSize(size);
  return child;
}

Text& addText(GameObject& object, std::string text, int fontSize, Color color) {
  Text& label = object.addComponent<Text>();
  label.setText(std::move(text));
  label.fontSize = fontSize;
  label.color = color;
  return label;
}

}  // namespace

AdProvider::AdProvider(AdSettings settings, Scene& scene)
    : settings_(std::move(settings)), scene_(scene) {}

AdProvider::~AdProvider() {
  shutdown();
}

void AdProvider::setSettings(const AdSettings& settings) {
  settings_ = settings;
}

void AdProvider::initialize(const std::string& appId, const std::string& appKey) {
  // Only stored here; a wrong id or key shows up later, as the failure of a load.
  application_ = {appId, appKey};
  Log::info("ads: initialised for " + appId);
}

void AdProvider::setRewardedVideoListener(std::shared_ptr<RewardedVideoListener> listener) {
  std::lock_guard lock(mutex_);
  listener_ = std::move(listener);
}

// Hands out a shared copy so that callers invoke it without holding the mutex, and it stays alive
// even if it is replaced during the call.
std::shared_ptr<RewardedVideoListener> AdProvider::listener() const {
  std::lock_guard lock(mutex_);
  return listener_;
}

// The checks run from general to specific, so the first failing one decides the code: an
// uninitialised provider reports that even when the placement is unknown too.
std::optional<AdError> AdProvider::refusal(const std::string& placementId) const {
  if (!application_) {
    return AdError::NotInitialised;
  }
  if (application_->first != settings_.appId || application_->second != settings_.appKey) {
    return AdError::WrongApplication;
  }
  if (placementId != settings_.placementId) {
    return AdError::UnknownPlacement;
  }
  if (settings_.loadsFail) {
    return AdError::NoFill;
  }
  return std::nullopt;
}

void AdProvider::loadRewardedVideo(const std::string& placementId,
                                   const std::map<std::string, std::string>&) {
  const auto delay = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
      std::chrono::duration<float>(std::max(0.0f, settings_.loadSeconds)));
  // The outcome is fixed at request time, so settings changed during the delay don't alter it.
  PendingLoad load{std::chrono::steady_clock::now() + delay, placementId, refusal(placementId)};
  {
    std::lock_guard lock(mutex_);
    if (stopping_) {
      return;
    }
    loads_.push_back(std::move(load));
    // The thread starts with the first load; a provider that is never asked for one has no thread.
    if (!worker_.joinable()) {
      worker_ = std::thread([this] { work(); });
    }
  }
  wake_.notify_all();
}

void AdProvider::work() {
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    if (loads_.empty()) {
      // After either wait the loop starts over and rechecks everything, so spurious wake-ups and
      // newly queued earlier loads need no special handling.
      wake_.wait(lock);
      continue;
    }
    // Picks the earliest due, not the oldest request: after a load with a 3 s delay, one requested
    // at once with 0.3 s is answered first.
    const auto next =
        std::min_element(loads_.begin(), loads_.end(),
                         [](const PendingLoad& a, const PendingLoad& b) { return a.due < b.due; });
    // A copy: while the wait lets the lock go, a new load may move the list's elements.
    const auto due = next->due;
    if (std::chrono::steady_clock::now() < due) {
      wake_.wait_until(lock, due);
      continue;
    }
    const PendingLoad load = *next;
    loads_.erase(next);
    // A failed load leaves the flag alone, so a video loaded earlier can still be shown.
    if (!load.failure) {
      ready_ = true;
    }
    const std::shared_ptr<RewardedVideoListener> target = listener_;
    // The listener may call back into the provider.
    lock.unlock();
    if (target && load.failure) {
      target->onVideoLoadFailed(load.placementId, static_cast<int>(*load.failure),
                                describe(*load.failure));
    } else if (target) {
      target->onVideoLoaded(load.placementId);
    }
    // The loop condition and the queue must be read under the lock again.
    lock.lock();
  }
}

bool AdProvider::hasAdReady(const std::string& placementId) const {
  std::lock_guard lock(mutex_);
  return ready_ && placementId == settings_.placementId;
}

void AdProvider::playFailed(const std::string& placementId, AdError error) {
  if (const auto target = listener()) {
    target->onVideoPlayFailed(placementId, static_cast<int>(error), describe(error));
  }
}

void AdProvider::show(const std::string& placementId) {
  if (panel_) {
    playFailed(placementId, AdError::AlreadyShowing);
    return;
  }
  if (!hasAdReady(placementId)) {
    playFailed(placementId, AdError::NotReady);
    return;
  }
  {
    std::lock_guard lock(mutex_);
    // Used up before the panel opens, so the next video needs a new load.
    ready_ = false;
  }
  // Pre-increment gives the first video the id 1; the later callbacks for this video reuse this
  // record.
  playing_ = {placementId, ++shown_};

  // The last child of the root draws over and takes taps before everything else.
  GameObject& screen = addChild(scene_.root(), "AdVideo", {}, kScreen);
  screen.addComponent<Image>().color = {0, 0, 0, 255};
  // Takes the taps meant for the page underneath.
  screen.addComponent<Button>();
  addText(addChild(screen, "video", {40, 560, 0}, {640, 160}), "广告视频", 40, {150, 150, 140});
  Text& countdown =
      addText(addChild(screen, "countdown", {40, 40, 0}, {200, 88}), "", 32, {212, 175, 55});
  GameObject& close = addChild(screen, "close", {592, 40, 0}, {88, 88});
  close.addComponent<Image>().color = {70, 62, 52};
  close.addComponent<Button>().onClick.add([this] { closeVideo(); });
  addText(addChild(close, "label", {}, {88, 88}), "关闭", 28, {236, 226, 200});

  AdVideoPanel& panel = screen.addComponent<AdVideoPanel>();
  panel.remaining = std::max(0.0f, settings_.videoSeconds);
  panel.countdown = &countdown;
  // Fills the label now, as the first update has yet to come.
  panel.showRemaining();
  panel.onFinished = [this] { finishVideo(); };
  panel_ = &panel;

  if (const auto target = listener()) {
    target->onVideoPlayStart(placementId, playing_);
  }
}

// Runs when the countdown ends, with the panel still open; the end is reported before the reward,
// and closing is reported separately by closeVideo.
void AdProvider::finishVideo() {
  if (const auto target = listener()) {
    target->onVideoPlayEnd(playing_.placementId, playing_);
    target->onReward(playing_.placementId, playing_);
  }
}

void AdProvider::closeVideo() {
  AdVideoPanel* panel = panel_.get();
  if (panel == nullptr) {
    return;
  }
  // Read before the panel is destroyed; it is false when the video is closed early.
  const bool rewarded = panel->finished();
  panel->gameObject()->destroy();
  // Cleared at once, so a second tap on close does nothing and show no longer sees a video
  // playing.
  panel_ = {};
  if (const auto target = listener()) {
    target->onVideoClosed(playing_.placementId, rewarded, playing_);
  }
}

void AdProvider::shutdown() {
  {
    std::lock_guard lock(mutex_);
    // Set under the lock so that the worker can't miss the wake-up between checking the flag and
    // starting to wait.
    stopping_ = true;
  }
  wake_.notify_all();
  if (worker_.joinable()) {
    // Joined without the lock, which the worker needs in order to leave its loop. A report already
    // under way is completed first.
    worker_.join();
  }
}

}  // namespace engine
