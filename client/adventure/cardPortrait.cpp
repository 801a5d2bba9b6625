/*
 * Compares the name on the parent card with the last one handled at each update, and picks a new
 * sprite only when it differs.
 */
#include "adventure/cardPortrait.h"

#include "adventure/monsterFamily.h"
#include "platform/GameObject.h"
#include "platform/widgets/Image.h"
#include "platform/widgets/Text.h"

void cardPortrait::update() {
  engine::GameObject* card = gameObject()->parent();
  auto* image = gameObject()->getComponent<engine::Image>();
  if (card == nullptr || image == nullptr || card->childCount() < 2) {
    return;
  }
  const auto* name = card->child(1)->getComponent<engine::Text>();
  const std::string shown = name != nullptr ? name->text() : std::string();
  // shownFor_ starts out empty, so a still nameless card would match at once; the sprite check
  // lets it get a picture.
  if (shown == shownFor_ && !image->sprite.empty()) {
    return;
  }
  shownFor_ = shown;
  image->sprite =
      card->name() == "player" ? monsterFamily::fighterPortrait : monsterFamily::portraitFor(shown);
}
