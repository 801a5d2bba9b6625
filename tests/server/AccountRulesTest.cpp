/*
 * Calls the account rules directly, with no server or store, and compares the code each verdict
 * carries: 200 for accepted, 400 for bad input, 429 for a login the guard holds back. Registration
 * runs as a table in which each refused row breaks one condition, so a failing row points at the
 * rule that changed.
 */
#include "game/rules/AccountRules.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(AccountRules, RegistrationNeedsAVisibleNameAndAConfirmedPassword) {
  struct Case {
    const char* what;
    std::string username;
    std::string password;
    std::string confirm;
    int code;
  };
  // Password length counts characters too: the five Chinese characters take 15 bytes and are still
  // one short of the six required.
  const Case cases[] = {
      {"a plain account", "daoist", "secret1", "secret1", 200},
      {"32 characters", std::string(32, 'a'), "secret1", "secret1", 200},
      {"33 characters", std::string(33, 'a'), "secret1", "secret1", 400},
      {"32 Chinese characters",
       [] {
         // Each 道 takes three bytes in UTF-8, so this name is 96 bytes long but 32 characters, and
         // passes only while the limit counts characters.
         std::string name;
         for (int i = 0; i < 32; ++i) {
           name += "道";
         }
         return name;
       }(),
       "secret1", "secret1", 200},
      {"no name", "", "secret1", "secret1", 400},
      {"a space in the name", "dao ist", "secret1", "secret1", 400},
      {"an ideographic space in the name", "道　人", "secret1", "secret1", 400},
      {"a zero-width space in the name", "dao\u200bist", "secret1", "secret1", 400},
      {"a name that is not UTF-8", "dao\xff", "secret1", "secret1", 400},
      {"five characters of password", "daoist", "short", "short", 400},
      {"six Chinese characters of password", "daoist", "六个汉字密码", "六个汉字密码", 200},
      {"five Chinese characters of password", "daoist", "五个汉字密", "五个汉字密", 400},
      {"a password that is not UTF-8", "daoist", "secret\xff", "secret\xff", 400},
      {"another confirmation", "daoist", "secret1", "secret2", 400},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(AccountRules::registration(k.username, k.password, k.confirm).code, k.code) << k.what;
  }
}

TEST(AccountRules, ALoginPassesTheGuardThenThePassword) {
  EXPECT_EQ(AccountRules::login(false, true).code, 429) << "locked, even with the password";
  EXPECT_EQ(AccountRules::login(true, false).code, 400);
  EXPECT_EQ(AccountRules::login(true, true).code, 200);
  // Seven days of 86400 seconds on top of 1000 give 605800.
  EXPECT_EQ(AccountRules::tokenExpiry(1000, 7), 1000 + 7 * 86400);
}

}  // namespace
