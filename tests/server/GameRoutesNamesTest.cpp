#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>

#include "game/store/Database.h"
#include "rules/LowestRoll.h"
#include "support/ScopedServer.h"

using nlohmann::json;

namespace {

int codeOf(const ScopedServer::Answer& answer) {
  return answer.body.value("code", 0);
}

// Registers and logs in an account that has no character yet.
std::string account(const ScopedServer& server, const std::string& username) {
  server.post("/register",
              {{"username", username}, {"password", "secret1"}, {"confirmPassword", "secret1"}});
  return server.login(username);
}

}  // namespace

// A comma would cut the world's movement text; control and format characters hide in a name;
// and a name that reads as a taken one once normalised is that name.
TEST(GameRoutesNames, RefusesCommasHiddenCharactersAndLookAlikes) {
  ScopedServer server;
  server.newPlayer("first", "青云子");
  server.newPlayer("second", "Li Bai");
  std::string token = account(server, "alice");
  struct Case {
    const char* what;
    std::string nickName;
  };
  const Case refused[] = {
      {"a comma", "青,云"},
      {"only a comma", ","},
      {"a soft hyphen (Cf)", "青\u00AD云"},
      {"an Arabic letter mark (Cf)", "\u061C青云"},
      {"a Mongolian vowel separator (Cf)", "青\u180E云"},
      {"a zero-width space (Cf)", "青云子\u200B"},
      {"a right-to-left override (Cf)", "\u202E青云"},
      {"a language tag (Cf)", "青云\U000E0001"},
      {"a delete (Cc)", "青\x7F云"},
      {"a C1 control (Cc)", "青\u0085云"},
      {"a Kangxi radical for 子", "青云\u2F26"},
      {"full-width letters", "Ｌｉ Ｂａｉ"},
      {"trailing white space", "青云子\u3000"},
      {"a no-break space for the space", "Li\u00A0Bai"},
  };
  for (const Case& c : refused) {
    auto answer = server.post("/system/user/editGame", lowestRoll(c.nickName), token);
    EXPECT_EQ(answer.status, 200) << c.what;
    EXPECT_NE(codeOf(answer), 200) << c.what;
    EXPECT_FALSE(answer.body.value("msg", "").empty()) << c.what;
  }
  EXPECT_EQ(server.user(token)["registerFinish"], "0");
  // A name is kept as typed: full-width letters stay full-width.
  ASSERT_EQ(codeOf(server.post("/system/user/editGame", lowestRoll("Ｄｕ Ｆｕ"), token)), 200);
  EXPECT_EQ(server.user(token)["nickName"], "Ｄｕ Ｆｕ");
  EXPECT_NE(
      codeOf(server.post("/system/user/editGame", lowestRoll("Du Fu"), account(server, "bob"))),
      200);
}

// The player sees the name as typed, so it is stored so, white space at its ends included;
// two names that differ only there are one name.
TEST(GameRoutesNames, StoresTheNameAsTypedAndComparesItWithoutTheSpaceAtItsEnds) {
  ScopedServer server;
  server.newPlayer("first", "青云子");
  struct Case {
    const char* what;
    std::string nickName;
    bool accepted;
  };
  const Case cases[] = {
      {"an ideographic space before", "\u3000紫霄子", true},
      {"an em space after", "玄机子\u2003", true},
      {"spaces within and around", " Ｄｕ Ｆｕ ", true},
      {"a no-break space before a taken name", "\u00A0青云子", false},
      {"ideographic spaces around a taken name", "\u3000青云子\u3000", false},
      {"a taken name once its spaces go", "紫霄子", false},
      {"only ideographic spaces", "\u3000\u3000", false},
      {"twelve characters and a space", "\u3000一二三四五六七八九十甲乙", false},
  };
  int k = 0;
  for (const Case& c : cases) {
    std::string token = account(server, "player" + std::to_string(k++));
    auto answer = server.post("/system/user/editGame", lowestRoll(c.nickName), token);
    EXPECT_EQ(codeOf(answer) == 200, c.accepted) << c.what << ": " << answer.body.dump();
    if (c.accepted) {
      EXPECT_EQ(server.user(token)["nickName"], c.nickName) << c.what;
    }
  }
}

// Names stored before they had keys get theirs; of two that share a key the older keeps it, and
// both stay as they were.
TEST(GameRoutesNames, KeysNamesStoredBeforeTheRule) {
  std::random_device random;
  const auto folder = std::filesystem::temp_directory_path() /
                      ("lingqi-names-test-" + std::to_string(random()) + std::to_string(random()));
  std::filesystem::create_directories(folder);
  const std::string path = (folder / "game.db").string();
  auto onDisk = [&](ServerSettings& s) { s.databasePath = path; };
  {
    ScopedServer server(onDisk);
    server.newPlayer("first", "ABC");
    server.newPlayer("second", "青云子");
    server.newPlayer("third", "placeholder");
  }
  {
    // Back to the schema before names had keys, with a look-alike and a comma stored then.
    Database db;
    std::string error;
    ASSERT_TRUE(db.open(path, error)) << error;
    ASSERT_TRUE(db.transaction([&] {
      return db.run("DROP INDEX characters_nick_key") &&
             db.run("ALTER TABLE characters DROP COLUMN nick_key") &&
             db.run("ALTER TABLE characters DROP COLUMN loot_tokens") &&
             db.run("ALTER TABLE characters DROP COLUMN loot_at") &&
             db.run("UPDATE characters SET nick_name = 'ＡＢＣ' WHERE nick_name = '青云子'") &&
             db.run("UPDATE characters SET nick_name = '道,友' WHERE nick_name = 'placeholder'") &&
             db.run("UPDATE schema_version SET version = 1");
    })) << db.lastError();
  }
  {
    ScopedServer server(onDisk);
    EXPECT_EQ(server.user(server.login("second"))["nickName"], "ＡＢＣ");
    EXPECT_EQ(server.user(server.login("third"))["nickName"], "道,友");
    const std::pair<const char*, bool> names[] = {
        {"AB\uFF23", false}, {"ABC", false}, {"道,友", false}, {"道，友", false}, {"DEF", true}};
    int k = 0;
    for (const auto& [name, accepted] : names) {
      std::string token = account(server, "new" + std::to_string(k++));
      EXPECT_EQ(codeOf(server.post("/system/user/editGame", lowestRoll(name), token)) == 200,
                accepted)
          << name;
    }
  }
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
}
