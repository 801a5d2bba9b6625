/*
 * Compares the optional vector that ParseVector3 returns with the expected one: the second and
 * third comma-separated pieces fill the first two components, and the last stays 0.
 */
#include "core/ParseVector3.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

struct Case {
  std::string text;
  std::optional<engine::Vector3> expected;
};

}  // namespace

TEST(ParseVector3, ReadsSecondAndThirdPiecesOrFails) {
  // The first piece may hold anything, even nothing, and a fourth is ignored. "3,4" fails because
  // it has no third piece, and "3 4" because text follows the number.
  const Case cases[] = {
      {"a,3,4", engine::Vector3{3, 4, 0}},
      {"label,1.5,-2", engine::Vector3{1.5f, -2, 0}},
      {",0.25,7", engine::Vector3{0.25f, 7, 0}},
      {"p, 1 , +2", engine::Vector3{1, 2, 0}},
      {"p,1,2,99", engine::Vector3{1, 2, 0}},
      {"p,1e2,-0.5", engine::Vector3{100, -0.5f, 0}},
      {"a,3", std::nullopt},
      {"", std::nullopt},
      {"3,4", std::nullopt},
      {"a,x,4", std::nullopt},
      {"a,3,", std::nullopt},
      {"a,,4", std::nullopt},
      {"a,3,4abc", std::nullopt},
      {"a,3 4,5", std::nullopt},
      {"a,+-3,4", std::nullopt},
      {"a,nan,4", std::nullopt},
      {"a,3,inf", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ParseVector3(c.text), c.expected) << '"' << c.text << '"';
  }
}
