/*
 * Tests a key-value store kept as one JSON object on disk. Each test writes through one
 * Preferences object and then checks the result either through a second object built on the same
 * path or by parsing the file directly, so a value held only in memory would not pass. The later
 * tests feed it damaged files, entries of unsuitable types and values that JSON cannot express.
 */
#include "platform/Preferences.h"

#include <filesystem>
#include <fstream>
#include <limits>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/Files.h"
#include "platform/Log.h"
#include "support/TempFolder.h"

namespace {

namespace fs = std::filesystem;
using engine::Log;

class Preferences : public ::testing::Test {
 protected:
  void writeFile(const std::string& content) const { std::ofstream(file_) << content; }
  // Reads the file without going through Preferences. A missing file becomes JSON null, and the
  // false argument makes malformed text yield a discarded value instead of an exception, so either
  // case shows up as a failed comparison.
  nlohmann::json stored() const {
    return nlohmann::json::parse(engine::Files::readText(file_).value_or("null"), nullptr, false);
  }

  // Must stay declared before file_, whose initializer uses it.
  TempFolder folder_{"lingqi-prefs"};
  fs::path file_ = folder_ / "preferences.json";
};

TEST_F(Preferences, ValuesOfEachTypeSurviveANewSession) {
  // The parent folder does not exist yet, so saving has to create it.
  const fs::path nested = folder_ / "not-yet" / "preferences.json";
  {
    engine::Preferences prefs(nested);
    prefs.setInt("times1", 3);
    prefs.setInt("day", -31);
    prefs.setFloat("offTime", 0.1f);
    prefs.setString("username", "道友 张三");
    prefs.setInt("times1", 4);
  }
  const engine::Preferences prefs(nested);
  EXPECT_EQ(prefs.getInt("times1"), 4);
  EXPECT_EQ(prefs.getInt("day"), -31);
  // Exact equality is intended: 0.1f has to survive the trip through decimal text without losing a
  // bit.
  EXPECT_EQ(prefs.getFloat("offTime"), 0.1f);
  EXPECT_EQ(prefs.getString("username"), "道友 张三");
  EXPECT_TRUE(prefs.hasKey("username"));
}

TEST_F(Preferences, MissingKeysAndOtherTypesGiveTheFallback) {
  engine::Preferences prefs(file_);
  prefs.setInt("n", 7);
  prefs.setFloat("f", 2.5f);
  prefs.setString("s", "7");
  EXPECT_FALSE(prefs.hasKey("none"));
  EXPECT_EQ(prefs.getInt("none", 9), 9);
  // Nothing is converted between types: 2.5 is not cut to 2, the text "7" is not parsed, and the
  // integer 7 is not widened to a float.
  EXPECT_EQ(prefs.getInt("f", -1), -1);
  EXPECT_EQ(prefs.getInt("s", -1), -1);
  EXPECT_EQ(prefs.getFloat("n", -1), -1);
  EXPECT_EQ(prefs.getString("n", "fallback"), "fallback");
  EXPECT_EQ(prefs.getString("none"), "");
}

TEST_F(Preferences, EveryChangeIsOnDiskAtOnce) {
  engine::Preferences prefs(file_);
  prefs.setInt("a", 1);
  prefs.setString("b", "二");
  EXPECT_EQ(stored(), (nlohmann::json{{"a", 1}, {"b", "二"}}));
  prefs.deleteKey("a");
  prefs.deleteKey("never set");
  EXPECT_EQ(stored(), (nlohmann::json{{"b", "二"}}));
  prefs.deleteAll();
  EXPECT_EQ(stored(), nlohmann::json::object());
  EXPECT_FALSE(engine::Preferences(file_).hasKey("b"));
}

TEST_F(Preferences, AnUnreadableFileIsMovedAsideAndPreferencesStartEmpty) {
  // "[1, 2]" and "\"text\"" are valid JSON but not objects, so they count as broken too. The
  // truncated object must not yield its "a" either.
  const char* broken[] = {"not json", "[1, 2]", "", "{\"a\": 1", "\"text\""};
  int run = 0;
  for (const char* content : broken) {
    ++run;
    writeFile(content);
    Log::Capture log;
    engine::Preferences prefs(file_);
    EXPECT_FALSE(prefs.hasKey("a")) << content;
    EXPECT_EQ(log.errors().size(), 1u) << content;
    // The number rises with each broken file, so the fifth goes to broken-5 and the earlier copies
    // stay intact, as the check after the loop confirms for the first.
    const fs::path aside = folder_ / ("preferences.json.broken-" + std::to_string(run));
    EXPECT_EQ(engine::Files::readText(aside), content);
    prefs.setInt("a", run);
    EXPECT_EQ(engine::Preferences(file_).getInt("a"), run);
  }
  EXPECT_EQ(engine::Files::readText(folder_ / "preferences.json.broken-1"), "not json");
}

TEST_F(Preferences, EntriesThatAreNoIntegerFloatOrTextAreSkipped) {
  // 1e300 is beyond the float range and 4294967296 is 2^32, beyond int; both are skipped rather
  // than clamped or wrapped.
  writeFile(R"({"a": 1, "b": true, "c": null, "d": [1], "e": 1e300, "f": 4294967296,
              "g": "x", "h": -2.5})");
  Log::Capture log;
  const engine::Preferences prefs(file_);
  EXPECT_EQ(prefs.getInt("a"), 1);
  EXPECT_EQ(prefs.getString("g"), "x");
  EXPECT_EQ(prefs.getFloat("h"), -2.5f);
  for (const char* skipped : {"b", "c", "d", "e", "f"}) {
    EXPECT_FALSE(prefs.hasKey(skipped)) << skipped;
  }
  EXPECT_FALSE(log.errors().empty());
  // One bad entry does not condemn the file: it is still a valid object and stays in place.
  EXPECT_FALSE(fs::exists(folder_ / "preferences.json.broken-1"));
}

TEST_F(Preferences, ValuesJsonCannotHoldDoNotBreakTheFile) {
  engine::Preferences prefs(file_);
  prefs.setFloat("f", 1.5f);
  Log::Capture log;
  // JSON has no notation for infinity or NaN. Each is refused with one error, and the earlier 1.5
  // remains.
  prefs.setFloat("f", std::numeric_limits<float>::infinity());
  prefs.setFloat("g", std::numeric_limits<float>::quiet_NaN());
  EXPECT_EQ(log.errors().size(), 2u);
  EXPECT_EQ(prefs.getFloat("f"), 1.5f);
  EXPECT_FALSE(prefs.hasKey("g"));

  // These bytes are not valid UTF-8, which the JSON library refuses to serialize by default. The
  // key must still be saved and later writes must still succeed; the exact text read back is left
  // open.
  prefs.setString("bytes", "\xff\xfe");
  prefs.setInt("after", 1);
  const engine::Preferences reread(file_);
  EXPECT_EQ(reread.getInt("after"), 1);
  EXPECT_EQ(reread.getFloat("f"), 1.5f);
  EXPECT_TRUE(reread.hasKey("bytes"));
}

}  // namespace
