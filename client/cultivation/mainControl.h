#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/Singleton.h"
#include "data/PersonData.h"
#include "data/updateExp.h"
#include "platform/Ref.h"
#include "realtime/PersonInfo.h"
#include "ui/showWithCopy.h"

namespace engine {
class GameObject;
class Slider;
class Text;
}  // namespace engine

// The main page: absorbs spirit energy in fixed ticks while in the foreground, uploads each new
// total, and spends it on breakthroughs. Decides at start and on every resume whether the
// offline-earnings panel comes first. Also the player's place in the main city's lobby, with a
// grid of who is online there.
class mainControl : public engine::Cloneable<mainControl, Singleton<mainControl>> {
 public:
  // The preference holding the moment of the last pause, in whole seconds since 1970.
  static constexpr const char* offTimeKey = "offTime";
  // An absence longer than this many seconds shows the offline-earnings panel.
  static constexpr long long offlineAfter = 180;

  PersonData* userData = nullptr;
  std::vector<PersonData>* personDataList = nullptr;
  // The level table's row for the character's level; absent when the table has none.
  const PersonData* personData = nullptr;

  float absorbTime = 0;
  // Seconds of one absorption tick; the layout may set another length.
  float stopTime = 5;
  float calcTime = 0;
  // Absorption runs only while set (the hook start() takes the plain name).
  bool startFlag = false;
  updateExp upExp;
  updateExp upExpForConsume;

  engine::Ref<engine::Text> roleName, rolelv, absorbExp, hasExp, consumeExp;
  engine::Ref<engine::Slider> pb;
  engine::GameObject* off = nullptr;

  // Write-only copies of the shown lines and of the numbers on them, kept tamper-resistant.
  MaskedLines shownLines;
  MaskedNumbers shownNumbers;

  // The main city's online list: the players as last received, the rows made so far (reused,
  // never destroyed), and whether the grid is rebuilt at the next fixed step.
  std::vector<PersonInfo> personSockeList;
  std::vector<engine::GameObject*> personList;
  bool trigger = false;
  engine::GameObject* contentPanel = nullptr;
  // One row: the title text at child 0, the name at child 1.
  engine::GameObject* lobbyUser = nullptr;
  // The world server's address when the layout gives one; otherwise the realtime service's.
  std::string ip;
  int port = 0;

  void consume();
  void addPage(const std::string& page);
  void jumpPage(const std::string& page);
  void absorb();
  void updateUI();
  // The online-grid step: rows for the list, "称号" and the names, cells for three columns.
  void trigerOnlineNumber();
  // World event 4, on the receive thread: the new online list, applied on the main thread.
  void createPerson(const std::vector<PersonInfo>& list);

  void configure(engine::LayoutFields& fields) override;

 protected:
  // Finds the tick bar. Replaces the singleton's own registration: Instance registers.
  void awake() override;
  void onEnable() override;
  void onDisable() override;
  void start() override;
  void fixedUpdate() override;
  void onApplicationPause(bool paused) override;

 private:
  void showOffline(bool shown);
  // Shows a line that ends in a number and keeps copies of both.
  void show(const engine::Ref<engine::Text>& widget, std::string_view name,
            const std::string& label, int number);
  // Connects the realtime service if it has no connection yet and enters the main city.
  void enterLobby();
  // World event 3, on the receive thread: the player left, dropped on the main thread.
  void loginOut(const std::string& name);
  // The stored moment of the last pause; an older build stored it as a float.
  long long storedOffTime() const;
};
