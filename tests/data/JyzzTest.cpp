/*
 * Round-trips a filled and a default Jyzz, exposing swapped constructor arguments.
 */
#include "data/Jyzz.h"

#include <gtest/gtest.h>

#include "RecordRoundTrip.h"

TEST(Jyzz, TakesItsFieldsInOrderAndRoundTrips) {
  expectRoundTrip(Jyzz(1, 2), R"({"ld": 1, "lq": 2})");
  expectRoundTrip(Jyzz(), R"({"ld": 0, "lq": 0})");
}
