#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "data/PersonData.h"
#include "platform/Component.h"
#include "platform/Ref.h"
#include "ui/showWithCopy.h"

namespace engine {
class GameObject;
class Text;
}  // namespace engine

struct AttributeLine;

// The inner view: shows the server's record of the character and spends its unallocated
// attribute points, which can be taken back down to the record the page opened with.
class roleCheck : public engine::Cloneable<roleCheck> {
 public:
  // The record being edited; the page's own, not loadJson's.
  PersonData userData;
  // The record as the server sent it at the last opening.
  PersonData normalUserData;

  engine::Ref<engine::Text> nickName, levelName, tz;
  engine::Ref<engine::Text> jlg, mlg, slg, hlg, tlg;
  engine::Ref<engine::Text> df, xf, jf, qf, zf;
  engine::Ref<engine::Text> ld, lq;
  engine::Ref<engine::Text> hp, mp, dc, mc, ac, mac;
  engine::Ref<engine::Text> absorbExp, syds;

  engine::GameObject* lgzz = nullptr;
  engine::GameObject* gfzz = nullptr;
  engine::GameObject* jyzz = nullptr;
  engine::GameObject* xtzz = nullptr;
  engine::GameObject* rwzz = nullptr;
  // Every button under it is a point control.
  engine::GameObject* buttonUpPanel = nullptr;
  engine::GameObject* checkButton = nullptr;
  engine::GameObject* buttonDownPanel = nullptr;
  // Further point controls, shown and hidden with the buttons.
  std::vector<engine::GameObject*> 最大最小;

  // Write-only copies of the shown lines and of the numbers on them, kept tamper-resistant.
  MaskedLines shownLines;
  MaskedNumbers shownNumbers;

  void updateText();
  // Spends one point on the named integer field.
  void add(const std::string& property);
  // Takes one point back from the named field, never below the opening value.
  void minus(const std::string& property);
  // Makes the edited record the logged-in one and submits it.
  void check();

  void configure(engine::LayoutFields& fields) override;

 protected:
  void awake() override;
  // Each opening loads the server's current record.
  void onEnable() override;

 private:
  void openCloseButton();
  // Shows an attribute line and keeps copies of it and of each number on it.
  void show(const engine::Ref<engine::Text>& widget, std::string_view name,
            const AttributeLine& line);

  std::vector<std::string> 最大最小Paths;
  // Openings so far; a reply of an earlier one is stale.
  int openings = 0;
};
