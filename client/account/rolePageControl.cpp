/*
 * Rolls a new character's attributes directly into loadJson's record, shows them, and posts that
 * record once a name is given. The kGroups table drives both awake, which finds the text widgets,
 * and showLines, which fills them, so the two cannot drift apart. Enabling the page counts as a
 * roll, and randomCount is shared by all instances until an advertisement reward resets it. When
 * the free rolls are used up, the prompt with a random verse opens instead and the record keeps
 * its last roll.
 */
#include "account/rolePageControl.h"

#include <cstddef>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "api/ApiClient.h"
#include "api/ApiRequest.h"
#include "api/Result.h"
#include "core/FieldTable.h"
#include "core/global.h"
#include "data/AttributeLine.h"
#include "data/PersonData.h"
#include "data/Xtzz.h"
#include "data/loadJson.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/LayoutFields.h"
#include "platform/Log.h"
#include "platform/widgets/InputField.h"
#include "platform/widgets/Text.h"
#include "rules/CreationDraw.h"
#include "text/NameRules.h"
#include "ui/showWithCopy.h"
#include "ui/tooltip.h"
#include "ui/uiControl.h"

namespace {

using Line = engine::Ref<engine::Text> rolePageControl::*;

// A verse of the advertisement prompt: the line, the breaks under it and its author.
struct Verse {
  std::string_view line;
  // Sets the vertical gap between the verse and its author.
  std::string_view breaks;
  std::string_view author;
};

constexpr Verse kVerses[] = {
    {"一粒灵根埋尘土，千年风雨自成林。", "\n\n\n", "青玄子"},
    {"剑起寒江三万里，心随明月照九州。", "\n \n\n", "孤鸿剑仙"},
    {"莫道凡体无仙骨，一念坚持可通天。", "\n\n\n", "石中客"},
    {"丹炉火暖星河冷，一炷清香问长生。", "\n\n \n", "丹霞真人"},
    {"山高不碍白云飞，路远难阻向道心。", "\n\n\n", "云游子"},
    {"昨日机缘随风去，今朝再向天边求。", "\n \n \n", "拾遗老人"},
    {"灵气如潮终有落，道心似铁永不移。", "\n\n\n", "铁衣散人"},
    {"三千大道皆由我，何须天命定高低。", "\n \n\n", "逆命书生"},
    {"雷劫九重焚旧我，霞光万道铸新身。", "\n\n\n", "渡厄真君"},
    {"闭关百载无人问，一朝出世天下知。", "\n\n \n", "隐山居士"},
    {"星河倒挂千峰静，一叶扁舟渡紫霄。", "\n\n\n", "紫霄散人"},
    {"仙路茫茫多坎坷，且将心事付清风。", "\n \n\n", "清风客"},
    {"手摘星辰非妄语，心开天地自无涯。", "\n\n\n", "摘星客"},
    {"炼器千锤成宝刃，修心万劫见真如。", "\n \n \n", "百炼道人"},
    {"凡尘一梦三生过，醒来犹在旧山中。", "\n\n\n", "梦蝶居士"},
    {"莫叹今朝资质浅，青云之上有天梯。", "\n\n \n", "青云老祖"},
    {"大道无形藏万物，机缘有数待有心。", "\n\n\n", "玄机子"},
    {"静坐观心听天籁，万般造化一念间。", "\n \n\n", "无名散修"},
};

// Pushes each author's name towards the right edge of the prompt.
constexpr std::string_view kVerseIndent = "                                ";
// Comes after kVerseIndent and before the dash; the author's position depends on both together.
constexpr std::string_view kVerseTabs = "\t\t\t\t\t\t\t\t\t";

// A group of the page and the lines found under it by name.
struct Group {
  // Pointers to members let one constant table serve any page instance.
  engine::GameObject* rolePageControl::*object;
  std::string_view path;
  // Each name does double duty: it is the child's name in the scene and the key for AttributeLine
  // and shownLines. Renaming one in the scene means changing it here and there too.
  std::vector<std::pair<std::string_view, Line>> lines;
};

// To add a line to the page, add its member and an entry here; awake and showLines then pick it
// up. The paths must match the scene exactly.
const Group kGroups[] = {
    {&rolePageControl::lgzz,
     "Canvas/角色/中/内容/lgzz",
     {{"jlg", &rolePageControl::jlg},
      {"mlg", &rolePageControl::mlg},
      {"slg", &rolePageControl::slg},
      {"hlg", &rolePageControl::hlg},
      {"tlg", &rolePageControl::tlg}}},
    {&rolePageControl::gfzz,
     "Canvas/角色/中/内容/gfzz",
     {{"df", &rolePageControl::df},
      {"xf", &rolePageControl::xf},
      {"jf", &rolePageControl::jf},
      {"qf", &rolePageControl::qf},
      {"zf", &rolePageControl::zf}}},
    {&rolePageControl::jyzz,
     "Canvas/角色/中/内容/jyzz",
     {{"ld", &rolePageControl::ld}, {"lq", &rolePageControl::lq}}},
    {&rolePageControl::xtzz, "Canvas/角色/中/底部", {{"tz", &rolePageControl::tz}}},
    {&rolePageControl::rwzz,
     "Canvas/角色/中/内容/rwzz",
     {{"hp", &rolePageControl::hp},
      {"mp", &rolePageControl::mp},
      {"dc", &rolePageControl::dc},
      {"mc", &rolePageControl::mc},
      {"ac", &rolePageControl::ac},
      {"mac", &rolePageControl::mac}}},
};

// Both ends of a CreationDraw count as possible results, so one is added for range's excluded
// upper end. For the 18 verses, low 0 and high 17 become range(0, 18), giving an index from 0 to
// 17.
int draw(const CreationDraw& range) {
  return engine::Engine::current().random().range(range.low, range.high + 1);
}

}  // namespace

// Builds the prompt texts once: verse, breaks, indent, tabs, dash, author. Only the last of the 18
// gets the long dash.
rolePageControl::rolePageControl() {
  constexpr std::size_t count = std::size(kVerses);
  sentence.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const Verse& verse = kVerses[i];
    sentence.push_back(std::string(verse.line) + std::string(verse.breaks) +
                       std::string(kVerseIndent) + std::string(kVerseTabs) +
                       (i + 1 == count ? "—" : "-") + std::string(verse.author));
  }
}

void rolePageControl::configure(engine::LayoutFields& fields) {
  fields.object("nickName", [this](engine::GameObject* found) {
    nickName = found->getComponent<engine::InputField>();
  });
}

void rolePageControl::awake() {
  engine::Scene& scene = engine::Engine::current().scene();
  for (const Group& group : kGroups) {
    engine::GameObject* found = scene.find(group.path);
    // Stored even when null, so the member always reflects this lookup; the lines of a missing
    // group are skipped and stay unset.
    this->*group.object = found;
    if (found == nullptr) {
      engine::Log::error("rolePageControl: no object at " + std::string(group.path));
      continue;
    }
    for (const auto& [name, line] : group.lines) {
      engine::GameObject* child = found->findChild(name);
      this->*line = child != nullptr ? child->getComponent<engine::Text>() : nullptr;
      if (!(this->*line)) {
        engine::Log::error("rolePageControl: " + std::string(group.path) + " has no text " +
                           std::string(name));
      }
    }
  }
  // The record is loadJson's own, so a confirm before any roll sends what it holds.
  userData = &loadJson::Instance().userData;
}

void rolePageControl::onEnable() {
  randomProperty();
}

void rolePageControl::randomProperty() {
  // With freeRolls at 3, counts 0, 1 and 2 each allow a roll and the fourth call opens the prompt.
  // As opening the page rolls too, a first visit leaves two more.
  if (randomCount >= freeRolls) {
    openAdvertisementPrompt();
    return;
  }
  userData = &loadJson::Instance().userData;
  for (const CreationDraw& range : kCreationDraws) {
    const int value = draw(range);
    rolledNumbers[std::string(range.field)] = value;
    // The physique is kept as text: the number is turned into an Xtzz and its name is stored and
    // shown at once. Every other draw must carry the name of an int field of PersonData, because
    // the value is written through that name.
    if (range.field == kPhysiqueField) {
      userData->tz = toString(static_cast<Xtzz>(value));
      showWithCopy(tz, shownLines, kPhysiqueField, "先天资质: " + userData->tz);
    } else {
      *fieldByName<int>(*userData, range.field) = value;
    }
  }
  // Runs after the loop so that each line is formatted from a complete set of new values.
  showLines();
  // Counted only here, so a call that ended in the prompt does not raise the count.
  ++randomCount;
}

void rolePageControl::openAdvertisementPrompt() {
  tooltip& notices = tooltip::Instance();
  // Either object may be missing from the layout; the other is still shown.
  for (engine::GameObject* shown : {notices.遮挡, notices.看广告}) {
    if (shown != nullptr) {
      shown->setActive(true);
    }
  }
  const int index = draw({"", 0, static_cast<int>(sentence.size()) - 1});
  engine::GameObject* prompt = notices.看广告;
  engine::Text* verse = prompt != nullptr && prompt->childCount() > 1
                            ? prompt->child(1)->getComponent<engine::Text>()
                            : nullptr;
  // The prompt is already open at this point, so a missing text widget costs only the verse, not
  // the way to the advertisement.
  if (verse == nullptr) {
    engine::Log::error("rolePageControl: the advertisement prompt has no verse at child 1");
    return;
  }
  verse->setText(sentence[static_cast<std::size_t>(index)]);
}

void rolePageControl::showLines() {
  for (const Group& group : kGroups) {
    for (const auto& [name, line] : group.lines) {
      // Names without an AttributeLine are passed over; the physique text is written by
      // randomProperty itself.
      if (const AttributeLine* shown = AttributeLine::named(name)) {
        showWithCopy(this->*line, shownLines, name, shown->format(*userData));
      }
    }
  }
}

// Sends the record as the last roll left it, plus the name and the starting values. A blank name
// stops before the loading notice appears and before the record is touched.
void rolePageControl::checkNext() {
  engine::InputField* field = nickName.get();
  if (field == nullptr) {
    engine::Log::error("rolePageControl: nickName is not set");
    return;
  }
  const std::string name = field->text();
  tooltip& notices = tooltip::Instance();
  if (NameRules::isBlank(name)) {
    notices.openError("请输入名字");
    return;
  }
  notices.loading(true);
  // userData is loadJson's own record, so the created character is the current one.
  userData->nickName = name;
  // A non-zero absorbExp also matters to loginControl::enterGame, which takes 0 together with
  // registerFinish "0" as a character still to be created.
  userData->absorbExp = 10;
  userData->levelName = "炼气一阶";
  userData->hasExp = 0;
  userData->level = 1;

  ApiRequest request(global::url + "/system/user/editGame");
  // The body is set only after all the starting values are in the record, so they are part of what
  // is sent.
  request.setBody(*userData);
  // The handlers use only shared instances and capture nothing from the page, so they can finish
  // after it is gone. Both must end the loading notice.
  ApiClient::Post<Result>(request)
      .Then([](const Result& reply) {
        if (reply.code == 200) {
          uiControl::Instance().jumpPage("主页");
        } else {
          tooltip::Instance().openError(reply.msg);
        }
        tooltip::Instance().loading(false);
      })
      .Catch([](const std::string& message) {
        tooltip::Instance().loading(false);
        tooltip::Instance().openError(message);
      });
}
