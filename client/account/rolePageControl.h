#pragma once

#include <string>
#include <vector>

#include "platform/Component.h"
#include "platform/Ref.h"
#include "ui/showWithCopy.h"

namespace engine {
class GameObject;
class InputField;
class Text;
}  // namespace engine

struct PersonData;

// The character page: rolls the new character's aptitudes, names it and creates it on the
// server.
class rolePageControl : public engine::Cloneable<rolePageControl> {
 public:
  // Rolls made since the last reset; process-wide, reset only by the "看广告" reward.
  static inline int randomCount = 0;
  // Free rolls before the advertisement prompt.
  static constexpr int freeRolls = 3;

  rolePageControl();

  // The record being rolled: always the one held as loadJson.userData.
  PersonData* userData = nullptr;
  engine::Ref<engine::InputField> nickName;

  engine::GameObject* lgzz = nullptr;
  engine::GameObject* gfzz = nullptr;
  engine::GameObject* jyzz = nullptr;
  engine::GameObject* xtzz = nullptr;
  engine::GameObject* rwzz = nullptr;

  engine::Ref<engine::Text> jlg, mlg, slg, hlg, tlg;
  engine::Ref<engine::Text> df, xf, jf, qf, zf;
  engine::Ref<engine::Text> ld, lq;
  engine::Ref<engine::Text> tz;
  engine::Ref<engine::Text> hp, mp, dc, mc, ac, mac;

  // Shown on the advertisement prompt when the free rolls are spent.
  std::vector<std::string> sentence;

  // Write-only copies of each rolled number and each shown line, kept tamper-resistant.
  MaskedNumbers rolledNumbers;
  MaskedLines shownLines;

  // Rolls every aptitude into the record and shows it; past the free rolls, opens the
  // advertisement prompt instead and changes nothing.
  void randomProperty();
  // Checks the name and creates the character; "主页" follows on success.
  void checkNext();

  void configure(engine::LayoutFields& fields) override;

 protected:
  // Looks up the groups and their lines once.
  void awake() override;
  // Each visit to the page spends a roll.
  void onEnable() override;

 private:
  void openAdvertisementPrompt();
  void showLines();
};
