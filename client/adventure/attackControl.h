#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/Singleton.h"
#include "data/EnemyData.h"
#include "data/PersonData.h"
#include "data/itemData.h"
#include "platform/Ref.h"

namespace engine {
class GameObject;
class ScrollRect;
class Text;
}  // namespace engine

struct MonsterData;
class lootNotice;

// The battle page: the character against a group of the current map's monsters, each side on
// its own attack timer, with death, escape, loot and the descent to deeper floors.
class attackControl : public engine::Cloneable<attackControl, Singleton<attackControl>> {
 public:
  // The log keeps at most this many lines: a battle that neither side can win would otherwise
  // grow it without end.
  static constexpr std::size_t maxLogLines = 200;

  // Its first text shows the current map's name.
  engine::GameObject* map = nullptr;
  // The fighter of the current battle; playerList holds this same record.
  std::shared_ptr<PersonData> playerData;
  // The fighter card: child 1 name, child 3 health bar with its text at child 2, child 5 attack
  // bar, child 6 the fast-attacker mark.
  engine::GameObject* playerPrefb = nullptr;
  engine::GameObject* playerPanel = nullptr;
  engine::GameObject* enemyPanel = nullptr;
  std::vector<std::shared_ptr<PersonData>> playerList;
  // In creation order, which is the order the character picks targets in.
  std::vector<EnemyData> enemyList;
  // Set while the outcome of the current battle is still to be handled.
  bool checkwin = true;
  // Rest and pause ticks so far.
  int three = 0;
  // The turn number of the next log line; counts both sides' attacks.
  int i = 0;
  engine::Ref<engine::Text> Battle;
  engine::Ref<engine::ScrollRect> scrollrect;
  float time = 0;
  // The monster whose hit last brought the character to 0 health.
  std::string whokillyou;
  // Set once a battle is loaded (the hook start() takes the plain name).
  bool startFlag = false;
  // Set when the character has died; stops the battle loop until revival or the way out.
  bool dieCheck = false;
  std::vector<itemData> itemDatas;
  // The sums of the equipped items' hp, ac, mac, dc1, dc2, mc1, mc2 and lucky.
  itemData equipItem;
  // Skips both attack steps while set.
  bool end = false;
  engine::Ref<engine::Text> mapLevel;
  // The current floor of the current map; 0 is the first.
  int level = 0;
  // Auto-advance after a victory, as the switch named "Toggle" says (auto is a keyword).
  bool autoFlag = true;
  // Shows each found item beside the log for a while; the page may have none.
  engine::Ref<lootNotice> lootNote;

  void next();
  void prev();
  void backMainControl();
  void updateMap();
  void loadInfo();
  void loadEnemy();
  void destroyPlayer();
  void destroyEnemy();
  void playAttackFunc();
  void enemyAttackFunc();
  void updateUI();
  // The end-of-frame check: a fallen character or a victory, and the ticks that follow.
  void checkFinish();
  // The next battle in place: the fighter healed, every monster rolled anew.
  void clearDataFordie();
  // Revival after the advertisement.
  void dieRefresh();

  void configure(engine::LayoutFields& fields) override;

 protected:
  // Registered by Instance alone: a controller that Instance made before the page first opened
  // must never make the page destroy itself.
  void awake() override {}
  void start() override;
  void onEnable() override;
  void onDisable() override;
  void update() override;

 private:
  void fallen();
  void victory();
  void dropLoot();
  void nextBattle();
  void recordFloor();
  void showLevel();
  void appendLog(const std::string& line);
  void clearLog();
  // Sizes the log's content to its text, so that scrolling to the bottom shows the last line.
  void fitLog();
  // A card under the panel, named for scripts ("player", "enemy1", …); nothing when the
  // template is not set or lacks the parts found by position.
  engine::GameObject* newCard(engine::GameObject* panel, const std::string& name);
  // Rolls a monster from the pool; a re-roll is tougher than the first group of a load.
  void rollMonster(EnemyData& monster, bool reroll);

  // The rows the log's lines need, as fitLog sizes the content.
  int logRowCount = 0;
  // Activations so far; an item reply of an earlier one is stale.
  int activations = 0;
  // Set by the layout: a stand-in that Instance made before the page first opened has no page to
  // fill and fetches nothing.
  bool onPage = false;
};
