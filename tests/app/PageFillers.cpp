#include "PageFillers.h"

#include <algorithm>
#include <limits>
#include <string_view>
#include <tuple>

#include "ads/广告.h"
#include "adventure/attackControl.h"
#include "adventure/inventroyControl.h"
#include "adventure/mapControl.h"
#include "api/ResultItemData.h"
#include "core/RecordJson.h"
#include "cultivation/mainControl.h"
#include "cultivation/rankControl.h"
#include "cultivation/roleCheck.h"
#include "data/loadJson.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/Scene.h"
#include "platform/widgets/Text.h"
#include "realtime/PersonInfo.h"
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

engine::GameObject& page(engine::Engine& game, std::string_view path) {
  return *game.scene().find(path);
}
template <class Controller>
Controller& controller(engine::Engine& game, std::string_view path) {
  return *page(game, path).getComponentInChildren<Controller>();
}

// Opens a page as the game does; the query it sends is never answered.
void open(engine::Engine& game, const std::string& name) {
  game.step(game.clock().fixedDeltaTime());
  uiControl::Instance().jumpPage(name);
}

void mainPage(engine::Engine& game, CannedHttp&) {
  longestCharacter();
  open(game, "主页");
  auto& home = controller<mainControl>(game, "Canvas/主页");
  std::vector<PersonInfo> online(kOnlinePlayers);
  for (PersonInfo& player : online) {
    player.nickName = kLongestNickname;
  }
  home.createPerson(online);
  home.trigerOnlineNumber();
  // The reward refresh's line, with the largest count a reply can carry.
  page(game, "Canvas/ad/万界本源")
      .getComponent<engine::Text>()
      ->setText("万界本源:\t" + std::to_string(kMost));
}

void innerView(engine::Engine& game, CannedHttp&) {
  longestCharacter();
  open(game, "内视");
  auto& sheet = controller<roleCheck>(game, "Canvas/内视");
  PersonData record = loadJson::Instance().userData;
  fillNumbers(record);
  record.level = longestLevel().level;
  sheet.userData = record;
  sheet.normalUserData = record;
  sheet.updateText();
}

// A full ranking of the longest entries, put in by the page's own reply handling.
void ranking(engine::Engine& game, const std::string& type) {
  longestCharacter();
  open(game, "排行");
  auto& ranks = controller<rankControl>(game, "Canvas/排行");
  if (type == "seed") {
    ranks.searchSeed();
  }
  PersonData entry = loadJson::Instance().userData;
  std::vector<PersonData> rows(kRankingRows, entry);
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

// Runs frames until done holds (at most a few seconds).
void runUntil(engine::Engine& game, const std::function<bool()>& done) {
  eventually(done, [&game] { game.step(game.clock().fixedDeltaTime()); });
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
  runUntil(game, [&fight] { return fight.startFlag; });
}

void bag(engine::Engine& game, CannedHttp& server) {
  longestCharacter();
  loadJson::Instance().baseData.price = kMost;
  auto& inventory = controller<inventroyControl>(game, "Canvas/背包");
  // Every slot filled.
  answerItems(server, fullBag(static_cast<int>(inventory.equipPanel->childCount())));
  open(game, "背包");
  runUntil(game, [&inventory] { return inventory.itemDatas.size() == kBagItems; });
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
      {"inner view", innerView},
      {"rankings by level", [](engine::Engine& game, CannedHttp&) { ranking(game, "rank"); }},
      {"rankings by 万界本源", [](engine::Engine& game, CannedHttp&) { ranking(game, "seed"); }},
      {"map selection", mapSelection},
      {"battle", battle},
      {"bag", bag},
      notice("error banner", [](tooltip& t) { t.openError(广告::loadFailedNotice); }),
      notice("success banner",
             [](tooltip& t) {
               t.openSuccess("凝神静气,上观天地，内视五脏六腑，你成功进入人体小世界");
             }),
      notice("farewell banner",
             [](tooltip& t) { t.openMyCorlor("恭迎" + kLongestNickname + "道友离开主城"); }),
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
