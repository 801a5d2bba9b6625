/*
 * Checks that each battle card shows the picture belonging to its fighter. The expected sprites
 * come from monsterFamily, first for the names rolled when the page opens, then for names written
 * into a card's text.
 */
#include "adventure/cardPortrait.h"

#include <string>

#include <gtest/gtest.h>

#include "adventure/battleScene.h"
#include "adventure/monsterFamily.h"
#include "data/loadJson.h"
#include "platform/widgets/Image.h"

namespace {

class cardPortraitTest : public battleScene {
 protected:
  // The card's picture; empty when the card has none.
  std::string portrait(const std::string& card) {
    // The picture is a child object of the card, and a missing Image component reads as an empty
    // sprite name.
    const auto* image = object(card + "/头像").getComponent<engine::Image>();
    return image != nullptr ? image->sprite : std::string();
  }
};

TEST_F(cardPortraitTest, CardsShowTheFighterAndEachMonstersFamilyAndFollowTheName) {
  loadJson& data = loadJson::Instance();
  data.baseData.md = data.maps[5];
  open(character());
  engine().step(0.02f);
  EXPECT_EQ(portrait(std::string(kPlayerPanel) + "/player"), monsterFamily::fighterPortrait);
  ASSERT_EQ(page().enemyList.size(), 3u);
  for (std::size_t n = 0; n < page().enemyList.size(); ++n) {
    // Cards are numbered from 1, so enemyList[0] belongs to enemy1.
    const std::string card = std::string(kEnemyPanel) + "/enemy" + std::to_string(n + 1);
    EXPECT_EQ(portrait(card), monsterFamily::portraitFor(page().enemyList[n].enemyName)) << card;
  }
  // A re-roll writes a new name on the same card; the picture follows it.
  const std::string first = std::string(kEnemyPanel) + "/enemy1";
  // Going back to the first name shows that the picture can change more than once. Only the text
  // is changed, not enemyName, so the picture has to follow what the card displays.
  for (const char* name : {"野兔精", "灰毛狼", "野兔精"}) {
    page().enemyList[0].enemyNameText->setText(name);
    engine().step(0.02f);
    EXPECT_EQ(portrait(first), monsterFamily::portraitFor(name)) << name;
  }
}

}  // namespace
