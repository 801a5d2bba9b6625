/*
 * Looks up fields of SampleRecord by name and requested type, and checks that the result is the
 * address of the member itself, so a write through it changes the record.
 */
#include "core/FieldTable.h"

#include <gtest/gtest.h>

#include <string>
#include <type_traits>

#include "SampleRecord.h"

TEST(FieldTable, FindsAFieldByExactNameAndType) {
  SampleRecord record;
  record.number = 4;
  record.other = 9;

  int* number = fieldByName<int>(record, "number");
  ASSERT_EQ(number, &record.number);
  *number = 5;
  EXPECT_EQ(record.number, 5);
  EXPECT_EQ(fieldByName<int>(record, "other"), &record.other);
  EXPECT_EQ(fieldByName<std::string>(record, "text"), &record.text);
}

TEST(FieldTable, MissesNamesOfOtherTypesUnknownNamesAndOtherCases) {
  SampleRecord record;
  // "count" is an int, but of the nested SamplePart, so its null shows that the lookup does not
  // descend into parts.
  for (const char* name : {"text", "ratio", "part", "count", "missing", "Number", ""}) {
    EXPECT_EQ(fieldByName<int>(record, name), nullptr) << name;
  }
}

TEST(FieldTable, GivesConstAccessOnConstRecords) {
  const SampleRecord record;
  auto found = fieldByName<int>(record, "number");
  static_assert(std::is_same_v<decltype(found), const int*>);
  EXPECT_EQ(found, &record.number);
}
