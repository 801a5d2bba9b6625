/*
 * Checks that a masked 64-bit integer gives back exactly what was stored, that it compares and
 * copies by value, and that its memory doesn't contain the value's eight bytes in a row.
 * Construction and assignment are both tried with each edge value.
 */
#include "platform/antitamper/MaskedInt.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>

namespace {

using engine::MaskedInt;

// The object's own bytes hold the value's bytes somewhere.
bool holdsPlainly(const MaskedInt& masked, std::int64_t value) {
  // Both sides are compared as raw bytes in the machine's own order, so a match is found at any
  // offset, aligned or not.
  unsigned char object[sizeof(MaskedInt)];
  std::memcpy(object, &masked, sizeof object);
  unsigned char plain[sizeof value];
  std::memcpy(plain, &value, sizeof plain);
  return std::search(std::begin(object), std::end(object), std::begin(plain), std::end(plain)) !=
         std::end(object);
}

// 0 and -1 are the strictest for the byte search, as eight equal bytes of 00 or FF anywhere in the
// object count as a find.
const std::int64_t kEdgeValues[] = {
    0,
    1,
    -1,
    10,
    600,
    std::numeric_limits<std::int32_t>::max(),
    std::numeric_limits<std::int32_t>::min(),
    std::numeric_limits<std::int64_t>::max(),
    std::numeric_limits<std::int64_t>::min(),
};

TEST(MaskedInt, ReadsBackEveryValueExactlyWithoutHoldingItPlainly) {
  for (const std::int64_t value : kEdgeValues) {
    const MaskedInt constructed(value);
    EXPECT_EQ(constructed.value(), value);
    EXPECT_FALSE(holdsPlainly(constructed, value)) << value;

    MaskedInt assigned(7);
    assigned = value;
    EXPECT_EQ(assigned.value(), value);
    EXPECT_FALSE(holdsPlainly(assigned, value)) << value;
  }
}

TEST(MaskedInt, CopiesAndComparesByValue) {
  MaskedInt original(12345);
  const MaskedInt copy = original;
  EXPECT_EQ(copy, original);
  EXPECT_EQ(copy.value(), 12345);
  // Two objects masked separately must still be equal.
  EXPECT_EQ(MaskedInt(12345), original);

  original = 12346;
  EXPECT_NE(copy, original);
  EXPECT_EQ(copy.value(), 12345) << "a copy keeps its own value";
  EXPECT_EQ(MaskedInt().value(), 0);
  EXPECT_EQ(MaskedInt(), MaskedInt(0));
}

}  // namespace
