/*
 * Runs the main page: it gathers spirit energy over time, spends it on level rises and lists the
 * players online. fixedUpdate drives the page, first absorb while startFlag is set, then the
 * online rows when trigger is set. Energy and level change at once in loadJson's shared record,
 * are uploaded, and are then overwritten by a reply with code 200. World events arrive on the
 * receive thread and pass through Loom, so personSockeList and trigger are touched on the main
 * thread alone.
 */
#include "cultivation/mainControl.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <string_view>

#include "ads/广告.h"
#include "api/ApiClient.h"
#include "api/ApiRequest.h"
#include "api/ResultUserData.h"
#include "core/Delegate.h"
#include "core/EventDispatcher.h"
#include "core/Loom.h"
#include "core/global.h"
#include "data/levelRow.h"
#include "data/loadJson.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/LayoutFields.h"
#include "platform/Log.h"
#include "platform/Preferences.h"
#include "platform/Scene.h"
#include "platform/WallClock.h"
#include "platform/widgets/GridLayoutGroup.h"
#include "platform/widgets/Slider.h"
#include "platform/widgets/Text.h"
#include "protocol/mapEnum.h"
#include "realtime/NettyService.h"
#include "realtime/WorldEvent.h"
#include "rules/clampToInt.h"
#include "ui/showWithCopy.h"
#include "ui/tooltip.h"
#include "ui/uiControl.h"

namespace {

constexpr std::string_view kBarHolder = "Canvas/主页/中/中上";
constexpr std::string_view kBarPath = "A/B";

// A null table reads like a level without a row. The leading :: is needed because this overload
// hides the shared function of the same name.
const PersonData* levelRow(const std::vector<PersonData>* table, int level) {
  return table != nullptr ? ::levelRow(*table, level) : nullptr;
}

ApiRequest sumExp(const updateExp& body) {
  ApiRequest request(global::url + "/system/user/sumExp");
  request.setBody(body);
  return request;
}

}  // namespace

void mainControl::configure(engine::LayoutFields& fields) {
  // The inner lambda binds to the member itself, so the callback does not depend on this local
  // still existing when it runs.
  const auto text = [&fields](const char* key, engine::Ref<engine::Text>& widget) {
    fields.object(key, [&widget](engine::GameObject* found) {
      widget = found->getComponent<engine::Text>();
    });
  };
  text("roleName", roleName);
  text("rolelv", rolelv);
  text("absorbExp", absorbExp);
  text("hasExp", hasExp);
  text("consumeExp", consumeExp);
  fields.object("off", [this](engine::GameObject* found) { off = found; });
  fields.object("contentPanel", [this](engine::GameObject* found) { contentPanel = found; });
  fields.object("lobbyUser", [this](engine::GameObject* found) { lobbyUser = found; });
  ip = fields.text("ip", ip);
  port = fields.integer("port", port);
  const float tick = fields.number("stopTime", stopTime);
  // absorb divides by stopTime, so a value of 0 or less, or NaN, is reported and the earlier
  // setting stays.
  if (tick > 0) {
    stopTime = tick;
  } else {
    fields.fail("stopTime: a tick must last more than 0 seconds");
  }
}

void mainControl::awake() {
  engine::GameObject* holder = engine::Engine::current().scene().find(kBarHolder);
  engine::GameObject* bar = holder != nullptr ? holder->find(kBarPath) : nullptr;
  pb = bar != nullptr ? bar->getComponent<engine::Slider>() : nullptr;
  if (!pb) {
    engine::Log::error("mainControl: no slider at " + std::string(kBarHolder) + "/" +
                       std::string(kBarPath));
  }
}

void mainControl::onEnable() {
  // The page is active now, so the accessor finds and registers this controller.
  Instance();
  loadJson& data = loadJson::Instance();
  // enterLobby below reads the nickname through this pointer, so it is set first.
  userData = &data.userData;
  // Listening before the announcement goes out: the world answers it with the online list on
  // the receive thread, which may come before this frame is over.
  EventDispatcher& bus = EventDispatcher::GameWorldEventDispatcher;
  bus.Regist(WorldEvent::presenceList,
             Act<std::vector<PersonInfo>>(this, &mainControl::createPerson));
  bus.Regist(WorldEvent::left, Act<std::string>(this, &mainControl::loginOut));
  enterLobby();
  personDataList = &data.personDataList;
  updateUI();
  loadJson::OnloadDataComplete.subscribe({this, &mainControl::updateUI});
  // The day's allowance of ads, checked afresh whenever the page opens.
  广告::Instance().refreshDay();
}

void mainControl::onDisable() {
  // The delegates must name the same object and methods as in onEnable; a listener added there
  // needs its removal here.
  loadJson::OnloadDataComplete.unsubscribe({this, &mainControl::updateUI});
  EventDispatcher& bus = EventDispatcher::GameWorldEventDispatcher;
  bus.UnRegist(WorldEvent::presenceList,
               Act<std::vector<PersonInfo>>(this, &mainControl::createPerson));
  bus.UnRegist(WorldEvent::left, Act<std::string>(this, &mainControl::loginOut));
}

void mainControl::enterLobby() {
  NettyService& service = NettyService::Instance();
  // An existing socket is reused. Otherwise an empty ip or a port of 0 falls back to the service's
  // own setting, each separately.
  if (!service.mSocket) {
    service.connect(ip.empty() ? service.ip : ip, port == 0 ? service.port : port);
  }
  // The world is set before the entering message goes out, so that what it brings back is
  // read as the main city's.
  loadJson::Instance().setCurrentWorld(mapName(mapEnum::主城));
  service.jumpPage(mapEnum::主城, userData->nickName);
}

void mainControl::createPerson(const std::vector<PersonInfo>& list) {
  // The list is copied into the std::any, so the caller's may go away before the action runs. The
  // Ref lets the action do nothing if the page is destroyed by then, and any_cast must name
  // exactly the type queued.
  Loom::QueueOnMainThread(
      [page = engine::Ref<mainControl>(this)](const std::any& received) {
        if (mainControl* shown = page.get()) {
          shown->personSockeList = std::any_cast<const std::vector<PersonInfo>&>(received);
          shown->trigger = true;
        }
      },
      list);
}

void mainControl::loginOut(const std::string& name) {
  Loom::QueueOnMainThread(
      [page = engine::Ref<mainControl>(this)](const std::any& received) {
        if (mainControl* shown = page.get()) {
          shown->trigger = true;
          // Loom keeps immediate actions in queue order, so a leave that follows a list is applied
          // to that list. Every entry with the name goes; an unknown name removes nothing.
          std::erase_if(shown->personSockeList,
                        [&gone = std::any_cast<const std::string&>(received)](
                            const PersonInfo& person) { return person.nickName == gone; });
        }
      },
      name);
}

void mainControl::trigerOnlineNumber() {
  if (!trigger || contentPanel == nullptr || lobbyUser == nullptr) {
    return;
  }
  const std::size_t n = personSockeList.size();
  // Rows are pooled: the list grows to the largest count drawn and is not shrunk here. With 5 rows
  // and 3 players, rows 3 and 4 are only hidden.
  while (personList.size() < n) {
    personList.push_back(&engine::instantiate(*lobbyUser, *contentPanel));
  }
  for (std::size_t i = 0; i < personList.size(); ++i) {
    engine::GameObject* row = personList[i];
    row->setActive(i < n);
    if (i >= n) {
      continue;
    }
    const auto setLine = [row](std::size_t child, const std::string& line) {
      engine::GameObject* holder = row->child(child);
      auto* widget = holder != nullptr ? holder->getComponent<engine::Text>() : nullptr;
      if (widget != nullptr) {
        widget->setText(line);
      }
    };
    // Named after the player shown, so that scripts and tests can find the row by path.
    row->setName(personSockeList[i].nickName);
    setLine(0, "称号");
    setLine(1, personSockeList[i].nickName);
  }
  if (auto* grid = contentPanel->getComponent<engine::GridLayoutGroup>()) {
    // Sized for three columns: a page 720 wide with a spacing of 10 gives cells of 720 / 3 - 10 -
    // 10 = 220.
    grid->cellSize = {gameObject()->size().x / 3 - grid->spacing.x - 10, 50};
  }
  trigger = false;
}

void mainControl::start() {
  loadJson::Instance().UpdateOpenRed("内视", userData->allowPoint >= 1);
  // With stored energy the offline panel opens and startFlag is left alone; with none, absorbing
  // starts at once.
  if (userData->hasExp != 0) {
    showOffline(true);
  } else {
    startFlag = true;
  }
}

void mainControl::fixedUpdate() {
  if (startFlag) {
    absorb();
  }
  trigerOnlineNumber();
}

void mainControl::absorb() {
  absorbTime += engine::Engine::current().clock().fixedDeltaTime();
  calcTime = absorbTime / stopTime;
  if (calcTime > 1) {
    // The overshoot is dropped, so the next tick starts from 0. calcTime keeps its value just
    // above 1, so the bar is set full in this step and restarts in the next.
    absorbTime = 0;
    // Added in 64 bits, since the sum of two large ints could overflow before clampToInt acts.
    userData->hasExp = clampToInt(std::int64_t{userData->hasExp} + userData->absorbExp);
    show(hasExp, "hasExp", "拥有灵气: ", userData->hasExp);
    upExp.userId = userData->userId;
    upExp.hasExp = userData->hasExp;
    // This upload carries -1 and no level name, where consume sends the level reached.
    upExp.level = -1;
    upExp.levelName.clear();
    // The reply may come after the page is destroyed; the Ref then gives null. A code other than
    // 200 still leads to 登入, page or no page.
    engine::Ref<mainControl> self = this;
    ApiClient::Post<ResultUserData>(sumExp(upExp)).Then([self](const ResultUserData& reply) {
      if (reply.code != 200) {
        uiControl::Instance().jumpPage("登入");
      } else if (mainControl* page = self.get()) {
        page->userData->hasExp = reply.data.hasExp;
      }
    });
  }
  if (engine::Slider* bar = pb.get()) {
    bar->setValue(calcTime);
  }
}

void mainControl::updateUI() {
  userData = &loadJson::Instance().userData;
  personData = levelRow(personDataList, userData->level);
  // Without a row for this level the old texts stay, and consume does nothing while personData is
  // null.
  if (personData == nullptr) {
    return;
  }
  showWithCopy(roleName, shownLines, "roleName", userData->nickName);
  showWithCopy(rolelv, shownLines, "rolelv", personData->levelName);
  show(absorbExp, "absorbExp", "吸纳灵气: ", userData->absorbExp);
  show(hasExp, "hasExp", "拥有灵气: ", userData->hasExp);
  show(consumeExp, "consumeExp", "渡劫消耗: ", personData->exp);
}

void mainControl::show(const engine::Ref<engine::Text>& widget, std::string_view name,
                       const std::string& label, int number) {
  shownNumbers[std::string(name)] = number;
  showWithCopy(widget, shownLines, name, label + std::to_string(number));
}

void mainControl::consume() {
  if (personData == nullptr) {
    return;
  }
  const int cost = personData->exp;
  if (userData->hasExp < cost) {
    return;
  }
  // At the peak there is no row to rise to: nothing may change without its upload.
  const PersonData* next = levelRow(personDataList, userData->level + 1);
  if (next == nullptr) {
    tooltip::Instance().openError("道友已至此界巅峰，前路未开");
    return;
  }
  // The checks are done by now, so energy and level change together or not at all. With 130 stored
  // and a cost of 100, 30 remain and the level rises by one.
  userData->hasExp -= cost;
  userData->level += 1;
  // Filled after the change, so the server gets the remaining energy and the new level.
  upExpForConsume.userId = userData->userId;
  upExpForConsume.hasExp = userData->hasExp;
  upExpForConsume.level = userData->level;
  upExpForConsume.levelName = next->levelName;
  personData = next;
  engine::Ref<mainControl> self = this;
  ApiClient::Post<ResultUserData>(sumExp(upExpForConsume))
      .Then([self](const ResultUserData& reply) {
        if (reply.code != 200) {
          tooltip::Instance().openError("系统升级或则是网络不行");
        } else if (mainControl* page = self.get()) {
          page->userData->hasExp = reply.data.hasExp;
          page->userData->level = reply.data.level;
        }
      });
  updateUI();
  loadJson::Instance().UpdateOpenRed("内视", true);
}

void mainControl::addPage(const std::string& page) {
  uiControl::Instance().addPage(page);
}

void mainControl::jumpPage(const std::string& page) {
  uiControl::Instance().jumpPage(page);
}

void mainControl::onApplicationPause(bool paused) {
  engine::Engine& engine = engine::Engine::current();
  // Absorbing stops on both pause and resume; only a short absence turns it on again below.
  startFlag = false;
  const long long now = engine.wallClock().unixSeconds();
  if (paused) {
    // Kept as decimal text: a float would round to multiples of 128 seconds.
    engine.preferences().setString(offTimeKey, std::to_string(now));
    showOffline(false);
    return;
  }
  if (now - storedOffTime() > offlineAfter) {
    showOffline(true);
  } else {
    startFlag = true;
  }
}

long long mainControl::storedOffTime() const {
  const engine::Preferences& preferences = engine::Engine::current().preferences();
  const std::string text = preferences.getString(offTimeKey);
  long long seconds = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
  // The whole text must be one integer: "1.7e9" stops at the point and falls through to the float
  // reading of the same key.
  if (!text.empty() && error == std::errc() && end == text.data() + text.size()) {
    return seconds;
  }
  return static_cast<long long>(std::floor(preferences.getFloat(offTimeKey)));
}

void mainControl::showOffline(bool shown) {
  // Only the panel changes here; the callers decide about startFlag.
  if (off != nullptr) {
    off->setActive(shown);
  }
}
