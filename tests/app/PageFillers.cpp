#include "PageFillers.h"

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <string_view>
#include <tuple>

#include <gtest/gtest.h>

#include "ads/广告.h"
#include "adventure/attackControl.h"
#include "adventure/inventroyControl.h"
#include "adventure/mapControl.h"
#include "api/InfoResult.h"
#include "api/ResultItemData.h"
#include "api/ResultUserData.h"
#include "core/RecordJson.h"
#include "cultivation/mainControl.h"
#include "cultivation/offControl.h"
#include "cultivation/rankControl.h"
#include "cultivation/roleCheck.h"
#include "data/loadJson.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/Scene.h"
#include "platform/widgets/Text.h"
#include "realtime/PersonInfo.h"
#include "realtime/PlayerControl.h"
#include "support/CannedHttp.h"
#include "support/Eventually.h"
#include "ui/tooltip.h"
#include "ui/uiControl.h"

namespace {

constexpr int kMost = std::numeric_limits<int>::max();
// Twelve characters, each as wide as a character gets.
const std::string kLongestNickname = "鸿蒙紫霄太乙玄天无极道尊";
// The rows of a full ranking and of a crowded main city.
constexpr int kRankingRows = 100;
constexpr int kOnlinePlayers = 60;
constexpr std::size_t kBagItems = 40;
constexpr std::size_t kOwnRow = 4;

// A name of Chinese characters (three bytes each) turned left by some of them: as long, another.
std::string turned(const std::string& name, std::size_t by) {
  return name.substr(3 * by) + name.substr(0, 3 * by);
}

std::size_t characters(std::string_view text) {
  return static_cast<std::size_t>(
      std::count_if(text.begin(), text.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

// The entry of list whose name, read by name(entry), has the most characters.
template <class Entry, class Name>
const Entry& longest(const std::vector<Entry>& list, Name name) {
  return *std::max_element(list.begin(), list.end(), [&](const Entry& a, const Entry& b) {
    return characters(name(a)) < characters(name(b));
  });
}

const PersonData& longestLevel() {
  return longest(loadJson::Instance().personDataList,
                 [](const PersonData& row) { return row.levelName; });
}
const mapData& longestMap() {
  return longest(loadJson::Instance().maps, [](const mapData& map) { return map.name; });
}

// 2147483647 in every integer field of a record.
template <class Record>
void fillNumbers(Record& record) {
  std::apply(
      [&record](const auto&... field) {
        (
            [&record](const auto& f) {
              if constexpr (std::is_same_v<std::remove_cvref_t<decltype(record.*(f.member))>,
                                           int>) {
                record.*(f.member) = kMost;
              }
            }(field),
            ...);
      },
      Record::fields());
}

// The character at its longest, on the level with the longest name.
void longestCharacter() {
  PersonData& character = loadJson::Instance().userData;
  character.nickName = kLongestNickname;
  character.level = longestLevel().level;
  character.levelName = longestLevel().levelName;
  character.hasExp = kMost;
  character.absorbExp = kMost;
  character.adCount = kMost;
  character.adTimes = kMost;
  character.hp = kMost;
  for (PersonData& row : loadJson::Instance().personDataList) {
    row.exp = kMost;
  }
}

// The object at path, and its first Controller; a layout without them fails the case (the
// test catches what is thrown and names it).
engine::GameObject& page(engine::Engine& game, std::string_view path) {
  engine::GameObject* found = game.scene().find(path);
  if (found == nullptr) {
    throw std::runtime_error("no object at " + std::string(path));
  }
  return *found;
}
template <class Controller>
Controller& controller(engine::Engine& game, std::string_view path) {
  auto* found = page(game, path).getComponentInChildren<Controller>();
  if (found == nullptr) {
    throw std::runtime_error("no controller of the page at " + std::string(path));
  }
  return *found;
}

template <class Found>
Found& present(Found* found, const std::string& what) {
  if (found == nullptr) {
    throw std::runtime_error("no " + what);
  }
  return *found;
}

// Opens a page as the game does, after the started game's first frame.
void open(engine::Engine& game, const std::string& name) {
  game.step(game.clock().fixedDeltaTime());
  uiControl::Instance().jumpPage(name);
}

// Runs frames until done holds (at most a few seconds); what did not come is a failure.
void runUntil(engine::Engine& game, const std::string& what, const std::function<bool()>& done) {
  if (!eventually(done, [&game] { game.step(game.clock().fixedDeltaTime()); })) {
    ADD_FAILURE() << what << " did not come";
  }
}

void mainPage(engine::Engine& game, CannedHttp&) {
  longestCharacter();
  // Nothing stored at the first start, so that the page absorbs instead of showing the
  // offline earnings; then the most there can be.
  loadJson::Instance().userData.hasExp = 0;
  open(game, "主页");
  auto& home = controller<mainControl>(game, "Canvas/主页");
  home.createPerson(std::vector<PersonInfo>(kOnlinePlayers, {kLongestNickname, "主城"}));
  game.step(game.clock().fixedDeltaTime());
  loadJson::Instance().userData.hasExp = kMost;
  home.updateUI();
}

// The spirit-energy reward of an advertisement over the main page: the most minutes, energy and
// counts the server's record can carry.
void adReward(engine::Engine& game, CannedHttp& server) {
  mainPage(game, server);
  PersonData granted = loadJson::Instance().userData;
  fillNumbers(granted);
  广告::Instance().adRecordReply(
      nlohmann::json{{"code", 200}, {"data", RecordJson::toJson(granted)}}.dump());
}

// The offline panel over the main page, with the most energy and the longest absence a reply
// can carry (the server's words for 2147483647 seconds), and the advertisement counters at
// their largest.
void offlineEarnings(engine::Engine& game, CannedHttp& server) {
  longestCharacter();
  PersonData earned;
  earned.getExp = kMost;
  earned.hangUpTime = "596523小时14分钟";
  server.answer("/system/user/offUpLine", RecordJson::toText(ResultUserData{200, "", earned}));
  // The panel's reward refresh fills the advertisement counters.
  InfoResult info{200, "", loadJson::Instance().userData};
  server.answer("/getGameInfo", RecordJson::toText(info));
  open(game, "主页");
  const engine::Text& shown =
      present(controller<offControl>(game, "Canvas/主页/off").text.get(), "offline text");
  const engine::Text& counter =
      present(page(game, "Canvas/ad/万界本源").getComponent<engine::Text>(), "万界本源 counter");
  runUntil(game, "the offline earnings and the counters", [&shown, &counter] {
    const std::string most = std::to_string(kMost);
    return shown.text().find(most) != std::string::npos &&
           counter.text().find(most) != std::string::npos;
  });
}

// The spirit realm with the own figure at a corner of the field and others beside it.
void realm(engine::Engine& game, CannedHttp&) {
  longestCharacter();
  open(game, "灵界");
  auto& field = controller<PlayerControl>(game, "Canvas/灵界");
  present(field.figureOf(kLongestNickname), "own figure").setPosition({-6.99f, -6.99f, 0});
  for (std::size_t k = 1; k <= 3; ++k) {
    const std::string other = turned(kLongestNickname, k);
    field.AddOther(other);
    field.updatePlayerPosition(other, -6.99f + 2.0f * static_cast<float>(k), -6.99f);
  }
  game.step(game.clock().fixedDeltaTime());
}

// The inner view as the server's record opens it: every number at its largest, points to spend.
void innerView(engine::Engine& game, CannedHttp& server) {
  longestCharacter();
  PersonData record = loadJson::Instance().userData;
  fillNumbers(record);
  record.level = longestLevel().level;
  server.answer("/getGameInfo", RecordJson::toText(InfoResult{200, "", record}));
  open(game, "内视");
  auto& sheet = controller<roleCheck>(game, "Canvas/内视");
  runUntil(game, "the inner view's record",
           [&sheet] { return sheet.nickName && sheet.nickName->text() == kLongestNickname; });
}

// A full ranking of the longest entries, put in by the page's own reply handling.
void ranking(engine::Engine& game, const std::string& type) {
  longestCharacter();
  open(game, "排行");
  auto& ranks = controller<rankControl>(game, "Canvas/排行");
  if (type == "seed") {
    ranks.searchSeed();
  }
  // The player's own row among others of names as long, on an ordinary row.
  std::vector<PersonData> rows(kRankingRows, loadJson::Instance().userData);
  for (std::size_t k = 0; k < rows.size(); ++k) {
    rows[k].nickName = k == kOwnRow ? kLongestNickname : turned(kLongestNickname, 1 + k % 11);
  }
  ranks.ranksearchLogic(rows, type);
  tooltip::Instance().loading(false);
}

void mapSelection(engine::Engine& game, CannedHttp&) {
  longestCharacter();
  open(game, "地图");
  controller<mapControl>(game, "Canvas/地图").initialMap();
}

// Loot from the deepest floor of the longest-named map, its name carrying map and floor, with
// 2147483647 in every number; the first few of them equipped.
std::vector<itemData> fullBag(int equipped) {
  const mapData& map = longestMap();
  itemData loot =
      longest(loadJson::Instance().items, [](const itemData& item) { return item.name; });
  fillNumbers(loot);
  loot.name = map.name + "第" + std::to_string(map.mapID * 20 + 1) + "层\n" + loot.name;
  loot.type = "武器";
  std::vector<itemData> items(kBagItems, loot);
  for (std::size_t k = 0; k < items.size(); ++k) {
    items[k].id = static_cast<int>(k) + 1;
    items[k].equip = static_cast<int>(k) < equipped ? "1" : "0";
  }
  return items;
}

// The server's answer to the item query of the bag and the battle page.
void answerItems(CannedHttp& server, std::vector<itemData> items) {
  server.answer("/system/my/searchItemById",
                RecordJson::toText(ResultItemData{200, "", std::move(items)}));
}

void battle(engine::Engine& game, CannedHttp& server) {
  longestCharacter();
  loadJson& data = loadJson::Instance();
  data.baseData.md = longestMap();
  mapData deepest;
  deepest.mapID = data.baseData.md.mapID;
  deepest.level = data.baseData.md.mapID * 20;
  data.baseData.mapLevelList = {deepest};
  MonsterData monster = longest(data.monsters, [](const MonsterData& m) { return m.Name; });
  monster.Hp = kMost;
  data.singleMapMonster = {monster};
  answerItems(server, {});
  open(game, "历练");
  auto& fight = controller<attackControl>(game, "Canvas/历练");
  runUntil(game, "the battle", [&fight] { return fight.startFlag; });
}

// The battle once both sides have struck: the log's lines in the game's own colours.
void battleLog(engine::Engine& game, CannedHttp& server) {
  battle(game, server);
  const engine::Text& log =
      present(page(game, "Canvas/历练/日志/Battle").getComponent<engine::Text>(), "battle log");
  runUntil(game, "the battle's rounds", [&log] {
    return log.text().find("<color=green>你</color>攻击了") != std::string::npos &&
           log.text().find("攻击了<color=green>你</color>") != std::string::npos;
  });
}

void bag(engine::Engine& game, CannedHttp& server) {
  longestCharacter();
  loadJson::Instance().baseData.price = kMost;
  auto& inventory = controller<inventroyControl>(game, "Canvas/背包");
  // Every slot filled.
  answerItems(
      server,
      fullBag(static_cast<int>(present(inventory.equipPanel, "equipment panel").childCount())));
  open(game, "背包");
  runUntil(game, "the bag's items",
           [&inventory] { return inventory.itemDatas.size() == kBagItems; });
  inventory.aa(inventory.itemDatas.front());
}

// A notice raised over the page the game starts on.
PageFiller notice(std::string name, std::function<void(tooltip&)> raise) {
  return {std::move(name), [raise = std::move(raise)](engine::Engine& game, CannedHttp&) {
            game.step(game.clock().fixedDeltaTime());
            raise(tooltip::Instance());
          }};
}

std::string longestMonster() {
  return longest(loadJson::Instance().monsters, [](const MonsterData& m) { return m.Name; }).Name;
}

}  // namespace

const std::vector<PageFiller>& pageFillers() {
  static const std::vector<PageFiller> fillers{
      {"main page", mainPage},
      {"offline earnings", offlineEarnings},
      {"advertisement reward", adReward},
      {"inner view", innerView},
      {"rankings by level", [](engine::Engine& game, CannedHttp&) { ranking(game, "rank"); }},
      {"rankings by 万界本源", [](engine::Engine& game, CannedHttp&) { ranking(game, "seed"); }},
      {"map selection", mapSelection},
      {"battle", battle},
      {"battle log", battleLog},
      {"bag", bag},
      {"spirit realm", realm},
      notice("error banner", [](tooltip& t) { t.openError(广告::loadFailedNotice); }),
      notice("success banner",
             [](tooltip& t) {
               t.openSuccess("凝神静气,上观天地，内视五脏六腑，你成功进入人体小世界");
             }),
      notice("farewell banner",
             [](tooltip& t) { t.openMyCorlor("恭迎" + kLongestNickname + "道友离开主城"); }),
      notice("prompt",
             [](tooltip& t) {
               t.通用提示框全局(
                   "为防止无成本注册多个小号，特做如下防护，注册新号需感悟天道，修仙世界"
                   "人太多，撑不住一人多号，一人便是一个宗门。",
                   "感悟天道");
             }),
      notice("help bubble",
             [](tooltip& t) { t.全局问号("需要一千个万界本源才能创建宗门，您的本源尚且不足"); }),
      notice("death dialog",
             [](tooltip& t) {
               t.openCheckFrame(" 一声惨叫响彻天际，你被<color=red>" + longestMonster() +
                                "</color>无情撕裂肉身，连元婴都无法逃脱，直接抹杀.");
             }),
  };
  return fillers;
}
