/*
 * Exercises PersonData in two roles: as a JSON record, and as a set of integers reachable by field
 * name. The JSON tests compare against the shared sample and cover defaults, partial input and the
 * field path reported for a bad value. The name-based tests check each result through a member
 * pointer or through the record's whole JSON form, so a change to the wrong field shows up too.
 */
#include "data/PersonData.h"

#include <gtest/gtest.h>

#include <string>

#include "RecordRoundTrip.h"
#include "RecordSamples.h"
#include "core/RecordJson.h"

TEST(PersonData, RoundTripsEveryDataFieldButNotTheDate) {
  expectRoundTrip(samplePerson(), kSamplePersonJson);
}

TEST(PersonData, FreshRecordWritesEveryDataKeyWithDefaults) {
  const nlohmann::json fresh = RecordJson::toJson(PersonData{});
  const nlohmann::json full = nlohmann::json::parse(kSamplePersonJson);
  // Equal sizes, together with the contains check for each key below, prove that both objects have
  // exactly the same keys.
  ASSERT_EQ(fresh.size(), full.size());
  for (const auto& [key, value] : full.items()) {
    ASSERT_TRUE(fresh.contains(key)) << key;
    const nlohmann::json& written = fresh[key];
    if (value.is_number()) {
      // Reading the number as double lets one check cover the int and the float fields.
      EXPECT_TRUE(written.is_number() && written.get<double>() == 0) << key << ": " << written;
    } else if (value.is_string()) {
      EXPECT_EQ(written, "") << key;
    }
  }
  // The loop compares only numbers and strings, so the boolean, the nested map and the list are
  // checked here one by one.
  EXPECT_EQ(fresh["adCheck"], false);
  EXPECT_EQ(fresh["md"], RecordJson::toJson(mapData{}));
  EXPECT_EQ(fresh["Inventoryitems"], nlohmann::json::array());
  EXPECT_FALSE(fresh.contains("adDate"));
}

TEST(PersonData, ReadsPartialRecords) {
  auto row =
      RecordJson::fromText<PersonData>(R"({"level": 3, "levelName": "炼气三阶", "exp": 900})");
  ASSERT_TRUE(row) << row.error;
  EXPECT_EQ(row.value->level, 3);
  EXPECT_EQ(row.value->levelName, "炼气三阶");
  EXPECT_EQ(row.value->exp, 900);
  PersonData expected;
  expected.level = 3;
  expected.levelName = "炼气三阶";
  expected.exp = 900;
  // Comparing the whole JSON form also proves that the keys left out of the input kept their
  // defaults.
  EXPECT_EQ(RecordJson::toJson(*row.value), RecordJson::toJson(expected));

  // A user object without registerFinish or md: an empty flag (ready to play), a blank map.
  auto user = RecordJson::fromText<PersonData>(R"({"userId": 5, "absorbExp": 10, "md": {}})");
  ASSERT_TRUE(user) << user.error;
  EXPECT_EQ(user.value->registerFinish, "");
  EXPECT_EQ(user.value->md.level, 0);
  auto noMap = RecordJson::fromText<PersonData>(R"({"userId": 5})");
  ASSERT_TRUE(noMap) << noMap.error;
  EXPECT_EQ(noMap.value->md.level, 0);
  EXPECT_TRUE(noMap.value->Inventoryitems.empty());
}

TEST(PersonData, RejectsWrongValuesNamingTheField) {
  struct Case {
    const char* json;
    const char* field;
  };
  // 3000000000 is above 2147483647, the largest 32-bit int, so it must be refused rather than
  // wrapped. Nested failures report a path: a dot for a member and a zero-based index for a list,
  // so the bad price in the second item is Inventoryitems[1].price.
  const Case cases[] = {
      {R"({"hasExp": 3000000000})", "hasExp"},
      {R"({"level": 1.5})", "level"},
      {R"({"registerFinish": 1})", "registerFinish"},
      {R"({"adCheck": "true"})", "adCheck"},
      {R"({"currentHp": "full"})", "currentHp"},
      {R"({"md": {"level": "2"}})", "md.level"},
      {R"({"md": "1001"})", "md"},
      {R"({"Inventoryitems": [{}, {"price": 0.5}]})", "Inventoryitems[1].price"},
  };
  for (const Case& c : cases) {
    auto read = RecordJson::fromText<PersonData>(c.json);
    EXPECT_FALSE(read) << c.json;
    EXPECT_EQ(read.field, c.field) << c.json;
  }
}

TEST(PersonData, LooksUpIntegerFieldsByName) {
  struct Case {
    const char* name;
    int PersonData::*member;
  };
  const Case valid[] = {{"jlg", &PersonData::jlg},
                        {"lq", &PersonData::lq},
                        {"allowPoint", &PersonData::allowPoint},
                        {"userId", &PersonData::userId},
                        {"getExp", &PersonData::getExp}};
  for (const Case& c : valid) {
    // For jlg the sample holds 20, so the steps give 21, then 18, then 77. Reading through the
    // member pointer confirms that the name reached that very field.
    PersonData person = samplePerson();
    const int before = person.*c.member;
    EXPECT_EQ(person.intField(c.name), before) << c.name;
    EXPECT_TRUE(person.addToIntField(c.name, 1)) << c.name;
    EXPECT_EQ(person.*c.member, before + 1) << c.name;
    EXPECT_TRUE(person.addToIntField(c.name, -3)) << c.name;
    EXPECT_EQ(person.*c.member, before - 2) << c.name;
    EXPECT_TRUE(person.setIntField(c.name, 77)) << c.name;
    EXPECT_EQ(person.*c.member, 77) << c.name;
  }

  const PersonData sample = samplePerson();
  const nlohmann::json unchanged = RecordJson::toJson(sample);
  // Covers fields that are not int, a name in the wrong case, an unknown name and the empty one;
  // each must be refused and leave the record as it was.
  for (const char* name :
       {"nickName", "tz", "currentHp", "adCheck", "md", "adDate", "bloodText", "JLG", "foo", ""}) {
    PersonData person = sample;
    EXPECT_EQ(person.intField(name), std::nullopt) << name;
    EXPECT_FALSE(person.setIntField(name, 1)) << name;
    EXPECT_FALSE(person.addToIntField(name, 1)) << name;
    EXPECT_EQ(RecordJson::toJson(person), unchanged) << name;
  }
}

TEST(PersonData, AdditionThatWouldLeaveTheIntegerRangeChangesNothing) {
  PersonData person;
  person.jlg = 2147483647;
  person.df = -2147483647;
  EXPECT_FALSE(person.addToIntField("jlg", 1));
  EXPECT_EQ(person.jlg, 2147483647);
  // -2147483647 - 2 is one below the int minimum of -2147483648; adding -1 would still fit.
  EXPECT_FALSE(person.addToIntField("df", -2));
  EXPECT_EQ(person.df, -2147483647);
}

TEST(PersonData, InitSetsTheFourBattleFieldsOnly) {
  PersonData person = samplePerson();
  person.init(12.5f, 300, 0.25f, 3);
  PersonData expected = samplePerson();
  expected.currentHp = 12.5f;
  expected.hp = 300;
  expected.startTime = 0.25f;
  expected.stopTime = 3;
  EXPECT_EQ(RecordJson::toJson(person), RecordJson::toJson(expected));
  // adDate is not part of the JSON form, so the comparison above cannot notice a change to it.
  EXPECT_EQ(person.adDate, expected.adDate);
}
