/*
 * Fills in a battle monster's data in one call and copies its name to its card.
 */
#include "data/EnemyData.h"

#include <utility>

#include "platform/widgets/Text.h"

void EnemyData::init(std::string enemyName, float enemyBlood, float enemyFullBlood,
                     int enemyAttackMin, int enemyAttackMax, int enemyMagicMin, int enemyMagicMax,
                     int AC, int MAC, float enemyAttackRate, float enemyAttackTime) {
  // The parameters hide the fields of the same names, so each field needs this->.
  this->enemyName = std::move(enemyName);
  this->enemyBlood = enemyBlood;
  this->enemyFullBlood = enemyFullBlood;
  this->enemyAttackMin = enemyAttackMin;
  this->enemyAttackMax = enemyAttackMax;
  this->enemyMagicMin = enemyMagicMin;
  this->enemyMagicMax = enemyMagicMax;
  this->AC = AC;
  this->MAC = MAC;
  this->enemyAttackRate = enemyAttackRate;
  this->enemyAttackTime = enemyAttackTime;
  if (enemyNameText) {
    // Reads the field, since the parameter was moved from above.
    enemyNameText->setText(this->enemyName);
  }
}
