/*
 * Checks that each row in the map list names the sprite for its own map id, and that a drawing for
 * it is among the assets.
 */
#include "adventure/mapBadge.h"

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "adventure/battleScene.h"
#include "data/loadJson.h"
#include "platform/widgets/Image.h"

namespace {

class mapBadgeTest : public battleScene {};

TEST_F(mapBadgeTest, EveryMapEntryShowsItsMapsOwnPicture) {
  open(character());
  tap("Canvas/历练/map");
  engine().step(0.02f);
  engine().step(0.02f);
  const loadJson& data = loadJson::Instance();
  engine::GameObject& list = object("Canvas/地图/面板/视图/列表");
  ASSERT_EQ(list.childCount(), data.maps.size());
  for (std::size_t k = 0; k < data.maps.size(); ++k) {
    const std::string sprite = "map-" + std::to_string(data.maps[k].mapID);
    SCOPED_TRACE(data.maps[k].name);
    // The picture is the fourth child, so the count is asserted before that child is fetched.
    ASSERT_GE(list.child(k)->childCount(), 4u);
    const auto* badge = list.child(k)->child(3)->getComponent<engine::Image>();
    ASSERT_NE(badge, nullptr);
    EXPECT_EQ(badge->sprite, sprite);
    // A sprite is just a name to the widget, so a missing drawing shows up only by looking for the
    // file.
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::path(LINGQI_ASSETS_DIR) /
                                                 "sprites" / (sprite + ".svg")));
  }
}

}  // namespace
