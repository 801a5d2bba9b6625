#include "realtime/WorldEvent.h"

#include <cstdint>
#include <string>

#include <gtest/gtest.h>

// The ids are part of what the world dispatch and its listeners agree on; renumbering one
// would leave a page listening under an id nothing raises.
TEST(WorldEventTest, EachEventKeepsItsId) {
  struct Case {
    std::string name;
    std::int32_t id;
    std::int32_t expected;
  };
  const Case cases[] = {
      {"unknownPlayer", WorldEvent::unknownPlayer, 0},
      {"firstMovement", WorldEvent::firstMovement, 2},
      {"left", WorldEvent::left, 3},
      {"presenceList", WorldEvent::presenceList, 4},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.id, c.expected) << c.name;
  }
}
