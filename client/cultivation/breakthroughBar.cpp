/*
 * Redraws a fill bar and a mark from the player's record and the level table each time refresh
 * runs, keeping no state besides the two widget links.
 */
#include "cultivation/breakthroughBar.h"

#include "data/PersonData.h"
#include "data/levelRow.h"
#include "data/loadJson.h"
#include "platform/GameObject.h"
#include "platform/LayoutFields.h"
#include "platform/widgets/Image.h"

void breakthroughBar::configure(engine::LayoutFields& fields) {
  fields.object("fill",
                [this](engine::GameObject* found) { fill = found->getComponent<engine::Image>(); });
  fields.object("ready", [this](engine::GameObject* found) { ready = found; });
}

void breakthroughBar::refresh() {
  const loadJson& data = loadJson::Instance();
  const PersonData& person = data.userData;
  const PersonData* row = levelRow(data.personDataList, person.level);
  // At the peak there is nothing to break through to, whatever is stored.
  const bool open = row != nullptr && levelRow(data.personDataList, person.level + 1) != nullptr;
  // row is read only when open is true. A cost of 0 counts as covered for a stored energy of 0 or
  // more, which skips the division below; 30 of 120 fills 0.25.
  const bool covered = open && person.hasExp >= row->exp;
  if (engine::Image* bar = fill.get()) {
    bar->fillAmount = !open     ? 0.0f
                      : covered ? 1.0f
                                : static_cast<float>(static_cast<double>(person.hasExp) / row->exp);
  }
  // refresh runs every frame, so setActive is called only on a change.
  if (ready != nullptr && ready->activeSelf() != covered) {
    ready->setActive(covered);
  }
}
