#pragma once

#include <string>

// What a monster is drawn as on its battle card: its family (hare, fowl, wolf, snake…) read
// from its name. The battle's rules never look at it.
class monsterFamily {
 public:
  // The character's own card.
  static const std::string fighterPortrait;

  // The portrait sprite of the family a monster's name belongs to; a name of no known family
  // is drawn as a demon.
  static const std::string& portraitFor(const std::string& monsterName);
};
