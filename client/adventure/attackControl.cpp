/*
 * Runs the battle page frame by frame. Opening the page queries the character's items, sums the
 * equipped ones into equipItem and lets loadInfo build the fighter, the monsters and their cards.
 * From then on update steps both sides' attack timers and hands the result to checkFinish, which
 * leads to fallen or victory. Those two share checkwin, time and three: checkwin lets an outcome
 * be handled once, while the other two count the ticks until the next battle is rolled in place.
 * The log trims itself and sizes its own content as lines arrive.
 */
#include "adventure/attackControl.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string_view>

#include "adventure/battleDraw.h"
#include "adventure/lootNotice.h"
#include "adventure/lootRoll.h"
#include "api/ApiClient.h"
#include "api/Result.h"
#include "api/ResultItemData.h"
#include "api/apiControl.h"
#include "data/MonsterData.h"
#include "data/loadJson.h"
#include "data/mapData.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/LayoutFields.h"
#include "platform/Log.h"
#include "platform/WallClock.h"
#include "platform/widgets/ScrollRect.h"
#include "platform/widgets/Slider.h"
#include "platform/widgets/Text.h"
#include "platform/widgets/Toggle.h"
#include "rules/MapFloors.h"
#include "ui/tooltip.h"
#include "ui/uiControl.h"

namespace {

// Seconds between two rest or pause ticks; the fourth tick ends the rest or the pause.
constexpr float kTickSeconds = 2;
// A tick needs slightly more than two seconds, so four of them make a rest or a pause of about
// eight seconds.
constexpr int kLastTick = 4;
// A fall escapes when the draw from 0.0 to 1.1 exceeds this.
constexpr double kEscapeAbove = 0.8;
// Compared with the seconds between a monster's attacks, so smaller is faster: 1.2 shows the mark,
// 1.5 does not.
constexpr float kFastAttacker = 1.5f;

// Does nothing when the reference is empty, so a battle can run without the widget, for instance
// when newCard returned no card.
void write(const engine::Ref<engine::Text>& widget, std::string text) {
  if (engine::Text* shown = widget.get()) {
    shown->setText(std::move(text));
  }
}

void setBar(const engine::Ref<engine::Slider>& bar, float value) {
  if (engine::Slider* slider = bar.get()) {
    slider->setValue(value);
  }
}

// Health is integral in practice and prints without decimals.
std::string number(float value) {
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

// Current before full, as in "87/120".
std::string health(float current, float full) {
  return number(current) + "/" + number(full);
}

// The device's time of day on a 12-hour clock, without a marker: "hh:mm:ss".
std::string clockLine() {
  const engine::WallClock::LocalTime now = engine::Engine::current().wallClock().localNow();
  // Hours 0 and 12 both give 12, while 13 gives 1, printed as "01".
  const int hour = now.hour % 12 == 0 ? 12 : now.hour % 12;
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d", hour, now.minute, now.second);
  return buffer;
}

// The equipment bonus's luck as the drop roll counts it: a hundredth, halves to even.
int luckBonus(int lucky) {
  // A luck of 120 adds 1 to the drop rate, 180 adds 2, and 40 adds nothing.
  return static_cast<int>(std::nearbyint(static_cast<float>(lucky) * 0.01f));
}

// Must zero every field that addBonus sums. A stat added there but not here would carry over and
// grow each time the page is opened.
void clearBonus(itemData& sum) {
  sum.ac = 0;
  sum.mac = 0;
  sum.dc1 = 0;
  sum.dc2 = 0;
  sum.mc1 = 0;
  sum.mc2 = 0;
  sum.lucky = 0;
  sum.hp = 0;
}

void addBonus(itemData& sum, const itemData& item) {
  sum.ac += item.ac;
  sum.mac += item.mac;
  sum.dc1 += item.dc1;
  sum.dc2 += item.dc2;
  sum.mc1 += item.mc1;
  sum.mc2 += item.mc2;
  sum.lucky += item.lucky;
  sum.hp += item.hp;
}

// Roughly how many rows lines of the log need at its width: a CJK character is about as wide
// as the font size, other characters half as wide.
int logRows(std::string_view lines, float width, int fontSize) {
  // The width is raised to at least one full-size character, which keeps the division below from
  // dividing by zero when the content has no width yet.
  const float perRow = std::max(width, static_cast<float>(fontSize));
  int rows = 0;
  std::size_t begin = 0;
  while (begin < lines.size()) {
    std::size_t stop = lines.find('\n', begin);
    if (stop == std::string_view::npos) {
      stop = lines.size();
    }
    float lineWidth = 0;
    // Walks UTF-8 bytes: below 0x80 is a half-width character, 0xC0 and above starts a multi-byte
    // one and counts full, and the bytes between only continue a character and add nothing. At
    // size 20, three CJK characters and two letters take 3 * 20 + 2 * 10 = 80, which is one row at
    // width 100 and two at width 60.
    for (char c : engine::Text::plainText(lines.substr(begin, stop - begin))) {
      const auto byte = static_cast<unsigned char>(c);
      if (byte < 0x80) {
        lineWidth += static_cast<float>(fontSize) * 0.5f;
      } else if (byte >= 0xC0) {
        lineWidth += static_cast<float>(fontSize);
      }
    }
    // An empty line still takes a row. A final newline adds none, because the loop ends once begin
    // reaches the end of the text.
    rows += std::max(1, static_cast<int>(std::ceil(lineWidth / perRow)));
    begin = stop + 1;
  }
  return rows;
}

}  // namespace

void attackControl::configure(engine::LayoutFields& fields) {
  onPage = true;
  // The lambda holds a reference to the member itself, so the found object lands in the
  // controller's field and not in a copy.
  const auto object = [&fields](const char* key, engine::GameObject*& member) {
    fields.object(key, [&member](engine::GameObject* found) { member = found; });
  };
  object("map", map);
  object("playerPrefb", playerPrefb);
  object("playerPanel", playerPanel);
  object("enemyPanel", enemyPanel);
  fields.object("Battle", [this](engine::GameObject* found) {
    Battle = found->getComponent<engine::Text>();
  });
  fields.object("scrollrect", [this](engine::GameObject* found) {
    scrollrect = found->getComponent<engine::ScrollRect>();
  });
  fields.object("mapLevel", [this](engine::GameObject* found) {
    mapLevel = found->getComponentInChildren<engine::Text>();
  });
  fields.object("lootNotice", [this](engine::GameObject* found) {
    lootNote = found->getComponent<lootNotice>();
  });
}

void attackControl::start() {
  if (!onPage) {
    return;
  }
  showLevel();
  engine::Toggle* toggle = nullptr;
  // The first object named "Toggle" in visiting order decides, even if others follow. Without one,
  // autoFlag keeps its default and the page advances by itself.
  gameObject()->visit([&toggle](engine::GameObject& object) {
    if (toggle == nullptr && object.name() == "Toggle") {
      toggle = object.getComponent<engine::Toggle>();
    }
  });
  if (toggle == nullptr) {
    engine::Log::error("attackControl: no auto-advance switch named \"Toggle\" on the page");
    return;
  }
  // The switch's state is read once here because the callback reports only later changes.
  autoFlag = toggle->isOn();
  // The callback holds a Ref instead of a bare pointer, as the switch may report a change when the
  // controller is gone.
  toggle->onValueChanged.add([self = engine::Ref<attackControl>(this)](bool on) {
    if (attackControl* page = self.get()) {
      page->autoFlag = on;
    }
  });
}

void attackControl::onEnable() {
  attackControl& registered = Instance();
  if (&registered != this) {
    // Made by Instance before the page first opened; once it is gone Instance finds the page's.
    registered.gameObject()->destroy();
  }
  if (!onPage) {
    return;
  }
  // Zeroed before the query, so that a map update arriving ahead of the reply builds a fighter
  // without bonuses from the previous opening. The reply then runs loadInfo again with the new
  // sums.
  clearBonus(equipItem);
  tooltip::Instance().loading(true);
  apiControl& api = apiControl::Instance();
  api.searchItemById.setBody(loadJson::Instance().userData);
  // Paired with onDisable, which must pass the same object and method to take the subscription
  // back.
  loadJson::OnloadDataComplete.subscribe({this, &attackControl::updateMap});
  // Left and opened again before the answer, the page has two queries on their way: only the
  // latest one's items count.
  const int activation = ++activations;
  ApiClient::Post<ResultItemData>(api.searchItemById)
      .Then([self = engine::Ref<attackControl>(this), activation](const ResultItemData& reply) {
        attackControl* page = self.get();
        // With the page opened twice, activations is 2 and the first reply still carries 1, so it
        // is dropped and leaves the loading notice to the second.
        if (page == nullptr || page->activations != activation) {
          return;
        }
        page->itemDatas = reply.data;
        clearBonus(page->equipItem);
        for (const itemData& item : page->itemDatas) {
          // Any value other than "0" counts as worn.
          if (item.equip != "0") {
            addBonus(page->equipItem, item);
          }
        }
        // Must follow the summing, because loadInfo copies equipItem into the fighter's stats.
        page->loadInfo();
        tooltip::Instance().loading(false);
      })
      .Catch([self = engine::Ref<attackControl>(this), activation](const std::string& message) {
        // Without an answer there is no battle, but the page must not stay blocked.
        engine::Log::error("attackControl: the item query failed: " + message);
        const attackControl* page = self.get();
        if (page == nullptr || page->activations == activation) {
          tooltip::Instance().loading(false);
        }
      });
}

void attackControl::onDisable() {
  loadJson::OnloadDataComplete.unsubscribe({this, &attackControl::updateMap});
}

void attackControl::update() {
  if (!startFlag || dieCheck) {
    return;
  }
  // The character strikes first within a frame, so a monster brought to 0 here no longer hits back
  // in the same frame. The finish check comes last and sees both sides' damage.
  if (!end) {
    playAttackFunc();
    enemyAttackFunc();
  }
  updateUI();
  checkFinish();
}

void attackControl::showLevel() {
  write(mapLevel, std::to_string(level));
}

engine::GameObject* attackControl::newCard(engine::GameObject* panel, const std::string& name) {
  // The callers take parts by position, up to child 6 and up to child 2 of child 3, so a smaller
  // template is refused here before any of those lookups. The null tests must stay in front of the
  // counts.
  if (playerPrefb == nullptr || panel == nullptr || playerPrefb->childCount() < 7 ||
      playerPrefb->child(3)->childCount() < 3) {
    engine::Log::error("attackControl: the fighter card (seven parts) or its panel is not set");
    return nullptr;
  }
  engine::GameObject& card = engine::instantiate(*playerPrefb, *panel);
  card.setName(name);
  card.setActive(true);
  return &card;
}

// Rebuilds the whole battle from loadJson and equipItem; called after the item reply and on each
// map update. The old cards go before new ones are made, since destroyPlayer and destroyEnemy
// destroy every child of their panel, and level must be set before loadEnemy because the monsters'
// stats are drawn from it.
void attackControl::loadInfo() {
  startFlag = false;
  destroyPlayer();
  engine::GameObject* card = newCard(playerPanel, "player");
  loadJson& data = loadJson::Instance();
  const PersonData& u = data.userData;
  const itemData& e = equipItem;
  auto fighter = std::make_shared<PersonData>();
  fighter->nickName = u.nickName;
  fighter->hp = u.hp + e.hp;
  fighter->currentHp = static_cast<float>(fighter->hp);
  fighter->dc1 = u.dc1 + e.dc1;
  fighter->dc2 = u.dc2 + e.dc2;
  fighter->mc1 = u.mc1 + e.mc1;
  fighter->mc2 = u.mc2 + e.mc2;
  fighter->mac = u.mac + e.mac;
  fighter->ac = u.ac + e.ac;
  fighter->startTime = 0;
  // The character attacks every three seconds; clearDataFordie passes the same 0 and 3 when it
  // resets the fighter.
  fighter->stopTime = 3;
  playerData = fighter;
  if (map != nullptr) {
    if (auto* label = map->getComponentInChildren<engine::Text>()) {
      label->setText(data.baseData.md.name);
    }
  }
  const mapData current = data.baseData.md;
  data.setUserDataMap(current);
  const auto& records = data.baseData.mapLevelList;
  const auto record = std::find_if(records.begin(), records.end(), [&current](const mapData& r) {
    return r.mapID == current.mapID;
  });
  // The page opens on the floor recorded for this map, or on floor 0 if the map has no record.
  level = record != records.end() ? record->level : 0;
  showLevel();
  if (card != nullptr) {
    if (auto* name = card->child(1)->getComponentInChildren<engine::Text>()) {
      name->setText(fighter->nickName);
    }
    fighter->attackSlider = card->child(5)->getComponent<engine::Slider>();
    fighter->bloodSlider = card->child(3)->getComponent<engine::Slider>();
    fighter->bloodText = card->child(3)->child(2)->getComponentInChildren<engine::Text>();
  }
  // The list and playerData share one record, so healing through playerData also heals the fighter
  // that the attack steps read.
  playerList.push_back(fighter);
  destroyEnemy();
  loadEnemy();
  clearLog();
  startFlag = true;
}

// Draws a random pattern from the map's pool and adds up to level points per stat. The pool must
// not be empty, which both callers check. With Hp 50, AC 4 and b = 2, a first roll gives 52 health
// and 4 defence, a re-roll 54 and 8.
void attackControl::rollMonster(EnemyData& monster, bool reroll) {
  const std::vector<MonsterData>& pool = loadJson::Instance().singleMapMonster;
  const MonsterData& t =
      pool[static_cast<std::size_t>(battleDraw::between(0, static_cast<int>(pool.size()) - 1))];
  const int b = battleDraw::between(0, level);
  const int c = battleDraw::between(0, level);
  const int d = battleDraw::between(0, level);
  const float rate = battleDraw::real(1.0f, 5.0f);
  if (engine::Text* mark = monster.燃烧本源.get()) {
    mark->gameObject()->setActive(rate < kFastAttacker);
  }
  const float blood = static_cast<float>(t.Hp + (reroll ? 2 * b : b));
  const int defence = reroll ? 2 : 1;
  // On a re-roll the minimum and maximum of an attack get the same addition, so the pattern's
  // spread is kept; on a first roll they are drawn apart. The attack timer starts at 0 either way.
  monster.init(t.Name, blood, blood, t.DCMin + c, t.DCMax + (reroll ? c : d),
               t.MCMin + (reroll ? d : c), t.MCMax + d, defence * t.AC, defence * t.MAC, rate, 0);
}

void attackControl::loadEnemy() {
  loadJson& data = loadJson::Instance();
  // Leaves enemyList empty, since there is no pattern to draw from.
  if (data.singleMapMonster.empty()) {
    engine::Log::error("attackControl: the map " + std::to_string(data.baseData.md.mapID) +
                       " has no monsters");
    return;
  }
  for (int n = 0; n < data.baseData.md.MonsterCount; ++n) {
    EnemyData monster;
    // Without a card the monster still joins the fight; its widget references stay empty and are
    // skipped on drawing.
    if (engine::GameObject* card = newCard(enemyPanel, "enemy" + std::to_string(n + 1))) {
      monster.enemyNameText = card->child(1)->getComponentInChildren<engine::Text>();
      monster.enemyAttackSlider = card->child(5)->getComponent<engine::Slider>();
      monster.enemySlider = card->child(3)->getComponent<engine::Slider>();
      monster.enemyBloodText = card->child(3)->child(2)->getComponentInChildren<engine::Text>();
      monster.燃烧本源 = card->child(6)->getComponentInChildren<engine::Text>();
    }
    rollMonster(monster, false);
    enemyList.push_back(std::move(monster));
  }
}

void attackControl::destroyPlayer() {
  if (playerPanel == nullptr || playerPanel->childCount() == 0) {
    return;
  }
  playerList.clear();
  for (engine::GameObject* card : playerPanel->children()) {
    card->destroy();
  }
}

void attackControl::destroyEnemy() {
  if (enemyPanel == nullptr || enemyPanel->childCount() == 0) {
    return;
  }
  enemyList.clear();
  for (engine::GameObject* card : enemyPanel->children()) {
    card->destroy();
  }
}

// Advances the character's timer and, when it is full, hits the first living monster. The bars are
// written each frame, also for a fallen character, so they show the last blow.
void attackControl::playAttackFunc() {
  if (enemyList.empty()) {
    return;
  }
  const float frame = engine::Engine::current().clock().deltaTime();
  for (const std::shared_ptr<PersonData>& fighter : playerList) {
    PersonData& p = *fighter;
    if (p.currentHp > 0) {
      p.startTime += frame;
      if (p.startTime >= p.stopTime) {
        const auto target = std::find_if(enemyList.begin(), enemyList.end(),
                                         [](const EnemyData& m) { return m.enemyBlood > 0; });
        int damage = 0;
        if (target != enemyList.end()) {
          // The target's full AC is subtracted: a draw of 12 against 5 takes 7 health, a draw of 4
          // takes none but is still logged as 0.
          damage = battleDraw::between(p.dc1, p.dc2) - target->AC;
          if (damage >= 1) {
            target->enemyBlood -= static_cast<float>(damage);
          } else {
            damage = 0;
          }
        }
        // Reset even without a living target, so during the pause after a victory the attack bar
        // keeps running while the log stays quiet.
        p.startTime = 0;
        if (target != enemyList.end()) {
          appendLog("第" + std::to_string(i++) + "回合: <color=green>你</color>攻击了<color=red>" +
                    target->enemyName + "</color>，造成<color=green>" + std::to_string(damage) +
                    "</color>点伤害\n");
        }
      }
    }
    write(p.bloodText, health(p.currentHp, static_cast<float>(p.hp)));
    setBar(p.bloodSlider, p.currentHp / static_cast<float>(p.hp));
    setBar(p.attackSlider, p.startTime / p.stopTime);
  }
}

void attackControl::enemyAttackFunc() {
  const float frame = engine::Engine::current().clock().deltaTime();
  for (EnemyData& m : enemyList) {
    if (m.enemyBlood > 0) {
      m.enemyAttackTime += frame;
      if (m.enemyAttackTime >= m.enemyAttackRate) {
        const auto target =
            std::find_if(playerList.begin(), playerList.end(),
                         [](const std::shared_ptr<PersonData>& p) { return p->currentHp > 0; });
        if (target != playerList.end()) {
          PersonData& p = **target;
          // A monster with any physical attack uses only that, against ac; its magic attack,
          // against mac, counts only when both physical bounds are 0 or less. A roll of 10 against
          // a defence of 5 deals 10 - 5 / 2 = 8.
          const bool physical = m.enemyAttackMin > 0 || m.enemyAttackMax > 0;
          const int roll = physical ? battleDraw::between(m.enemyAttackMin, m.enemyAttackMax)
                                    : battleDraw::between(m.enemyMagicMin, m.enemyMagicMax);
          // The character's defence counts half, halved toward zero.
          int damage = roll - (physical ? p.ac : p.mac) / 2;
          if (damage < 0) {
            damage = 0;
          } else {
            p.currentHp -= static_cast<float>(damage);
          }
          // Reached only for a target that was alive before this hit, so the name stays that of
          // the monster that landed the last blow while the others find no target.
          if (p.currentHp <= 0) {
            whokillyou = m.enemyName;
          }
          appendLog("第" + std::to_string(i++) + "回合:  <color=red>" + m.enemyName +
                    "</color>攻击了<color=green>你</color>，造成  <color=red>" +
                    std::to_string(damage) + " </color>点伤害\n");
        }
        m.enemyAttackTime = 0;
      }
    }
    write(m.enemyBloodText, health(m.enemyBlood, m.enemyFullBlood));
    setBar(m.enemySlider, m.enemyBlood / m.enemyFullBlood);
    setBar(m.enemyAttackSlider, m.enemyAttackTime / m.enemyAttackRate);
  }
}

void attackControl::updateUI() {
  if (engine::ScrollRect* view = scrollrect.get()) {
    // Set on every running frame, so the newest line stays in view and a scroll by hand does not
    // last.
    view->verticalNormalizedPosition = 0;
  }
}

// Adds text that must end in a newline, since lines are counted and cut by newlines. Only the new
// and the dropped lines are measured, which keeps logRowCount current without going over the whole
// log at each attack.
void attackControl::appendLog(const std::string& line) {
  engine::Text* log = Battle.get();
  if (log == nullptr) {
    return;
  }
  const float width = log->gameObject()->size().x;
  std::string text = log->text() + line;
  logRowCount += logRows(line, width, log->fontSize);
  const auto lines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
  if (lines > maxLogLines) {
    std::size_t cut = 0;
    // Each pass moves cut just past the next newline. With 201 lines one pass runs, and everything
    // before cut is the oldest line. Its rows are subtracted before the erase, while the text is
    // still there to measure.
    for (std::size_t dropped = 0; dropped < lines - maxLogLines; ++dropped) {
      cut = text.find('\n', cut) + 1;
    }
    logRowCount -= logRows(std::string_view(text).substr(0, cut), width, log->fontSize);
    text.erase(0, cut);
  }
  log->setText(std::move(text));
  fitLog();
}

void attackControl::clearLog() {
  if (engine::Text* log = Battle.get()) {
    log->setText("");
    logRowCount = 0;
    fitLog();
  }
}

void attackControl::fitLog() {
  engine::Text* log = Battle.get();
  if (log == nullptr) {
    return;
  }
  // Shorter than the view it stays at the top; taller, the view scrolls to its bottom. The text
  // is centred in its box: rows of 1.3 times the size, as the font sets them, and a spare row
  // keep the estimate's error off the edges.
  engine::GameObject* content = log->gameObject();
  // Nine rows at size 20 need (9 + 1) * 20 * 1.3 = 260.
  const float needed =
      static_cast<float>(logRowCount + 1) * static_cast<float>(log->fontSize) * 1.3f;
  content->setSize({content->size().x, needed});
}

void attackControl::checkFinish() {
  float total = 0;
  for (const std::shared_ptr<PersonData>& p : playerList) {
    // Raising overkill to 0 keeps one monster's negative health from cancelling out another's
    // remaining health in the sum, and makes the comparisons with 0 below exact.
    p->currentHp = std::max(p->currentHp, 0.0f);
    total += p->currentHp;
  }
  float enemies = 0;
  for (EnemyData& m : enemyList) {
    m.enemyBlood = std::max(m.enemyBlood, 0.0f);
    enemies += m.enemyBlood;
  }
  if (total == 0) {
    fallen();
  }
  // An empty list also sums to 0, so a map without monsters goes through victory.
  if (enemies == 0) {
    victory();
  }
}

// Runs on every frame while the character is down. The first pass settles escape or death and
// clears checkwin; after an escape the later passes only count the rest, and the fourth tick heals
// the fighter, re-rolls the monsters and sets checkwin again. After a death dieCheck stops update,
// so no rest follows.
void attackControl::fallen() {
  for (const std::shared_ptr<PersonData>& p : playerList) {
    p->currentHp = 0;
  }
  if (checkwin) {
    const float r = battleDraw::real(0.0f, 1.1f);
    // Escape takes the part of the range from 0.8 to 1.1, about 27 percent if the draw is even.
    if (static_cast<double>(r) > kEscapeAbove) {
      appendLog("你被<color=red>" + whokillyou +
                "</color>打成重伤，你动用秘术使出千里大逃遁，元婴成功逃脱....\n");
    } else {
      loadJson& data = loadJson::Instance();
      // Set before the body is, so that the request carries the changed record. Its reply is not
      // awaited.
      data.userData.registerFinish = "0";
      apiControl& api = apiControl::Instance();
      api.removeByUser.setBody(data.userData);
      ApiClient::Post<Result>(api.removeByUser);
      tooltip::Instance().openCheckFrame(" 一声惨叫响彻天际，你被<color=red>" + whokillyou +
                                         "</color>无情撕裂肉身，连元婴都无法逃脱，直接抹杀.");
      three = 0;
      dieCheck = true;
    }
    checkwin = false;
  }
  time += engine::Engine::current().clock().deltaTime();
  if (time > kTickSeconds) {
    appendLog("你躲在不知名的山洞中疗伤....\n");
    time = 0;
    ++three;
    if (three >= kLastTick) {
      appendLog("通过一段时间的疗伤，你感觉好了点....\n");
      clearDataFordie();
      checkwin = true;
      three = 0;
    }
  }
}

// Works like fallen: loot is decided once, on the first frame after the last monster falls, and
// the following frames count the pause until nextBattle.
void attackControl::victory() {
  if (checkwin) {
    appendLog(clockLine() +
              "<color=green><size=15> 经过一番大战,你将遇到的敌人都消灭了</size></color>\n");
    const int f = battleDraw::between(1, 100);
    // A rate of 28 with a luck bonus of 2 gives 30, which drops on draws of 1 to 29; a sum of 1 or
    // less never drops.
    if (loadJson::Instance().dropRate + luckBonus(equipItem.lucky) > f) {
      dropLoot();
    }
    checkwin = false;
  }
  time += engine::Engine::current().clock().deltaTime();
  if (time <= kTickSeconds) {
    return;
  }
  appendLog("正在在寻找对你图谋不轨的敌人....\n");
  time = 0;
  ++three;
  if (three < kLastTick) {
    return;
  }
  nextBattle();
}

void attackControl::dropLoot() {
  loadJson& data = loadJson::Instance();
  const std::vector<itemData>& pool = data.singleMapitem;
  if (pool.empty()) {
    return;
  }
  const itemData& pattern =
      pool[static_cast<std::size_t>(battleDraw::between(0, static_cast<int>(pool.size()) - 1))];
  appendLog(" <color=green><size=15>你随手一抓，" + pattern.name + "在你手中呈现</size></color>\n");
  // The pattern only names the kind of item in the log; what enters the inventory is the item
  // rolled from it for this user, map and floor.
  const itemData item = lootRoll::roll(pattern, data.userData.userId, data.baseData.md, level);
  data.PushInventoryItem(item);
  if (lootNotice* notice = lootNote.get()) {
    notice->show(item);
  }
  // Saved at once, so that quitting before the next save keeps what was found.
  data.SaveInvenTory();
}

void attackControl::nextBattle() {
  i = 0;
  const int mapID = loadJson::Instance().baseData.md.mapID;
  // On this map the floor stays as it is, whatever the switch says.
  if (mapID != kFixedFloorMap) {
    // Tested before the switch, so on the last floor the notice replaces the floor number with
    // auto-advance on or off. The level itself stays, and the battle repeats there.
    if (level >= lastFloor(mapID)) {
      write(mapLevel, "已经到达最底层");
    } else if (autoFlag) {
      ++level;
      showLevel();
      recordFloor();
    }
  }
  // Must come after the floor change, since the re-roll draws its additions from level.
  clearDataFordie();
  three = 0;
  clearLog();
  checkwin = true;
  end = false;
}

// Stores the deepest floor reached on the map, which loadInfo reads back. A record only rises:
// with 5 stored, reaching 3 leaves 5, and reaching 6 makes it 6.
void attackControl::recordFloor() {
  loadJson& data = loadJson::Instance();
  const int mapID = data.baseData.md.mapID;
  auto& records = data.baseData.mapLevelList;
  const auto record = std::find_if(records.begin(), records.end(),
                                   [mapID](const mapData& r) { return r.mapID == mapID; });
  if (record == records.end()) {
    mapData reached;
    reached.mapID = mapID;
    reached.level = level;
    records.push_back(reached);
  } else if (record->level < level) {
    record->level = level;
  }
  data.SaveInvenTory();
}

void attackControl::clearDataFordie() {
  const loadJson& data = loadJson::Instance();
  if (playerData) {
    // Computed afresh from the user data and the equipment sums, the same sum loadInfo uses for
    // full health.
    const int hp = data.userData.hp + equipItem.hp;
    playerData->init(static_cast<float>(hp), hp, 0, 3);
  }
  // rollMonster draws an index from the pool, so an empty one has to stop here; the fighter is
  // healed by then.
  if (data.singleMapMonster.empty()) {
    return;
  }
  for (EnemyData& monster : enemyList) {
    rollMonster(monster, true);
  }
}

// Ends the stop that death put on update. The monsters are re-rolled as well, so the revived
// character meets a fresh group; the log and the turn numbers run on.
void attackControl::dieRefresh() {
  clearDataFordie();
  three = 0;
  dieCheck = false;
  checkwin = true;
  tooltip::Instance().closeCheckFrame();
}

// Changes only the floor and its label. The monsters on the page keep their stats until the next
// roll, and nothing is recorded or saved.
void attackControl::next() {
  if (level <= loadJson::Instance().userData.md.level) {
    ++level;
    showLevel();
  }
}

void attackControl::prev() {
  // Stops at 0, the first floor.
  if (level >= 1) {
    --level;
    showLevel();
  }
}

void attackControl::updateMap() {
  loadInfo();
}

void attackControl::backMainControl() {
  gameObject()->setActive(false);
  uiControl::Instance().addPage("主页");
}
