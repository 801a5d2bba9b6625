/*
 * Fits the battle log between the monster cards and the foot of the column, again on each late
 * update. configure supplies the three objects and the two measures; lateUpdate works out an upper
 * and a lower edge from them and gives the log that position and height. Y grows downwards here,
 * so a larger value is lower on the page.
 */
#include "adventure/battleColumn.h"

#include <algorithm>
#include <vector>

#include "platform/GameObject.h"
#include "platform/LayoutFields.h"
#include "platform/widgets/GridLayoutGroup.h"

void battleColumn::configure(engine::LayoutFields& fields) {
  fields.object("cards", [this](engine::GameObject* found) { cards = found; });
  fields.object("log", [this](engine::GameObject* found) { log = found; });
  fields.object("notice", [this](engine::GameObject* found) { notice = found; });
  bottom = fields.number("bottom", bottom);
  gap = fields.number("gap", gap);
}

void battleColumn::lateUpdate() {
  if (cards == nullptr || log == nullptr) {
    return;
  }
  const auto* grid = cards->getComponent<engine::GridLayoutGroup>();
  const std::vector<engine::GameObject*> placed = cards->children();
  const auto shown =
      std::count_if(placed.begin(), placed.end(),
                    [](const engine::GameObject* card) { return card->activeSelf(); });
  const auto rows = static_cast<float>(shown);
  float top = cards->localPosition().y;
  if (grid != nullptr && shown > 0) {
    // Counts one row per active card, with spacing only between rows: 3 cards of height 100 and
    // spacing 10 add 300 + 20 + gap.
    top += rows * grid->cellSize.y + (rows - 1) * grid->spacing.y + gap;
  }
  float end = bottom;
  if (notice != nullptr && notice->activeSelf()) {
    end = notice->localPosition().y - gap;
  }
  const engine::Vector3 at = log->localPosition();
  log->setLocalPosition({at.x, top, at.z});
  // A long stack can push top past end, so the height stops at zero instead of going negative.
  log->setSize({log->size().x, std::max(end - top, 0.0f)});
}
