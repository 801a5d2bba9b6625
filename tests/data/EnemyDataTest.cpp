/*
 * Checks that init fills the data fields, shows the name on an attached label and leaves the
 * widget references alone. Widgets are attached before init, because init writes the label.
 */
#include "data/EnemyData.h"

#include <gtest/gtest.h>

#include "platform/widgets/Slider.h"
#include "platform/widgets/Text.h"

namespace {

// The numbers all differ, so swapped arguments would show up. The fractions are exact in binary,
// which lets the float checks use plain equality.
void initWolf(EnemyData& enemy) {
  enemy.init("妖狼", 40.5f, 50, 1, 2, 3, 4, 5, 6, 1.5f, 0.25f);
}

}  // namespace

TEST(EnemyData, InitSetsTheDataFieldsAndShowsTheName) {
  engine::Text name;
  engine::Slider bar;
  name.setText("旧名");
  EnemyData enemy;
  enemy.enemyNameText = &name;
  enemy.enemySlider = &bar;
  initWolf(enemy);

  EXPECT_EQ(enemy.enemyName, "妖狼");
  EXPECT_EQ(enemy.enemyBlood, 40.5f);
  EXPECT_EQ(enemy.enemyFullBlood, 50);
  EXPECT_EQ(enemy.enemyAttackMin, 1);
  EXPECT_EQ(enemy.enemyAttackMax, 2);
  EXPECT_EQ(enemy.enemyMagicMin, 3);
  EXPECT_EQ(enemy.enemyMagicMax, 4);
  EXPECT_EQ(enemy.AC, 5);
  EXPECT_EQ(enemy.MAC, 6);
  EXPECT_EQ(enemy.enemyAttackRate, 1.5f);
  EXPECT_EQ(enemy.enemyAttackTime, 0.25f);
  EXPECT_EQ(name.text(), "妖狼");
  EXPECT_EQ(enemy.enemyNameText.get(), &name);
  EXPECT_EQ(enemy.enemySlider.get(), &bar);
  EXPECT_EQ(enemy.enemyBloodText.get(), nullptr);
}

TEST(EnemyData, InitWithoutANameLabelSetsTheFieldsOnly) {
  EnemyData enemy;
  {
    // The label dies at the end of this block, so init meets a reference that reads as null.
    engine::Text gone;
    enemy.enemyNameText = &gone;
  }
  initWolf(enemy);
  EXPECT_EQ(enemy.enemyName, "妖狼");
  EXPECT_EQ(enemy.enemyNameText.get(), nullptr);
}
