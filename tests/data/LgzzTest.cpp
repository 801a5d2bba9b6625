/*
 * Checks that Lgzz constructor arguments land under the right keys and that defaults are zero.
 */
#include "data/Lgzz.h"

#include <gtest/gtest.h>

#include "RecordRoundTrip.h"

TEST(Lgzz, TakesItsFieldsInOrderAndRoundTrips) {
  expectRoundTrip(Lgzz(1, 2, 3, 4, 5), R"({"jlg": 1, "mlg": 2, "slg": 3, "hlg": 4, "tlg": 5})");
  expectRoundTrip(Lgzz(), R"({"jlg": 0, "mlg": 0, "slg": 0, "hlg": 0, "tlg": 0})");
}
