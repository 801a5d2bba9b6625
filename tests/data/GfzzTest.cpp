/*
 * Round-trips one filled and one default Gfzz; the distinct numbers expose swapped constructor
 * arguments.
 */
#include "data/Gfzz.h"

#include <gtest/gtest.h>

#include "RecordRoundTrip.h"

TEST(Gfzz, TakesItsFieldsInOrderAndRoundTrips) {
  expectRoundTrip(Gfzz(1, 2, 3, 4, 5), R"({"df": 1, "xf": 2, "jf": 3, "qf": 4, "zf": 5})");
  expectRoundTrip(Gfzz(), R"({"df": 0, "xf": 0, "jf": 0, "qf": 0, "zf": 0})");
}
