/*
 * Checks RecordJson in both directions over the sample records. Reading gives a result that holds
 * either a value or an error with the path of the field at fault, and a reader may pass a
 * predicate that tells which fields it needs. Comparisons go through parsed JSON where key order
 * and spacing should not matter, and through text where the exact output counts.
 */
#include "core/RecordJson.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "SampleRecord.h"

namespace {

// Each field gets a value other than its default, so one skipped in writing or reading shows up as
// a difference.
SampleRecord filledRecord() {
  SampleRecord record;
  record.number = -7;
  record.ratio = 2.5f;
  record.flag = true;
  record.text = "灵气";
  record.maybe = 3;
  record.part = {1, "一"};
  record.parts = {{2, "二"}, {3, "三"}};
  record.stamp = std::chrono::system_clock::time_point(std::chrono::hours(5));
  record.other = 11;
  return record;
}

// Has no "stamp" although filledRecord sets it, because that field is declared with localField.
const char* const kFilledJson = R"({
  "number": -7, "ratio": 2.5, "flag": true, "text": "灵气", "maybe": 3,
  "part": {"count": 1, "label": "一"},
  "parts": [{"count": 2, "label": "二"}, {"count": 3, "label": "三"}],
  "other": 11
})";

}  // namespace

TEST(RecordJson, WritesEveryDataFieldAndNoLocalField) {
  EXPECT_EQ(RecordJson::toJson(filledRecord()), nlohmann::json::parse(kFilledJson));
  EXPECT_EQ(RecordJson::toJson(SampleRecord{}), nlohmann::json::parse(R"({
    "number": 0, "ratio": 0, "flag": false, "text": "", "maybe": null,
    "part": {"count": 0, "label": ""}, "parts": [], "other": 0})"));
}

TEST(RecordJson, ReadsBackWhatItWrites) {
  auto read = RecordJson::fromText<SampleRecord>(RecordJson::toText(filledRecord()));
  ASSERT_TRUE(read) << read.error;
  EXPECT_EQ(RecordJson::toJson(*read.value), nlohmann::json::parse(kFilledJson));
  // The source held five hours past the epoch; the default comes back because the stamp never
  // entered the text.
  EXPECT_EQ(read.value->stamp, std::chrono::system_clock::time_point{});

  auto fromParsed = RecordJson::fromJson<SampleRecord>(nlohmann::json::parse(kFilledJson));
  ASSERT_TRUE(fromParsed) << fromParsed.error;
  EXPECT_EQ(fromParsed.value->parts.at(1).label, "三");
  EXPECT_EQ(fromParsed.value->maybe, 3);
}

TEST(RecordJson, AbsentKeysKeepDefaultsAndUnknownKeysAreIgnored) {
  auto read = RecordJson::fromText<SampleRecord>(
      R"({"other": 4, "Number": 9, "stamp": "2020-01-01", "extra": {"deep": [1, 2]}})");
  ASSERT_TRUE(read) << read.error;
  EXPECT_EQ(read.value->other, 4);
  // SampleRecord has no equality operator, so the records are compared by their JSON, which leaves
  // the stamp out.
  EXPECT_EQ(RecordJson::toJson(*read.value), [] {
    SampleRecord expected;
    expected.other = 4;
    return RecordJson::toJson(expected);
  }());
}

TEST(RecordJson, NullReadsAsAbsentForTextsRecordsListsAndOptionals) {
  // Null passes for kinds that have an empty state; a plain number or ratio rejects it, as the
  // table of wrong values shows.
  auto read = RecordJson::fromText<SampleRecord>(
      R"({"text": null, "maybe": null, "part": null, "parts": null, "other": 1})");
  ASSERT_TRUE(read) << read.error;
  EXPECT_EQ(read.value->text, "");
  EXPECT_FALSE(read.value->maybe.has_value());
  EXPECT_EQ(read.value->part.count, 0);
  EXPECT_TRUE(read.value->parts.empty());
}

TEST(RecordJson, AcceptsTheEdgesOfTheIntegerRange) {
  struct Case {
    const char* json;
    int expected;
  };
  // 3.0 has no fractional part and reads as 3, whereas 1.5 is rejected.
  for (const Case& c :
       {Case{"2147483647", std::numeric_limits<int>::max()},
        Case{"-2147483648", std::numeric_limits<int>::min()}, Case{"3.0", 3}, Case{"-0", 0}}) {
    auto read = RecordJson::fromText<SampleRecord>(std::string(R"({"number": )") + c.json + "}");
    ASSERT_TRUE(read) << c.json << ": " << read.error;
    EXPECT_EQ(read.value->number, c.expected) << c.json;
  }
}

TEST(RecordJson, RejectsWrongValuesNamingTheField) {
  struct Case {
    const char* json;
    const char* field;
  };
  // The whole numbers lie just past the int range or far beyond it: 18446744073709551615 would
  // turn into -1 if it were simply narrowed. 1e300 fits a double but not a float, whose limit is
  // about 3.4e38. Paths join nested names with a dot and put list positions in brackets, counted
  // from 0.
  const Case cases[] = {
      {R"({"number": "5"})", "number"},
      {R"({"number": 2147483648})", "number"},
      {R"({"number": -2147483649})", "number"},
      {R"({"number": 18446744073709551615})", "number"},
      {R"({"number": 1.5})", "number"},
      {R"({"number": 1e10})", "number"},
      {R"({"number": null})", "number"},
      {R"({"number": true})", "number"},
      {R"({"ratio": "0.5"})", "ratio"},
      {R"({"ratio": 1e300})", "ratio"},
      {R"({"ratio": -3.5e38})", "ratio"},
      {R"({"ratio": null})", "ratio"},
      {R"({"flag": 1})", "flag"},
      {R"({"flag": "true"})", "flag"},
      {R"({"text": 5})", "text"},
      {R"({"text": ["a"]})", "text"},
      {R"({"maybe": 2.5})", "maybe"},
      {R"({"part": []})", "part"},
      {R"({"part": {"count": false}})", "part.count"},
      {R"({"parts": {}})", "parts"},
      {R"({"parts": [5]})", "parts[0]"},
      {R"({"parts": [{"count": 1}, {"label": 3}]})", "parts[1].label"},
      {R"({"other": 1, "number": {}})", "number"},
  };
  for (const Case& c : cases) {
    auto read = RecordJson::fromText<SampleRecord>(c.json);
    EXPECT_FALSE(read) << c.json;
    EXPECT_EQ(read.field, c.field) << c.json;
    // rfind with position 0 can match only at the start, so this is a starts-with test.
    EXPECT_EQ(read.error.rfind(std::string(c.field) + ": ", 0), 0u) << read.error;
  }
}

TEST(RecordJson, ReportsMalformedTextAndWrongTopLevelShapes) {
  // "{} {}" fails because text follows a complete value. No field has been reached in any of
  // these, so the path is empty.
  for (const char* text : {"", "{", R"({"number": })", "[1,", "nul", "{} {}", "\xff"}) {
    auto read = RecordJson::fromText<SampleRecord>(text);
    EXPECT_FALSE(read) << text;
    EXPECT_EQ(read.field, "");
    EXPECT_EQ(read.error.rfind("malformed JSON", 0), 0u) << read.error;
  }
  for (const char* text : {"[]", "null", "5", R"("text")"}) {
    auto read = RecordJson::fromText<SampleRecord>(text);
    EXPECT_FALSE(read) << text;
    EXPECT_EQ(read.field, "");
    EXPECT_FALSE(read.error.empty());
  }
  EXPECT_FALSE(RecordJson::fromText<std::vector<SampleRecord>>("{}"));
}

TEST(RecordJson, ReadsAndWritesListsAtTheTopLevel) {
  auto read =
      RecordJson::fromText<std::vector<SamplePart>>(R"([{"count": 1}, {"label": "二"}, {}])");
  ASSERT_TRUE(read) << read.error;
  ASSERT_EQ(read.value->size(), 3u);
  EXPECT_EQ((*read.value)[0].count, 1);
  EXPECT_EQ((*read.value)[1].label, "二");
  // Defaults are written out too, so the empty third element comes back with both keys.
  EXPECT_EQ(RecordJson::toText(*read.value),
            R"([{"count":1,"label":""},{"count":0,"label":"二"},{"count":0,"label":""}])");

  auto bad = RecordJson::fromText<std::vector<SamplePart>>(R"([{}, {"count": "x"}])");
  EXPECT_FALSE(bad);
  // The path starts with the position, as a list at the top level has no name.
  EXPECT_EQ(bad.field, "[1].count");
}

TEST(RecordJson, FloatsTravelAsTheirShortestDecimal) {
  // Includes the largest and the smallest positive float, and the comparison is exact, so a single
  // lost digit of precision fails.
  for (float value : {0.1f, 3.0f, -1.25e-5f, 16777216.0f, std::numeric_limits<float>::max(),
                      std::numeric_limits<float>::denorm_min()}) {
    SampleRecord record;
    record.ratio = value;
    auto read = RecordJson::fromText<SampleRecord>(RecordJson::toText(record));
    ASSERT_TRUE(read) << value << ": " << read.error;
    EXPECT_EQ(read.value->ratio, value);
  }
  SampleRecord tenth;
  tenth.ratio = 0.1f;
  // Widened to double, 0.1f would print as 0.10000000149011612. The comma in the searched text
  // makes sure that the digits end after 0.1.
  EXPECT_NE(RecordJson::toText(tenth).find(R"("ratio":0.1,)"), std::string::npos);
}

TEST(RecordJson, WritesTextsThatAreNotUtf8WithoutFailing) {
  SampleRecord record;
  // The byte 0xff never occurs in UTF-8, and nlohmann's dump throws on it by default. The bad byte
  // has to come out as U+FFFD, whose bytes are EF BF BD.
  record.text = "a\xff";
  std::string text;
  ASSERT_NO_THROW(text = RecordJson::toText(record));
  auto read = RecordJson::fromText<SampleRecord>(text);
  ASSERT_TRUE(read) << read.error;
  EXPECT_EQ(read.value->text, "a\xEF\xBF\xBD");
}

TEST(RecordJson, AnUnreadableFieldTheReaderDoesWithoutKeepsItsDefault) {
  // Matches the label of a list element, such as "parts[0].label", but not "part.label".
  const RecordJson::Needed numberAndLabels = [](const std::string& path) {
    return path == "number" || path == "parts" || path.ends_with("].label");
  };
  auto read = RecordJson::fromText<SampleRecord>(
      R"({"number": 3, "text": 5, "part": "x", "parts": [{"count": "a", "label": "二"}],
          "other": 1.5})",
      numberAndLabels);
  ASSERT_TRUE(read) << read.error;
  EXPECT_EQ(read.value->number, 3);
  EXPECT_EQ(read.value->text, "");
  EXPECT_EQ(read.value->part.count, 0);
  // The element survives its unreadable count: that field falls back to 0 while the needed label
  // is kept.
  ASSERT_EQ(read.value->parts.size(), 1u);
  EXPECT_EQ(read.value->parts[0].count, 0);
  EXPECT_EQ(read.value->parts[0].label, "二");
  EXPECT_EQ(read.value->other, 0);

  // The predicate does not ask for the empty path, yet a top level of the wrong shape fails all
  // the same.
  const struct {
    const char* json;
    const char* field;
  } unreadable[] = {
      {R"({"number": "3"})", "number"},
      {R"({"parts": {}})", "parts"},
      {R"({"parts": [{"label": "一"}, {"label": 2}]})", "parts[1].label"},
      {R"([])", ""},
  };
  for (const auto& c : unreadable) {
    SCOPED_TRACE(c.json);
    auto failed = RecordJson::fromText<SampleRecord>(c.json, numberAndLabels);
    EXPECT_FALSE(failed);
    EXPECT_EQ(failed.field, c.field);
  }
}
