/*
 * Works on two copies of the server's record: userData, which add() and minus() edit, and
 * normalUserData, the floor below which minus() does not go. awake() binds the text widgets to
 * scene paths through the kGroups table, and updateText() walks the same table to fill them. Each
 * opening fetches the record and replaces both copies once its reply is accepted. Edits stay on
 * the page until check() hands them to loadJson and posts them.
 */
#include "cultivation/roleCheck.h"

#include <string_view>
#include <utility>

#include "api/ApiClient.h"
#include "api/InfoResult.h"
#include "api/Result.h"
#include "api/apiControl.h"
#include "core/FieldTable.h"
#include "core/global.h"
#include "core/globalFunc.h"
#include "data/AttributeLine.h"
#include "data/loadJson.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/LayoutFields.h"
#include "platform/Log.h"
#include "platform/widgets/Button.h"
#include "platform/widgets/Text.h"
#include "ui/showWithCopy.h"
#include "ui/tooltip.h"

namespace {

using Line = engine::Ref<engine::Text> roleCheck::*;

// The sheet's own lines beside the aptitude and combat lines.
const std::pair<Line, AttributeLine> kOwnLines[] = {
    {&roleCheck::syds, {"剩余点数: ", "allowPoint"}},
    {&roleCheck::absorbExp, {"吸收灵气: ", "absorbExp"}},
};

// A group of the sheet and its lines, found under it by name; an empty name is the group's
// own text widget.
struct Group {
  // Pointers to members let one constant table serve any instance: awake() assigns through them
  // and updateText() reads through them.
  engine::GameObject* roleCheck::*object;
  std::string_view path;
  std::vector<std::pair<std::string_view, Line>> lines;
};

// Each name is used twice, as the child to find under the group's path and as the key for
// AttributeLine::named(). Renaming a scene object therefore means keeping both uses in step.
const Group kGroups[] = {
    {&roleCheck::lgzz,
     "Canvas/内视/中/内容/lgzz",
     {{"jlg", &roleCheck::jlg},
      {"mlg", &roleCheck::mlg},
      {"slg", &roleCheck::slg},
      {"hlg", &roleCheck::hlg},
      {"tlg", &roleCheck::tlg}}},
    {&roleCheck::gfzz,
     "Canvas/内视/中/内容/gfzz",
     {{"df", &roleCheck::df},
      {"xf", &roleCheck::xf},
      {"jf", &roleCheck::jf},
      {"qf", &roleCheck::qf},
      {"zf", &roleCheck::zf}}},
    {&roleCheck::jyzz,
     "Canvas/内视/中/内容/jyzz",
     {{"ld", &roleCheck::ld}, {"lq", &roleCheck::lq}, {"xslq", &roleCheck::absorbExp}}},
    {&roleCheck::xtzz, "Canvas/内视/上/xtzz", {{"", &roleCheck::tz}}},
    {&roleCheck::rwzz,
     "Canvas/内视/中/内容/rwzz",
     {{"hp", &roleCheck::hp},
      {"mp", &roleCheck::mp},
      {"dc", &roleCheck::dc},
      {"mc", &roleCheck::mc},
      {"ac", &roleCheck::ac},
      {"mac", &roleCheck::mac}}},
};

// The result is empty when the object is missing, which is logged, and also when it carries no
// Text.
engine::Ref<engine::Text> textAt(std::string_view path) {
  engine::GameObject* found = engine::Engine::current().scene().find(path);
  if (found == nullptr) {
    engine::Log::error("roleCheck: no object at " + std::string(path));
    return nullptr;
  }
  return found->getComponent<engine::Text>();
}

}  // namespace

void roleCheck::configure(engine::LayoutFields& fields) {
  fields.object("levelName", [this](engine::GameObject* found) {
    levelName = found->getComponent<engine::Text>();
  });
  fields.object("checkButton", [this](engine::GameObject* found) { checkButton = found; });
  fields.object("buttonDownPanel", [this](engine::GameObject* found) { buttonDownPanel = found; });
  // Only the paths are stored here. awake() resolves them, so the layout has to be applied before
  // it runs.
  最大最小Paths = fields.texts("最大最小");
}

void roleCheck::awake() {
  engine::Scene& scene = engine::Engine::current().scene();
  for (const Group& group : kGroups) {
    engine::GameObject* found = scene.find(group.path);
    // Stored even when null. The lines of a missing group are then skipped, so their widgets are
    // left unbound and the other groups still load.
    this->*group.object = found;
    if (found == nullptr) {
      engine::Log::error("roleCheck: no object at " + std::string(group.path));
      continue;
    }
    for (const auto& [name, line] : group.lines) {
      engine::GameObject* holder = name.empty() ? found : found->findChild(name);
      this->*line = holder != nullptr ? holder->getComponent<engine::Text>() : nullptr;
      if (!(this->*line)) {
        engine::Log::error("roleCheck: " + std::string(group.path) + " has no text " +
                           std::string(name));
      }
    }
  }
  nickName = textAt("Canvas/内视/上/nickName");
  syds = textAt("Canvas/内视/下/syds");
  buttonUpPanel = scene.find("Canvas/内视/中");
  if (buttonUpPanel == nullptr) {
    engine::Log::error("roleCheck: no object at Canvas/内视/中");
  }
  最大最小.clear();
  for (const std::string& path : 最大最小Paths) {
    // A path starting with "./" is looked up from this object, without those two characters:
    // "./a/b" becomes "a/b" under it. Any other path is looked up in the scene.
    engine::GameObject* found =
        path.starts_with("./") ? gameObject()->find(path.substr(2)) : scene.find(path);
    if (found == nullptr) {
      engine::Log::error("roleCheck: no object at " + path);
      continue;
    }
    // Only found objects are added, which is why openCloseButton() uses the entries without a null
    // check.
    最大最小.push_back(found);
  }
}

void roleCheck::onEnable() {
  // The reply may come after the page is gone, or after a later opening whose points are
  // being spent: only the latest opening's reply is shown.
  const int opening = ++openings;
  ApiClient::Get<InfoResult>(global::url + "/getGameInfo")
      .Then([self = engine::Ref<roleCheck>(this), opening](const InfoResult& reply) {
        roleCheck* page = self.get();
        // If the page is opened twice, the first reply carries 1 while openings is 2, so it is
        // dropped. Accepting it would overwrite points spent since the second reply.
        if (page == nullptr || page->openings != opening || reply.code != 200) {
          return;
        }
        tooltip::Instance().openSuccess("凝神静气,上观天地，内视五脏六腑，你成功进入人体小世界");
        page->userData = reply.user;
        showWithCopy(page->nickName, page->shownLines, "nickName", page->userData.nickName);
        // The baseline has to be a separate copy; if it shared data with userData, each add()
        // would raise the floor that minus() compares with.
        page->normalUserData = globalFunc::DeepCopyByReflection(reply.user);
        // Both calls read userData, so they come after it has been replaced.
        page->openCloseButton();
        page->updateText();
      });
  // Sets the controls from the record held so far, without waiting for the reply, which sets them
  // again.
  openCloseButton();
}

void roleCheck::openCloseButton() {
  const bool open = userData.allowPoint >= 1;
  if (buttonUpPanel != nullptr) {
    buttonUpPanel->visit([open](engine::GameObject& object) {
      // Only objects with a Button are switched, since the panel also contains the attribute
      // groups, whose plain text must stay visible.
      if (object.getComponent<engine::Button>() != nullptr) {
        object.setActive(open);
      }
    });
  }
  for (engine::GameObject* control : 最大最小) {
    control->setActive(open);
  }
  if (checkButton != nullptr) {
    checkButton->setActive(open);
  }
}

void roleCheck::updateText() {
  showWithCopy(levelName, shownLines, "levelName", userData.levelName);
  showWithCopy(tz, shownLines, "tz", userData.tz);
  for (const Group& group : kGroups) {
    for (const auto& [name, line] : group.lines) {
      // Names without an attribute line are passed over here; tz is written directly above, and
      // the kOwnLines entries follow below.
      if (const AttributeLine* shown = AttributeLine::named(name)) {
        show(this->*line, name, *shown);
      }
    }
  }
  for (const auto& [line, shown] : kOwnLines) {
    show(this->*line, shown.first, shown);
  }
}

void roleCheck::show(const engine::Ref<engine::Text>& widget, std::string_view name,
                     const AttributeLine& line) {
  for (std::string_view field : {line.first, line.second}) {
    // A name that matches no int field yields null and is skipped, so a line can carry one number
    // or two.
    if (const int* number = fieldByName<int>(std::as_const(userData), field)) {
      shownNumbers[std::string(field)] = *number;
    }
  }
  showWithCopy(widget, shownLines, name, line.format(userData));
}

void roleCheck::add(const std::string& property) {
  if (userData.allowPoint <= 0) {
    return;
  }
  // The field is raised before the point is taken, so an unknown name costs nothing.
  if (!userData.addToIntField(property, 1)) {
    engine::Log::error("roleCheck: no integer field " + property);
    return;
  }
  --userData.allowPoint;
  // Only the texts are refreshed. After the last point is spent the controls stay visible, so
  // points can still be taken back until openCloseButton() runs again.
  updateText();
}

void roleCheck::minus(const std::string& property) {
  const auto current = userData.intField(property);
  const auto baseline = normalUserData.intField(property);
  if (!current || !baseline) {
    engine::Log::error("roleCheck: no integer field " + property);
    return;
  }
  // With a field opened at 10 and 3 points, one add() gives 11 and 2, one minus() restores 10 and
  // 3, and a further minus() stops here. The field and allowPoint thus keep the same sum.
  if (*current <= *baseline) {
    return;
  }
  userData.setIntField(property, *current - 1);
  ++userData.allowPoint;
  updateText();
}

void roleCheck::check() {
  loadJson::Instance().userData = globalFunc::DeepCopyByReflection(userData);
  ApiRequest& request = apiControl::Instance().addPoint;
  request.setBody(userData);
  ApiClient::Post<Result>(request).Then([](const Result& reply) {
    if (reply.code == 200) {
      tooltip::Instance().openSuccess(reply.msg);
      loadJson::Instance().needUpdate();
    } else {
      tooltip::Instance().openError(reply.msg);
    }
  });
  // Runs without waiting for the reply: with allowPoint at 0 the controls disappear at once, and
  // with 1 or more they remain.
  openCloseButton();
}
