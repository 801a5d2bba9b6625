/*
 * Loads and plays rewarded videos and hands out what the player earned. The provider reports to
 * the listener, which logs most events and passes load failures and rewards to the main thread.
 * What a reward gives depends on global::watchAdType, which 播放广告 sets before showing a video and
 * rewardGranted reads afterwards. Spirit energy takes a further round trip: the claim is posted,
 * and only a reply with a readable record changes the totals. The start step must initialize the
 * provider before anything is loaded.
 */
#include "ads/广告.h"

#include <any>
#include <cstdint>
#include <map>

#include <nlohmann/json.hpp>

#include "account/rolePageControl.h"
#include "adventure/attackControl.h"
#include "api/ApiClient.h"
#include "api/Result.h"
#include "api/apiControl.h"
#include "core/Loom.h"
#include "core/RecordJson.h"
#include "core/global.h"
#include "core/globalFunc.h"
#include "cultivation/mainControl.h"
#include "data/PersonData.h"
#include "data/loadJson.h"
#include "platform/Engine.h"
#include "platform/Files.h"
#include "platform/GameObject.h"
#include "platform/HttpResponse.h"
#include "platform/LayoutFields.h"
#include "platform/Log.h"
#include "platform/ads/AdProvider.h"
#include "platform/widgets/Text.h"
#include "rules/clampToInt.h"
#include "ui/tooltip.h"
#include "ui/uiControl.h"

namespace {

engine::AdProvider& provider() {
  return engine::Engine::current().ads();
}

}  // namespace

广告::AdCallbackListener::AdCallbackListener(广告& controller) : gg(&controller) {}

// Queues the work instead of running it in the provider's callback, because it touches widgets and
// game data. The closure copies the Ref and the method pointer, so it does not depend on the
// listener, and it does nothing if the component is gone by then.
void 广告::AdCallbackListener::onMainThread(void (广告::*work)()) {
  Loom::QueueOnMainThread(
      [controller = gg, work](const std::any&) {
        if (广告* target = controller.get()) {
          (target->*work)();
        }
      },
      {});
}

void 广告::AdCallbackListener::onVideoLoaded(const std::string& placementId) {
  engine::Log::info("广告: loaded " + placementId);
}

void 广告::AdCallbackListener::onVideoLoadFailed(const std::string& placementId, int code,
                                                 const std::string& message) {
  engine::Log::error("广告: load failed for " + placementId + ": " + std::to_string(code) + " " +
                     message);
  onMainThread(&广告::loadFailed);
}

void 广告::AdCallbackListener::onVideoPlayStart(const std::string& placementId,
                                                const engine::AdInfo&) {
  engine::Log::info("广告: playing " + placementId);
}

void 广告::AdCallbackListener::onVideoPlayEnd(const std::string& placementId,
                                              const engine::AdInfo&) {
  engine::Log::info("广告: played through " + placementId);
}

void 广告::AdCallbackListener::onVideoPlayFailed(const std::string& placementId, int code,
                                                 const std::string& message) {
  engine::Log::error("广告: play failed for " + placementId + ": " + std::to_string(code) + " " +
                     message);
}

// The rewarded flag only changes the log text. The grant comes from onReward alone, so closing a
// video neither gives a reward nor repeats one.
void 广告::AdCallbackListener::onVideoClosed(const std::string& placementId, bool rewarded,
                                             const engine::AdInfo&) {
  engine::Log::info("广告: closed " + placementId + (rewarded ? " after its reward" : " early"));
}

void 广告::AdCallbackListener::onVideoClicked(const std::string& placementId,
                                              const engine::AdInfo&) {
  engine::Log::info("广告: clicked " + placementId);
}

// The placement is ignored; the kind stored in global::watchAdType decides the reward.
void 广告::AdCallbackListener::onReward(const std::string&, const engine::AdInfo&) {
  onMainThread(&广告::rewardGranted);
}

void 广告::configure(engine::LayoutFields& fields) {
  // Searches the children too, so a key may name a parent object of the label.
  const auto text = [&fields](const char* key, engine::Ref<engine::Text>& member) {
    fields.object(key, [&member](engine::GameObject* found) {
      member = found->getComponentInChildren<engine::Text>();
    });
  };
  text("限制观看次数", 限制观看次数);
  text("限制观看次数2", 限制观看次数2);
  text("万界本源", 万界本源);
  appid = fields.text("appid");
  appkey = fields.text("appkey");
  广告位 = fields.text("广告位");
  广告类型 = fields.integer("广告类型");
}

// Values from the layout win, and each empty one is filled from the provider's settings on its
// own. All three are settled before initialize and before any load uses them.
void 广告::start() {
  const engine::AdSettings& settings = provider().settings();
  if (appid.empty()) {
    appid = settings.appId;
  }
  if (appkey.empty()) {
    appkey = settings.appKey;
  }
  if (广告位.empty()) {
    广告位 = settings.placementId;
  }
  provider().initialize(appid, appkey);
  // Downloads of earlier runs; the save file beside the folder stays.
  const std::string downloads =
      engine::Engine::current().files().persistentDataPath() + "/Download";
  // The existence test keeps a run without the folder from logging an error.
  if (engine::Files::directoryExists(downloads) && !engine::Files::deleteDirectory(downloads)) {
    engine::Log::error("广告: could not delete " + downloads);
  }
}

// Preloads a video, and does nothing while one is ready.
void 广告::aa() {
  if (!provider().hasAdReady(广告位)) {
    LoadVideo(广告位);
  }
}

void 广告::LoadVideo(const std::string& id) {
  // The listener is created and set once, before the first load, so that load's outcome already
  // reaches it. Later loads reuse it.
  if (!listen) {
    listen = std::make_shared<AdCallbackListener>(*this);
    provider().setRewardedVideoListener(listen);
  }
  provider().loadRewardedVideo(id, {});
}

// With no video ready, shows a notice and starts a load, then asks again in case one is available
// at once. If not, nothing plays: onVideoLoaded only logs, so a video that arrives later waits for
// another call.
void 广告::播放广告(const std::string& type) {
  if (!provider().hasAdReady(广告位)) {
    tooltip::Instance().openSuccess(loadingNotice);
    LoadVideo(广告位);
  }
  // Must be set before show, since the reward is chosen from it.
  global::watchAdType = type;
  if (provider().hasAdReady(广告位)) {
    provider().show(广告位);
  }
}

void 广告::refreshDay() {
  // An adTime of 5 gives "限制5次观看"; after a spirit-energy claim the same counters show the bare
  // number instead.
  times1 = globalFunc::adTime();
  writeCounters("限制" + std::to_string(times1) + "次观看");
}

void 广告::writeCounters(const std::string& text) {
  for (const engine::Ref<engine::Text>* counter : {&限制观看次数, &限制观看次数2}) {
    if (engine::Text* label = counter->get()) {
      label->setText(text);
    }
  }
}

void 广告::loadFailed() {
  tooltip::Instance().openError(loadFailedNotice);
}

// The kinds are plain strings and must match what is passed to 播放广告; an unknown kind falls through
// and gives nothing.
void 广告::rewardGranted() {
  const std::string& kind = global::watchAdType;
  tooltip& notices = tooltip::Instance();
  if (kind == "灵气") {
    claimSpiritEnergy();
  } else if (kind == "die") {
    // Comes before dieRefresh, so the record is already marked as revived when the fight page
    // refreshes.
    revive();
    attackControl::Instance().dieRefresh();
    notices.closeCheckFrame();
  } else if (kind == "首页感悟") {
    revive();
    tooltip::show(notices.主页死亡, "主页死亡", false);
    uiControl::Instance().jumpPage("主页");
  } else if (kind == "看广告") {
    tooltip::show(notices.遮挡, "遮挡", false);
    tooltip::show(notices.看广告, "看广告", false);
    // Gives back all three free rolls; the roll itself is left to the page.
    rolePageControl::randomCount = 0;
  } else if (kind == "注册看广告") {
    tooltip::show(notices.遮挡, "遮挡", false);
    tooltip::show(notices.通用提示框, "通用提示框", false);
  }
}

void 广告::revive() {
  PersonData& user = loadJson::Instance().userData;
  // With "1" here, loginControl::enterGame leads to "主页" instead of the 主页死亡 notice. The local
  // record changes at once, without waiting for the reply.
  user.registerFinish = "1";
  apiControl& api = apiControl::Instance();
  api.removeByUser.setBody(user);
  ApiClient::Post<Result>(api.removeByUser);
}

void 广告::claimSpiritEnergy() {
  // Taken from the main page, not from loadJson, and may be null when that page has no record yet.
  PersonData* record = mainControl::Instance().userData;
  if (record == nullptr) {
    engine::Log::error("广告: the main page has no record to claim for");
    return;
  }
  // Set before the body is built, so the claim carries the flag.
  record->adCheck = true;
  apiControl& api = apiControl::Instance();
  api.adRecord.setBody(*record);
  const engine::Ref<广告> self(this);
  // The reply is read whole: a reply without a record grants nothing, so its presence counts.
  // A transport failure has no handler.
  engine::Engine::current().http().post(
      api.adRecord.uri, api.adRecord.bodyText().value_or(""), "application/json",
      [self](const engine::HttpResponse& response) {
        // Transport failures and statuses of 400 and above end here without a change to the
        // totals.
        if (self && !response.transportFailed() && response.status < 400) {
          self->adRecordReply(response.body);
        }
      });
}

void 广告::adRecordReply(const std::string& body) {
  // Parsing without exceptions turns malformed text into a value that is not an object, so it ends
  // in the same branch as a reply without "data".
  const nlohmann::json reply = nlohmann::json::parse(body, nullptr, false);
  const auto found = reply.is_object() ? reply.find("data") : reply.end();
  if (found == reply.end() || !found->is_object()) {
    engine::Log::info("广告: the spirit-energy claim came back without a record");
    return;
  }
  const JsonResult<PersonData> read = RecordJson::fromJson<PersonData>(*found);
  if (!read) {
    engine::Log::error("广告: unreadable spirit-energy record: " + read.error);
    return;
  }
  const PersonData& d = *read.value;
  // Only adTimes is copied into loadJson's record; the energy and adCount go to the main page's
  // record below.
  loadJson::Instance().userData.adTimes = d.adTimes;
  writeCounters(std::to_string(d.adTimes));
  // Held to 32 bits before the last factor, so the largest record cannot overflow 64.
  const int grant =
      clampToInt(std::int64_t{clampToInt(std::int64_t{d.absorbExp} * d.randomMin)} * 12);
  tooltip& notices = tooltip::Instance();
  // The notice states the computed grant: absorbExp 10 with randomMin 5 gives 50, times 12 is 600.
  // If the first product is held at 2147483647, the second is held there too.
  if (engine::Text* reward = notices.reward.get()) {
    reward->setText("获得" + std::to_string(d.randomMin) +
                    "分钟灵气。约为:" + std::to_string(grant) + "灵气");
  }
  // Fetched again because the reply arrives later, when the main page's record may have changed.
  if (PersonData* record = mainControl::Instance().userData) {
    // The grant is added to the current amount, not taken from the reply's hasExp. Widening to 64
    // bits first lets a sum beyond the int range be clamped instead of overflowing.
    record->hasExp = clampToInt(std::int64_t{record->hasExp} + grant);
    record->adCount = d.adCount;
  }
  if (engine::Text* count = 万界本源.get()) {
    count->setText(std::to_string(d.adCount));
  }
  // Opened last, when the reward text and totals are already up to date.
  tooltip::show(notices.加灵气广告, "加灵气广告");
}
