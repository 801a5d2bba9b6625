/*
 * Pins the link between Xtzz numbers and names in both directions, and what happens to input
 * outside the known set. Inserting or reordering values would shift the numbers and fail the first
 * test.
 */
#include "data/Xtzz.h"

#include <gtest/gtest.h>

TEST(Xtzz, NamesTheValuesAsTheRollStoresThem) {
  struct Case {
    Xtzz value;
    int number;
    const char* name;
  };
  // Samples both ends of the range and some values between, where a shift would show.
  for (const Case& c :
       {Case{Xtzz::凡体, 0, "凡体"}, Case{Xtzz::本源之体, 1, "本源之体"},
        Case{Xtzz::涅盘之体, 14, "涅盘之体"}, Case{Xtzz::三清天道体, 26, "三清天道体"},
        Case{Xtzz::天地道体, 30, "天地道体"}, Case{Xtzz::周天星辰体, 31, "周天星辰体"}}) {
    EXPECT_EQ(static_cast<int>(c.value), c.number) << c.name;
    EXPECT_EQ(toString(c.value), c.name);
    EXPECT_EQ(toString(static_cast<Xtzz>(c.number)), c.name);
    EXPECT_EQ(parseXtzz(c.name), c.value) << c.name;
  }
}

TEST(Xtzz, EveryNameParsesBackToItsOwnValue) {
  for (int number = 0; number < XtzzCount; ++number) {
    const auto value = static_cast<Xtzz>(number);
    EXPECT_EQ(parseXtzz(toString(value)), value) << number;
  }
}

TEST(Xtzz, UnknownNamesAndNumbersStayUnknown) {
  // Matching is exact: a prefix, a trailing space or a number as text yields no value.
  for (const char* name : {"", "凡", "凡体 ", "32", "0"}) {
    EXPECT_EQ(parseXtzz(name), std::nullopt) << name;
  }
  // A number without a name is printed as its decimal digits.
  EXPECT_EQ(toString(static_cast<Xtzz>(32)), "32");
  EXPECT_EQ(toString(static_cast<Xtzz>(-1)), "-1");
}
