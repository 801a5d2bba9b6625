/*
 * Exercises the game's API calls against the real server: accounts, character creation, energy
 * uploads, ads, offline earnings, rankings and items. Most tests sign in a new account, set a body
 * on one of the shared request descriptions held by apiControl, post it, and read the server's
 * record back to see what was really stored. The descriptions keep their body between posts, so a
 * test may send one repeatedly or must replace the body first. The bearer header decides whose
 * data a call touches, and signing in another account replaces it.
 */
#include "api/apiControl.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "api/Rank.h"
#include "api/ResultData.h"
#include "api/ResultItemData.h"
#include "api/ResultUserData.h"
#include "core/RecordJson.h"
#include "data/GameData.h"
#include "data/loadJson.h"
#include "data/updateExp.h"
#include "platform/Files.h"
#include "support/ServerEngine.h"

namespace {

// Combines the gtest fixture with the engine and server support, whose helpers such as post, reply
// and settleAll the tests call directly.
class apiControlTest : public ::testing::Test, public ServerEngine {};

TEST(apiControl, PreparesTheSharedDescriptionsOnceWithTheirInitialBodies) {
  const std::string saved = global::url;
  // Must be in place before the instance is asked for, as the descriptions take their address from
  // it. The old value is put back before the checks, which shows that the prepared addresses do
  // not follow later changes.
  global::url = "https://game.example";
  ScopedEngine engine;
  apiControl& api = apiControl::Instance();
  global::url = saved;
  struct Row {
    const ApiRequest* request;
    const char* path;
    // True when the description starts with the body "{}", false when it starts with no body at
    // all, which is a different thing from an empty text.
    bool emptyObject;
  };
  const std::vector<Row> table = {
      {&api.removeByUser, "/system/user/removeByUser", false},
      {&api.refresh, "/system/user/refresh", false},
      {&api.addPoint, "/system/user/addPoint", false},
      {&api.allYouCanEdit, "/system/user/allYouCanEdit", true},
      {&api.adRecord, "/system/user/adRecord", true},
      {&api.rankSeed, "/system/user/rankSeed", true},
      {&api.offUpLine, "/system/user/offUpLine", true},
      {&api.insertItem, "/system/my/insertItem", true},
      {&api.searchItemById, "/system/my/searchItemById", true},
      {&api.updateItem, "/system/my/updateItem", true},
      {&api.deleteItem, "/system/my/deleteItem", true},
  };
  for (const Row& row : table) {
    SCOPED_TRACE(row.path);
    EXPECT_EQ(row.request->uri, std::string("https://game.example") + row.path);
    EXPECT_EQ(row.request->bodyText(),
              row.emptyObject ? std::optional<std::string>("{}") : std::nullopt);
  }
  EXPECT_EQ(&apiControl::Instance(), &api);
}

TEST_F(apiControlTest, AccountsRegisterOnceAndLogInWithAnEmptyConfirmation) {
  const LoginResult first =
      post<LoginResult>("/register", LoginModel{"道友", "secret-1", "secret-1"});
  EXPECT_EQ(first.code, 200) << first.msg;
  const LoginResult again =
      post<LoginResult>("/register", LoginModel{"道友", "secret-2", "secret-2"});
  EXPECT_NE(again.code, 200);
  EXPECT_FALSE(again.msg.empty());

  // Uses the password of the refused second registration, so its failure shows that the attempt
  // did not replace the first password.
  const LoginResult wrong = post<LoginResult>("/login", LoginModel{"道友", "secret-2", ""});
  EXPECT_NE(wrong.code, 200);
  EXPECT_TRUE(wrong.token.empty());
  const LoginResult unknown = post<LoginResult>("/login", LoginModel{"无名", "secret-1", ""});
  EXPECT_NE(unknown.code, 200);
  // A wrong password and an unknown name get the same words, so the reply does not tell whether an
  // account exists.
  EXPECT_EQ(unknown.msg, wrong.msg);

  // The login body carries the confirmation as empty text, the register body the password.
  ApiRequest loginRequest = to("/login");
  loginRequest.setBody(LoginModel{"道友", "secret-1", ""});
  // Compared as parsed JSON, so the order of the keys does not matter. A missing body is read as
  // null and fails the comparison instead of throwing.
  EXPECT_EQ(
      nlohmann::json::parse(loginRequest.bodyText().value_or("null")),
      (nlohmann::json{{"username", "道友"}, {"password", "secret-1"}, {"confirmPassword", ""}}));
  ApiRequest registerRequest = to("/register");
  registerRequest.setBody(LoginModel{"道友", "secret-1", "secret-1"});
  EXPECT_EQ(nlohmann::json::parse(registerRequest.bodyText().value_or("null"))["confirmPassword"],
            "secret-1");
  const LoginResult login = reply(ApiClient::Post<LoginResult>(loginRequest));
  ASSERT_EQ(login.code, 200) << login.msg;
  // The calls from here on are made as this account; without the header gameInfo would not be tied
  // to it.
  http().setDefaultHeader("Authorization", "Bearer " + login.token);
  const InfoResult info = gameInfo();
  EXPECT_EQ(info.code, 200) << info.msg;
  // No character yet: the login page goes on to character creation.
  EXPECT_EQ(info.user.registerFinish, "0");
  EXPECT_EQ(info.user.absorbExp, 0);
}

TEST_F(apiControlTest, CreationMakesTheCharacterOnce) {
  const PersonData created = createCharacter("creator", "青云子");
  EXPECT_EQ(created.nickName, "青云子");
  EXPECT_EQ(created.level, 1);
  EXPECT_EQ(created.levelName, "炼气一阶");
  EXPECT_EQ(created.absorbExp, 10);
  EXPECT_EQ(created.hasExp, 0);
  EXPECT_EQ(created.registerFinish, "1");
  EXPECT_EQ(created.tz, "凡体");
  EXPECT_EQ(created.jlg, 4);

  // A second creation on the same account is refused even though its values are as valid as the
  // first.
  const Result again = post<Result>("/system/user/editGame", rolled("紫霞"));
  EXPECT_NE(again.code, 200);
  EXPECT_FALSE(again.msg.empty());
}

TEST_F(apiControlTest, PlainUploadsAreCreditedByTheServerNotByTheClient) {
  const PersonData created = createCharacter("uploader", "白鹤");
  updateExp upload;
  // A claim far beyond what could be earned. With 0 energy at creation and an absorbExp of 10, the
  // stored result must lie between 0 and 10.
  upload.hasExp = 1000000;
  const ResultUserData reply = post<ResultUserData>("/system/user/sumExp", upload);
  EXPECT_EQ(reply.code, 200) << reply.msg;
  EXPECT_GE(reply.data.hasExp, created.hasExp);
  EXPECT_LE(reply.data.hasExp, created.hasExp + created.absorbExp);
}

TEST_F(apiControlTest, AdEnergyPaysForABreakthroughWhosePointsCanBeSpent) {
  PersonData person = createCharacter("climber", "玄机");
  apiControl& api = apiControl::Instance();
  person.adCheck = true;
  api.adRecord.setBody(person);
  const ResultUserData ad = reply(ApiClient::Post<ResultUserData>(api.adRecord));
  EXPECT_EQ(ad.data.adTimes, 9);
  EXPECT_EQ(ad.data.adCount, 1);
  // The server draws this number, so just its range can be checked.
  EXPECT_GE(ad.data.randomMin, 1);
  EXPECT_LE(ad.data.randomMin, 10);
  EXPECT_EQ(ad.data.absorbExp, 10);
  const InfoResult granted = gameInfo();
  // With an absorbExp of 10 the grant runs from 10 * 1 * 12 = 120 to 10 * 10 * 12 = 1200, so even
  // the smallest draw covers the 100 spent on the breakthrough below. The check is a lower bound
  // because ordinary earnings may be added.
  const int grant = ad.data.absorbExp * ad.data.randomMin * 12;
  EXPECT_GE(granted.user.hasExp, grant);

  // Skipping a level is refused whatever the energy.
  updateExp skip{-1, 3, "炼气三阶", granted.user.hasExp};
  EXPECT_NE(post<ResultUserData>("/system/user/sumExp", skip).code, 200);
  // Goes up by one level and gives up 100 energy from the amount just read.
  updateExp breakthrough{-1, 2, "炼气二阶", granted.user.hasExp - 100};
  const ResultUserData raised = post<ResultUserData>("/system/user/sumExp", breakthrough);
  ASSERT_EQ(raised.code, 200) << raised.msg;
  EXPECT_EQ(raised.data.level, 2);
  EXPECT_GE(raised.data.hasExp, granted.user.hasExp - 100);
  // Up to one absorbExp may be credited on top of the uploaded amount, hence a range and not an
  // exact value.
  EXPECT_LE(raised.data.hasExp, granted.user.hasExp - 100 + granted.user.absorbExp);

  PersonData sheet = gameInfo().user;
  EXPECT_EQ(sheet.level, 2);
  // The breakthrough gave 5 points; the test stops here otherwise, as the spending cases below
  // rely on them.
  ASSERT_EQ(sheet.allowPoint, 5);
  struct Spend {
    const char* what;
    int raise;
    int pointsSpent;
    bool accepted;
  };
  // The points raised and the points given up must match. The accepted row comes last, because
  // each row starts from the same sheet and the refused ones must leave the stored record equal to
  // it.
  const std::vector<Spend> spends = {
      {"more raised than spent", 3, 1, false},
      {"points spent on nothing", 0, 2, false},
      {"matching", 2, 2, true},
  };
  for (const Spend& spend : spends) {
    SCOPED_TRACE(spend.what);
    // Starts from the unchanged sheet, so the matching row sends jlg + 2 and an allowPoint of 5 -
    // 2 = 3.
    PersonData edited = sheet;
    edited.jlg += spend.raise;
    edited.allowPoint -= spend.pointsSpent;
    api.addPoint.setBody(edited);
    const Result saved = reply(ApiClient::Post<Result>(api.addPoint));
    EXPECT_EQ(saved.code == 200, spend.accepted) << saved.msg;
    // Read back from the server, since a refusal code alone would not prove that nothing was
    // stored.
    const PersonData stored = gameInfo().user;
    EXPECT_EQ(stored.jlg, spend.accepted ? sheet.jlg + spend.raise : sheet.jlg);
    EXPECT_EQ(stored.allowPoint,
              spend.accepted ? sheet.allowPoint - spend.pointsSpent : sheet.allowPoint);
  }
}

TEST_F(apiControlTest, TheDailyAdAllowanceRunsOut) {
  PersonData person = createCharacter("viewer", "听风");
  person.adCheck = true;
  apiControl& api = apiControl::Instance();
  api.adRecord.setBody(person);
  // Ten ads are allowed: the first leaves 9 with a count of 1, the tenth leaves 0 with a count of
  // 10. The same body is posted each time.
  for (int left = 9; left >= 0; --left) {
    const ResultUserData ad = reply(ApiClient::Post<ResultUserData>(api.adRecord));
    EXPECT_EQ(ad.data.adTimes, left);
    EXPECT_EQ(ad.data.adCount, 10 - left);
  }
  const int before = gameInfo().user.hasExp;
  // The eleventh ad gives a message in place of a reward, and the energy must stay exactly as it
  // was.
  const ResultUserData spent = reply(ApiClient::Post<ResultUserData>(api.adRecord));
  // No record: the client grants nothing.
  EXPECT_EQ(spent.data.randomMin, 0);
  EXPECT_FALSE(spent.msg.empty());
  EXPECT_EQ(gameInfo().user.hasExp, before);
}

TEST_F(apiControlTest, OfflineEarningsAndTheFallenMark) {
  const PersonData person = createCharacter("sleeper", "落霞");
  apiControl& api = apiControl::Instance();
  api.offUpLine.setBody(person);
  const ResultUserData earned = reply(ApiClient::Post<ResultUserData>(api.offUpLine));
  EXPECT_EQ(earned.code, 200) << earned.msg;
  EXPECT_FALSE(earned.data.hangUpTime.empty());
  EXPECT_GE(earned.data.getExp, 0);

  // The mark is cleared and then set again, so both directions are checked and the second pass
  // cannot succeed on a value left by the first.
  for (const char* mark : {"0", "1"}) {
    PersonData marked = person;
    marked.registerFinish = mark;
    // Identity and progress in the body change nothing but the mark.
    marked.level = 99;
    marked.userId = 12345;
    api.removeByUser.setBody(marked);
    // No handler is attached, so settleAll is what makes sure the server has answered before the
    // record is read.
    ApiClient::Post<Result>(api.removeByUser);
    ASSERT_TRUE(settleAll());
    const PersonData stored = gameInfo().user;
    EXPECT_EQ(stored.registerFinish, mark);
    EXPECT_EQ(stored.level, 1);
  }
}

TEST_F(apiControlTest, RankingsListPublicFieldsOnly) {
  createCharacter("first", "甲");
  // Created last, so its account is the one signed in when the ad below is recorded.
  const PersonData second = createCharacter("second", "乙");
  apiControl& api = apiControl::Instance();
  PersonData viewer = second;
  viewer.adCheck = true;
  api.adRecord.setBody(viewer);
  reply(ApiClient::Post<ResultUserData>(api.adRecord));

  // Collects the names in the order received and checks on the way that each entry hides the
  // account name and id but still has a level name.
  const auto names = [](const ResultData& ranking) {
    std::vector<std::string> out;
    for (const PersonData& entry : ranking.data) {
      out.push_back(entry.nickName);
      EXPECT_TRUE(entry.userName.empty());
      EXPECT_EQ(entry.userId, 0);
      EXPECT_FALSE(entry.levelName.empty());
    }
    return out;
  };
  const ResultData byLevel = post<ResultData>("/system/user/rank", Rank{false, 1});
  EXPECT_EQ(byLevel.code, 200) << byLevel.msg;
  std::vector<std::string> levelNames = names(byLevel);
  // Both characters are at level 1, so their order is not relied on; sorting by bytes puts 乙
  // before 甲.
  std::sort(levelNames.begin(), levelNames.end());
  EXPECT_EQ(levelNames, (std::vector<std::string>{"乙", "甲"}));
  // Nobody has reached level 2, so the list is empty but the call still works.
  EXPECT_TRUE(post<ResultData>("/system/user/rank", Rank{false, 2}).data.empty());
  EXPECT_EQ(post<ResultData>("/system/user/rank", Rank{true, 0}).data.size(), 2u);

  // The ad ranking is asked with its prepared empty object.
  ASSERT_EQ(api.rankSeed.bodyText(), "{}");
  const ResultData bySeed = reply(ApiClient::Post<ResultData>(api.rankSeed));
  EXPECT_EQ(bySeed.code, 200) << bySeed.msg;
  // Not sorted here, because the order is the point: 乙 has watched one ad and must come before 甲,
  // who has watched none.
  EXPECT_EQ(names(bySeed), (std::vector<std::string>{"乙", "甲"}));
  ASSERT_EQ(bySeed.data.size(), 2u);
  EXPECT_EQ(bySeed.data[0].adCount, 1);
}

// The first templates of the shipped item file that are equipment.
std::vector<itemData> equipmentTemplates() {
  const auto text =
      engine::Files::readText(std::string(LINGQI_ASSETS_DIR) + "/dataDocument/items.json");
  // A missing file is read as empty text, and a failed parse then leads to an empty list, which
  // the caller's size check reports.
  const auto file = RecordJson::fromText<GameData<itemData>>(text.value_or(""));
  std::vector<itemData> out;
  // The conditional yields a copy of the list, which the loop keeps alive while it runs.
  for (const itemData& item : file ? file.value->gameData : std::vector<itemData>{}) {
    // Equipment is recognised by an id of five characters starting with '3': "30101" would pass,
    // "3010" and "20101" would not.
    if (item.itemId.size() == 3 + 2 && item.itemId.front() == '3') {
      out.push_back(item);
    }
  }
  return out;
}

TEST_F(apiControlTest, FoundItemsAreStoredEquippedAndSoldThroughTheSharedDescriptions) {
  const PersonData person = createCharacter("finder", "拾遗");
  const std::vector<itemData> templates = equipmentTemplates();
  ASSERT_GE(templates.size(), 2u);
  // Neither call returns anything to wait on here, so settleAll has to follow before the server is
  // asked for the items.
  loadJson::Instance().PushInventoryItem(templates[0]);
  loadJson::Instance().PushInventoryItem(templates[1]);
  ASSERT_TRUE(settleAll());

  apiControl& api = apiControl::Instance();
  api.searchItemById.setBody(person);
  const auto search = [&] {
    ResultItemData found = reply(ApiClient::Post<ResultItemData>(api.searchItemById));
    // Sorted by itemId so that the results can be compared by position, whatever order the server
    // lists them in.
    std::sort(found.data.begin(), found.data.end(),
              [](const itemData& a, const itemData& b) { return a.itemId < b.itemId; });
    return found.data;
  };
  std::vector<itemData> owned = search();
  ASSERT_EQ(owned.size(), 2u);
  // Two posts of the description in a row both carry the character.
  EXPECT_EQ(search().size(), 2u);
  std::vector<std::string> ids = {templates[0].itemId, templates[1].itemId};
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(owned[0].itemId, ids[0]);
  EXPECT_EQ(owned[1].itemId, ids[1]);
  // The id tells stored items apart, while itemId names the template each was made from.
  EXPECT_NE(owned[0].id, owned[1].id);

  // Each post carries the body set just before it, not the one set after.
  for (itemData& item : owned) {
    item.equip = "1";
    // The same description is reused without waiting for the first post. If a post read its body
    // later, both would send the second item and the first would stay unequipped.
    api.updateItem.setBody(item);
    ApiClient::Post<Result>(api.updateItem);
  }
  ASSERT_TRUE(settleAll());
  for (const itemData& item : search()) {
    EXPECT_EQ(item.equip, "1") << item.itemId;
  }

  // Another player can neither sell nor see them.
  const std::string mine = http().defaultHeaders().at("Authorization");
  signIn("thief");
  api.deleteItem.setBody(owned[0]);
  ApiClient::Post<Result>(api.deleteItem);
  ASSERT_TRUE(settleAll());
  // The search still carries the first player's character in its body, so the empty result shows
  // that the token and not the body decides whose items are listed.
  EXPECT_TRUE(search().empty());
  http().setDefaultHeader("Authorization", mine);
  // Both items are still there for their owner, so the other account's delete had no effect.
  EXPECT_EQ(search().size(), 2u);

  // The same body as the refused attempt, now sent with the owner's header, removes that one item
  // and leaves the other.
  api.deleteItem.setBody(owned[0]);
  ApiClient::Post<Result>(api.deleteItem);
  ASSERT_TRUE(settleAll());
  const std::vector<itemData> left = search();
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0].id, owned[1].id);
}

}  // namespace
