/*
 * Tests the character creation page against a game server: rolling the aptitudes, the limit of
 * three rolls, the prompt that follows it, and confirming a name. The page writes its rolls
 * straight into the shared player record, so the tests read that record beside the widgets and the
 * server's stored copy. Tests that confirm a character sign in first, then open the page, then
 * type and tap. The static roll counter carries over between page openings, which is why the
 * fixture and the long rolling loops keep resetting it.
 */
#include "account/rolePageControl.h"

#include <algorithm>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "core/RecordJson.h"
#include "data/Xtzz.h"
#include "data/loadJson.h"
#include "platform/GameObject.h"
#include "platform/widgets/Button.h"
#include "platform/widgets/InputField.h"
#include "platform/widgets/Text.h"
#include "support/GameScene.h"
#include "ui/uiControl.h"

namespace {

constexpr std::string_view kPage = "Canvas/角色";
constexpr std::string_view kRollAgain = "Canvas/角色/重掷";
constexpr std::string_view kConfirm = "Canvas/角色/确定";
constexpr std::string_view kMask = "Canvas/通用信息组件/遮挡";
constexpr std::string_view kPrompt = "Canvas/通用信息组件/看广告";
constexpr std::string_view kLoading = "Canvas/通用信息组件/Loading";
constexpr std::string_view kError = "Canvas/通用信息组件/topDownError";
constexpr std::string_view kMainPage = "Canvas/主页";

// An integer aptitude and the closed range the page rolls it from.
struct Range {
  std::string_view field;
  int low;
  int high;
};

// The ranges of a pair do not overlap: dc1 ends at 4 where dc2 starts at 5, and mc1 and mc2 do the
// same, so a lower bound always stays below its upper one. A change to the page's ranges has to be
// repeated here.
const std::vector<Range> kRanges = {
    {"jlg", 0, 10}, {"mlg", 0, 10}, {"slg", 0, 10}, {"hlg", 0, 10}, {"tlg", 0, 10},
    {"df", 0, 10},  {"xf", 0, 10},  {"jf", 0, 10},  {"qf", 0, 10},  {"zf", 0, 10},
    {"ld", 0, 10},  {"lq", 0, 10},  {"hp", 30, 49}, {"mp", 30, 49}, {"dc1", 1, 4},
    {"dc2", 5, 10}, {"mc1", 1, 4},  {"mc2", 5, 10}, {"ac", 1, 2},   {"mac", 1, 2},
};

// The shipped layout over the real game server, before the character page is opened. The
// main page does not exist yet, so a stand-in takes its name to show where navigation went.
class rolePageControlTest : public GameScene {
 protected:
  void SetUp() override {
    // Static state from an earlier test would otherwise count against this one's three rolls.
    rolePageControl::randomCount = 0;
    GameScene::SetUp();
    engine().step(0.02f);
  }
  // The child starts inactive, so finding the main page active later proves that the page
  // navigated to it.
  void beforeStart() override { object("Canvas").createChild("主页").setActive(false); }

  void TearDown() override {
    rolePageControl::randomCount = 0;
    GameScene::TearDown();
  }

  void typeName(const std::string& name) {
    object("Canvas/角色/nickName").getComponent<engine::InputField>()->setText(name);
  }
  rolePageControl& page() { return *object(kPage).getComponent<rolePageControl>(); }
  PersonData& record() { return loadJson::Instance().userData; }

  void open() { uiControl::Instance().jumpPage("角色"); }
  // Signs in a new account and makes its server record the current one, as login does.
  void signInFresh(const std::string& account) {
    signIn(account);
    // record() returns a reference to the shared record, so this assignment replaces the data that
    // the page reads and rolls into.
    record() = gameInfo().user;
  }
  // Waits until the reply has been handled, so callers can check the outcome at once. A test that
  // needs to see the loading overlay has to tap for itself.
  void confirm(const std::string& name) {
    typeName(name);
    tap(kConfirm);
    ASSERT_TRUE(settleAll());
  }

  // Every line of the page: the group child and the text it shows.
  std::map<std::string, std::string> shownLines() {
    std::map<std::string, std::string> lines;
    for (const char* path :
         {"中/内容/lgzz/jlg", "中/内容/lgzz/mlg", "中/内容/lgzz/slg", "中/内容/lgzz/hlg",
          "中/内容/lgzz/tlg", "中/内容/gfzz/df", "中/内容/gfzz/xf", "中/内容/gfzz/jf",
          "中/内容/gfzz/qf", "中/内容/gfzz/zf", "中/内容/jyzz/ld", "中/内容/jyzz/lq", "中/底部/tz",
          "中/内容/rwzz/hp", "中/内容/rwzz/mp", "中/内容/rwzz/dc", "中/内容/rwzz/mc",
          "中/内容/rwzz/ac", "中/内容/rwzz/mac"}) {
      lines[path] = text(std::string(kPage) + "/" + path);
    }
    return lines;
  }

 private:
};

TEST_F(rolePageControlTest, OpeningRollsOnceAndShowsEveryLine) {
  record().nickName = "旧名";
  record().level = 7;
  record().levelName = "筑基一阶";
  record().hasExp = 123;
  record().absorbExp = 4;
  open();

  EXPECT_EQ(rolePageControl::randomCount, 1);
  const PersonData& r = record();
  const auto n = [](int value) { return std::to_string(value); };
  // The two attack lines differ in spacing: 2 and 7 read "物攻: 2 - 7" but "法攻: 2 -7", with no space
  // after the second dash. The comparison is exact, so tidying either side alone fails the test.
  const std::map<std::string, std::string> expected = {
      {"中/内容/lgzz/jlg", "金灵根: " + n(r.jlg)},
      {"中/内容/lgzz/mlg", "木灵根: " + n(r.mlg)},
      {"中/内容/lgzz/slg", "水灵根: " + n(r.slg)},
      {"中/内容/lgzz/hlg", "火灵根: " + n(r.hlg)},
      {"中/内容/lgzz/tlg", "土灵根: " + n(r.tlg)},
      {"中/内容/gfzz/df", "刀法: " + n(r.df)},
      {"中/内容/gfzz/xf", "枪法: " + n(r.xf)},
      {"中/内容/gfzz/jf", "剑法: " + n(r.jf)},
      {"中/内容/gfzz/qf", "拳法: " + n(r.qf)},
      {"中/内容/gfzz/zf", "掌法: " + n(r.zf)},
      {"中/内容/jyzz/ld", "炼丹: " + n(r.ld)},
      {"中/内容/jyzz/lq", "炼器: " + n(r.lq)},
      {"中/底部/tz", "先天资质: " + r.tz},
      {"中/内容/rwzz/hp", "气血: " + n(r.hp)},
      {"中/内容/rwzz/mp", "灵气: " + n(r.mp)},
      {"中/内容/rwzz/dc", "物攻: " + n(r.dc1) + " - " + n(r.dc2)},
      {"中/内容/rwzz/mc", "法攻: " + n(r.mc1) + " -" + n(r.mc2)},
      {"中/内容/rwzz/ac", "物防: " + n(r.ac)},
      {"中/内容/rwzz/mac", "法防: " + n(r.mac)},
  };
  EXPECT_EQ(shownLines(), expected);
  EXPECT_TRUE(parseXtzz(r.tz).has_value()) << r.tz;
  // A roll touches the aptitudes only.
  EXPECT_EQ(r.nickName, "旧名");
  EXPECT_EQ(r.level, 7);
  EXPECT_EQ(r.levelName, "筑基一阶");
  EXPECT_EQ(r.hasExp, 123);
  EXPECT_EQ(r.absorbExp, 4);
}

TEST_F(rolePageControlTest, RollsCoverTheirRangesAndNeverTheLastPhysique) {
  open();
  std::map<std::string_view, std::set<int>> seen;
  std::set<std::string> physiques;
  // Forty seeds with fifty rolls each give 2000 rolls. The seeds are fixed, so a failure can be
  // repeated.
  for (std::uint32_t seed = 1; seed <= 40; ++seed) {
    engine().random().seed(seed);
    for (int i = 0; i < 50; ++i) {
      // Clearing the counter before each roll keeps the limit of three from stopping the loop.
      rolePageControl::randomCount = 0;
      page().randomProperty();
      const PersonData& r = record();
      for (const Range& range : kRanges) {
        seen[range.field].insert(*r.intField(range.field));
      }
      physiques.insert(r.tz);
      ASSERT_LT(r.dc1, r.dc2);
      ASSERT_LT(r.mc1, r.mc2);
    }
  }
  for (const Range& range : kRanges) {
    std::set<int> whole;
    for (int v = range.low; v <= range.high; ++v) {
      whole.insert(v);
    }
    // Comparing whole sets works both ways: a value outside the range fails, and so does a value
    // inside it that never came up.
    EXPECT_EQ(seen[range.field], whole) << range.field;
  }
  // The last name is left out by position. The check by name after it would still notice if the
  // list were reordered and that physique became rollable.
  const std::set<std::string> rollable(XtzzNames.begin(), XtzzNames.end() - 1);
  EXPECT_EQ(physiques, rollable);
  EXPECT_FALSE(physiques.count("周天星辰体"));
}

TEST_F(rolePageControlTest, SameSeedRollsTheSameCharacter) {
  open();
  const auto rollWith = [this](std::uint32_t seed) {
    engine().random().seed(seed);
    rolePageControl::randomCount = 0;
    page().randomProperty();
    return RecordJson::toText(record());
  };
  const std::string first = rollWith(77);
  // A roll under another seed moves the generator on, so the match that follows must come from
  // reseeding and not from leftover state.
  rollWith(78);
  EXPECT_EQ(rollWith(77), first);
}

TEST_F(rolePageControlTest, AfterThreeRollsTheAdvertisementPromptOpensAndNothingChanges) {
  open();
  // Opening the page used the first roll. These two taps bring the count to three, which is still
  // allowed without a prompt.
  tap(kRollAgain);
  tap(kRollAgain);
  EXPECT_EQ(rolePageControl::randomCount, 3);
  EXPECT_FALSE(active(kPrompt));
  const std::string rolled = RecordJson::toText(record());
  const auto lines = shownLines();

  tap(kRollAgain);
  EXPECT_TRUE(active(kMask));
  EXPECT_TRUE(active(kPrompt));
  // The verse is picked from the page's list, so any entry is accepted as long as the prompt shows
  // it unchanged.
  const auto& verses = page().sentence;
  const std::string verse = text(std::string(kPrompt) + "/诗句");
  EXPECT_NE(std::find(verses.begin(), verses.end(), verse), verses.end()) << verse;
  // The same text is also looked up by position, so the order of the prompt's children matters:
  // the verse has to stay at index 1.
  EXPECT_EQ(object(kPrompt).child(1)->getComponent<engine::Text>()->text(), verse);
  EXPECT_EQ(rolePageControl::randomCount, 3);
  EXPECT_EQ(RecordJson::toText(record()), rolled);
  EXPECT_EQ(shownLines(), lines);

  // The reward gives three more rolls; the fourth opens the prompt again.
  rolePageControl::randomCount = 0;
  object(kPrompt).setActive(false);
  object(kMask).setActive(false);
  for (int i = 0; i < 3; ++i) {
    tap(kRollAgain);
    EXPECT_FALSE(active(kPrompt)) << "roll " << i + 1;
  }
  EXPECT_NE(RecordJson::toText(record()), rolled);
  tap(kRollAgain);
  EXPECT_TRUE(active(kPrompt));
  EXPECT_EQ(rolePageControl::randomCount, 3);
}

TEST_F(rolePageControlTest, EnteringWithTheRollsSpentShowsThePromptAndKeepsTheRecord) {
  // Opening the page asks for a roll like a tap does. With three already spent it must lead to the
  // prompt and leave the held record alone.
  rolePageControl::randomCount = 3;
  record().jlg = 9;
  record().tz = "星辰之体";
  const std::string held = RecordJson::toText(record());
  open();
  EXPECT_TRUE(active(kMask));
  EXPECT_TRUE(active(kPrompt));
  EXPECT_EQ(RecordJson::toText(record()), held);
  EXPECT_EQ(rolePageControl::randomCount, 3);
}

TEST_F(rolePageControlTest, VersesKeepTheirLayout) {
  const auto& verses = page().sentence;
  ASSERT_EQ(verses.size(), 18u);
  // A line, three breaks with at most spaces between them, spaces, nine tabs, then the dash
  // and the author.
  const std::regex layout("[^\\n\\t]+\\n *\\n *\\n +\\t{9}([^\\t]+)");
  for (std::size_t i = 0; i < verses.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "verse " << i << ": " << verses[i]);
    std::smatch parts;
    ASSERT_TRUE(std::regex_match(verses[i], parts, layout));
    const std::string signature = parts[1];
    // All verses but the last sign with a plain hyphen; the last uses a long dash. That dash takes
    // three bytes in UTF-8 against one for the hyphen, so the signature is cut by dash.size() and
    // not by a fixed count.
    const std::string dash = i + 1 < verses.size() ? "-" : "—";
    ASSERT_EQ(signature.substr(0, dash.size()), dash);
    const std::string author = signature.substr(dash.size());
    EXPECT_FALSE(author.empty());
    EXPECT_EQ(author.find_first_of(" \t\n-"), std::string::npos);
    // The long dash is searched for as a whole string. find_first_of works byte by byte and could
    // match one of its bytes inside an ordinary Chinese character.
    EXPECT_EQ(author.find("—"), std::string::npos);
  }
  // A set drops duplicates, so equal sizes mean that no verse appears twice.
  EXPECT_EQ(std::set<std::string>(verses.begin(), verses.end()).size(), verses.size());
}

TEST_F(rolePageControlTest, ABlankNameIsRefusedWithoutAskingTheServer) {
  open();
  // ASCII and Unicode white space: no-break, em, ideographic, ogham, line and paragraph
  // separators, next line.
  for (const char* name :
       {"", " ", "   ", "\t \n", "\u3000\u3000", " \u3000 ", "\u00a0", "\u2003\u2003",
        " \u00a0\u3000", "\u1680\u205f", "\u2028\u2029", "\u0085", "\u202f\u2009"}) {
    SCOPED_TRACE(testing::Message() << "name \"" << name << "\"");
    // Hides the message of the previous name, so the check after the tap can only see the one this
    // name caused.
    object(kError).setActive(false);
    typeName(name);
    tap(kConfirm);
    EXPECT_TRUE(active(kError));
    EXPECT_EQ(text(kError), "请输入名字");
    EXPECT_FALSE(active(kLoading));
    EXPECT_EQ(http().outstanding(), 0u);
    EXPECT_TRUE(active(kPage));
    // A successful creation sets the level to 1, so any other level shows that the refusal came
    // before the record was touched.
    EXPECT_NE(record().level, 1);
  }
}

TEST_F(rolePageControlTest, ACreatedCharacterKeepsItsRollAndGoesToTheMainPage) {
  signInFresh("daoyou");
  open();
  tap(kRollAgain);
  // Takes a copy, not a reference, because confirming changes the shared record and the stored
  // aptitudes are compared with the roll afterwards.
  const PersonData rolled = record();

  // The leading space is deliberate: a name with some visible text is accepted, and neither the
  // page nor the server may trim it.
  typeName(" 青云子");
  tap(kConfirm);
  // The overlay is only visible while the request is under way, so this check has to come before
  // settleAll().
  EXPECT_TRUE(active(kLoading));
  ASSERT_TRUE(settleAll());

  EXPECT_TRUE(active(kMainPage));
  EXPECT_FALSE(active(kPage));
  EXPECT_FALSE(active(kLoading));
  EXPECT_FALSE(active(kError));
  // The name is kept as typed; the new character starts at the first level.
  EXPECT_EQ(record().nickName, " 青云子");
  EXPECT_EQ(record().level, 1);
  EXPECT_EQ(record().levelName, "炼气一阶");
  EXPECT_EQ(record().absorbExp, 10);
  EXPECT_EQ(record().hasExp, 0);

  // The server stores the name as the page shows it.
  const PersonData stored = gameInfo().user;
  EXPECT_EQ(stored.nickName, " 青云子");
  EXPECT_EQ(stored.tz, rolled.tz);
  for (const Range& range : kRanges) {
    EXPECT_EQ(stored.intField(range.field), rolled.intField(range.field)) << range.field;
  }
  EXPECT_EQ(stored.level, 1);
  EXPECT_EQ(stored.levelName, "炼气一阶");
}

// The server checks every aptitude against its creation range: the lowest and the highest
// value the page ever rolled, for each field at once, are both accepted.
TEST_F(rolePageControlTest, TheServerAcceptsTheExtremesOfThePagesRolls) {
  open();
  std::map<std::string_view, std::pair<int, int>> extremes;
  // The start values lie outside the list on both sides, so the first roll replaces both: index 4
  // turns the pair into {4, 4}.
  std::pair<int, int> physique{XtzzCount, -1};
  engine().random().seed(5);
  for (int i = 0; i < 2000; ++i) {
    rolePageControl::randomCount = 0;
    page().randomProperty();
    for (const Range& range : kRanges) {
      const int value = *record().intField(range.field);
      // try_emplace starts a new field at {value, value} and leaves a known one alone. The binding
      // copies the pair, so the result has to be written back: {3, 7} with a 9 becomes {3, 9}.
      auto [low, high] = extremes.try_emplace(range.field, value, value).first->second;
      extremes[range.field] = {std::min(low, value), std::max(high, value)};
    }
    const int tz = static_cast<int>(*parseXtzz(record().tz));
    physique = {std::min(physique.first, tz), std::max(physique.second, tz)};
  }

  for (const bool highest : {false, true}) {
    SCOPED_TRACE(highest ? "highest" : "lowest");
    const std::string suffix = highest ? "high" : "low";
    // Each pass uses its own account and character name, since the server refuses a name that is
    // already taken.
    signInFresh("extreme" + suffix);
    uiControl::Instance().jumpPage("角色");
    for (const auto& [field, range] : extremes) {
      // Opening the page rolls, so the extremes are written only afterwards; set earlier, they
      // would be overwritten.
      record().setIntField(field, highest ? range.second : range.first);
    }
    record().tz = std::string(XtzzNames[highest ? physique.second : physique.first]);
    confirm("极" + suffix);
    EXPECT_FALSE(active(kError)) << text(kError);
    EXPECT_TRUE(active(kMainPage));
  }
}

TEST_F(rolePageControlTest, ARefusalShowsTheServersMessageAndStaysForAnotherTry) {
  // Another account takes the name first, which makes the first attempt below a duplicate on the
  // server.
  createCharacter("first", "青云子");
  signInFresh("second");
  open();
  const std::string rolled = RecordJson::toText(record());

  confirm("青云子");
  EXPECT_TRUE(active(kError));
  EXPECT_EQ(text(kError), "道号已被占用");
  EXPECT_FALSE(active(kLoading));
  EXPECT_TRUE(active(kPage));
  EXPECT_FALSE(active(kMainPage));
  // The snapshot was taken as text before the attempt, so it cannot change with the record. jlg
  // serves as the sample that the roll survived the refusal.
  EXPECT_EQ(record().jlg, *RecordJson::fromText<PersonData>(rolled).value->intField("jlg"));

  confirm("紫霄");
  EXPECT_TRUE(active(kMainPage));
  EXPECT_EQ(gameInfo().user.nickName, "紫霄");
}

TEST_F(rolePageControlTest, ATransportFailureHidesTheOverlayAndShowsTheFailure) {
  expectLogError("/system/user/editGame failed: no reply");
  signInFresh("offline");
  open();
  // Nothing listens on port 1 of loopback.
  global::url = "http://127.0.0.1:1";
  // A direct request to the same dead address yields the failure text to expect, so the test does
  // not hard-code wording that comes from the transport.
  const auto direct =
      settle(ApiClient::Post<Result>(ApiRequest(global::url + "/system/user/editGame")));
  ASSERT_TRUE(direct.failure);

  confirm("青云子");
  EXPECT_FALSE(active(kLoading));
  EXPECT_TRUE(active(kError));
  EXPECT_EQ(text(kError), *direct.failure);
  EXPECT_TRUE(active(kPage));
  EXPECT_FALSE(active(kMainPage));
}

}  // namespace
