#pragma once

#include <string>

#include "platform/Ref.h"

namespace engine {
class Slider;
class Text;
}  // namespace engine

// A live monster of a battle, with the widgets of its card; never serialized.
struct EnemyData {
  std::string enemyName;
  float enemyBlood = 0;
  float enemyFullBlood = 0;
  int enemyAttackMin = 0;
  int enemyAttackMax = 0;
  int enemyMagicMin = 0;
  int enemyMagicMax = 0;
  int AC = 0;
  int MAC = 0;
  // Seconds between two attacks, and seconds accumulated towards the next.
  float enemyAttackRate = 0;
  float enemyAttackTime = 0;
  engine::Ref<engine::Text> enemyNameText;
  engine::Ref<engine::Slider> enemyAttackSlider;
  engine::Ref<engine::Text> enemyBloodText;
  engine::Ref<engine::Slider> enemySlider;
  // Mark shown on fast-attacking monsters.
  engine::Ref<engine::Text> 燃烧本源;

  // Sets the eleven data fields and shows the name on the card's name label, if it has one;
  // the card's widget references stay as they are.
  void init(std::string enemyName, float enemyBlood, float enemyFullBlood, int enemyAttackMin,
            int enemyAttackMax, int enemyMagicMin, int enemyMagicMax, int AC, int MAC,
            float enemyAttackRate, float enemyAttackTime);
};
