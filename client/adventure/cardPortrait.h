#pragma once

#include <string>

#include "platform/Component.h"

// The portrait on a fighter card: the character's own on the card named "player", otherwise
// the family of the monster whose name the card's name text shows. It follows the name, so a
// re-rolled monster gets its picture without the battle knowing of pictures.
class cardPortrait : public engine::Cloneable<cardPortrait> {
 protected:
  void update() override;

 private:
  // The name the sprite was chosen for.
  std::string shownFor_;
};
