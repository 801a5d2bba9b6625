/*
 * Executes a script line by line and ends at the first failure. run skips blank lines, parses each
 * remaining one and hands the command to execute, which looks the object up by path and acts
 * through the driver, the engine or the object's widgets. A failure travels back as an
 * expected/found pair, and nullopt means success. run alone turns the outcome into an exit code
 * and prints the failure with the script's name and line number.
 */
#include "platform/headless/ScriptRunner.h"

#include <chrono>
#include <cmath>
#include <istream>
#include <ostream>

#include "platform/Engine.h"
#include "platform/headless/HeadlessDriver.h"
#include "platform/widgets/InputField.h"
#include "platform/widgets/Text.h"

namespace engine {

namespace {

constexpr int kFailed = 1;
constexpr int kInterrupted = 130;

// A text on one line, in quotes, as failures and dumps show it.
std::string shown(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    out += c == '\n' ? std::string("\\n") : std::string(1, c);
  }
  return out + "\"";
}

ScriptCommand::Error missing(const std::string& expected) {
  return {expected, "no object"};
}

std::string seconds(float value) {
  std::string text = std::to_string(value);
  // to_string writes six decimals, so 2.500000 becomes 2.5. For 10.000000 the erase stops at the
  // point, which keeps the zero of 10, and the point goes next.
  text.erase(text.find_last_not_of('0') + 1);
  if (text.back() == '.') {
    text.pop_back();
  }
  return text + " s";
}

}  // namespace

ScriptRunner::ScriptRunner(HeadlessDriver& driver, std::ostream& out, std::ostream& err)
    : driver_(driver), engine_(driver.engine()), out_(out), err_(err) {}

int ScriptRunner::run(std::istream& script, const std::string& name) {
  std::string line;
  // Skipped lines are counted too, so the number matches the script as an editor shows it.
  for (int number = 1; std::getline(script, line); ++number) {
    if (ScriptCommand::isBlank(line)) {
      continue;
    }
    const std::string where = name + ":" + std::to_string(number) + ": ";
    ScriptCommand::Error error;
    auto command = ScriptCommand::parse(line, error);
    std::optional<ScriptCommand::Error> failure =
        command ? execute(*command, where) : std::optional(error);
    if (failure) {
      // Blank lines were skipped above, so both searches find a character.
      const auto first = line.find_first_not_of(" \t");
      const auto last = line.find_last_not_of(" \t\r");
      err_ << where << line.substr(first, last - first + 1) << "\n  expected: " << failure->expected
           << "\n  found: " << failure->found << std::endl;
      return kFailed;
    }
    // Checked before quit, so a signal that arrived by then gives 130 rather than 0.
    if (HeadlessDriver::stopRequested()) {
      err_ << where << "stopped by a signal" << std::endl;
      return kInterrupted;
    }
    if (command->kind == ScriptCommand::Kind::Quit) {
      return 0;
    }
  }
  // A stop also ends the wait for the next line.
  if (HeadlessDriver::stopRequested()) {
    err_ << name << ": stopped by a signal" << std::endl;
    return kInterrupted;
  }
  return 0;
}

std::optional<ScriptCommand::Error> ScriptRunner::execute(const ScriptCommand& command,
                                                          const std::string& where) {
  using Kind = ScriptCommand::Kind;
  // A null object is no failure yet: inactive passes on one, and until may see the object appear
  // later.
  GameObject* object = command.path.empty() ? nullptr : engine_.scene().find(command.path);
  switch (command.kind) {
    case Kind::Tap:
      return tap(object);
    case Kind::Type:
      return type(object, command.text);
    case Kind::Wait:
      driver_.wait(command.seconds);
      return std::nullopt;
    case Kind::Until: {
      const bool done = driver_.waitUntil(
          [&] {
            // Looked up again at each check, because a frame may create or destroy the object and
            // an earlier pointer could dangle.
            object = engine_.scene().find(command.path);
            return !matches(object, command);
          },
          command.seconds);
      if (done) {
        return std::nullopt;
      }
      // waitUntil gives up right after a failed check, with no frame in between, so this finds the
      // same failure and the optional holds a value.
      auto failure = matches(object, command);
      failure->expected += " within " + seconds(command.seconds);
      return failure;
    }
    case Kind::Expect:
      return matches(object, command);
    case Kind::Active:
      if (object == nullptr) {
        return missing("an active object");
      }
      if (!object->activeInHierarchy()) {
        return ScriptCommand::Error{"an active object", "inactive"};
      }
      return std::nullopt;
    case Kind::Inactive:
      if (object != nullptr && object->activeInHierarchy()) {
        return ScriptCommand::Error{"no object or an inactive one", "active"};
      }
      return std::nullopt;
    case Kind::Dump:
      if (command.path.empty()) {
        for (GameObject* top : engine_.scene().root().children()) {
          dump(*top, 0);
        }
      } else if (object == nullptr) {
        return missing("an object to dump");
      } else {
        dump(*object, 0);
      }
      out_.flush();
      return std::nullopt;
    case Kind::Pause:
      engine_.pause();
      return std::nullopt;
    case Kind::Resume:
      // The device clock counts whole seconds.
      engine_.wallClock().advance(std::chrono::seconds(std::llround(command.seconds)));
      engine_.resume();
      return std::nullopt;
    case Kind::Screenshot: {
      std::string error;
      // A refused screenshot is only noted and the script goes on, so the same script also runs
      // where nothing is drawn.
      if (!engine_.renderer().screenshot(command.text, error)) {
        err_ << where << "screenshot: " << error << std::endl;
      }
      return std::nullopt;
    }
    case Kind::Quit:
      engine_.quit();
      return std::nullopt;
  }
  return std::nullopt;
}

std::optional<ScriptCommand::Error> ScriptRunner::tap(GameObject* object) {
  const std::string expected = "an active object with a control that takes taps";
  if (object == nullptr) {
    return missing(expected);
  }
  if (!object->activeInHierarchy()) {
    return ScriptCommand::Error{expected, "inactive"};
  }
  bool takesTaps = false;
  for (const auto& c : object->components()) {
    // One interactive component among them is enough.
    takesTaps = takesTaps || c->interactive();
  }
  if (!takesTaps) {
    return ScriptCommand::Error{expected, "no control"};
  }
  const Vector3 corner = object->position();
  const Vector2 size = object->size();
  // Aims at the centre: a corner at (100, 40) and a size of 80 by 20 give (140, 50). The object is
  // passed along with the point.
  engine_.input().press({corner.x + size.x / 2, corner.y + size.y / 2}, object);
  // Press and release get a frame each, so the game runs once with the pointer held and once after
  // it is let go before the next command starts.
  driver_.frame();
  engine_.input().release();
  driver_.frame();
  return std::nullopt;
}

std::optional<ScriptCommand::Error> ScriptRunner::type(GameObject* object,
                                                       const std::string& text) {
  const std::string expected = "an active object with an InputField";
  if (object == nullptr) {
    return missing(expected);
  }
  if (!object->activeInHierarchy()) {
    return ScriptCommand::Error{expected, "inactive"};
  }
  auto* field = object->getComponent<InputField>();
  if (field == nullptr) {
    return ScriptCommand::Error{expected, "no InputField"};
  }
  // Replaces the whole text instead of adding to it. Unlike tap, this steps no frame, so whatever
  // needs one waits for a later command.
  field->setText(text);
  field->submit();
  return std::nullopt;
}

// Returns nullopt on a match, which is why until negates the result. The text is read afresh at
// each call.
std::optional<ScriptCommand::Error> ScriptRunner::matches(GameObject* object,
                                                          const ScriptCommand& command) {
  const std::string expected = "a text matching " + shown(command.text);
  if (object == nullptr) {
    return missing(expected);
  }
  const Text* text = object->getComponentInChildren<Text>();
  if (text == nullptr) {
    return ScriptCommand::Error{expected, "no Text"};
  }
  // A match anywhere is enough: the pattern 10 accepts 2100, while ^10$ does not.
  if (!std::regex_search(text->text(), command.pattern)) {
    return ScriptCommand::Error{expected, shown(text->text())};
  }
  return std::nullopt;
}

// Prints the tree depth first, two spaces per level. An inactive object ends its branch, so
// nothing below it is printed.
void ScriptRunner::dump(GameObject& object, int depth) {
  if (!object.activeInHierarchy()) {
    return;
  }
  out_ << std::string(static_cast<std::size_t>(depth) * 2, ' ') << object.path();
  // An object with both a Text and an InputField shows only the Text.
  if (const auto* text = object.getComponent<Text>()) {
    out_ << "  " << shown(text->text());
  } else if (const auto* field = object.getComponent<InputField>()) {
    // A password never reaches the output in the clear.
    const std::string& typed = field->text();
    out_ << "  "
         << shown(field->password ? std::string(InputField::characterCount(typed), '*') : typed);
  }
  out_ << "\n";
  for (GameObject* child : object.children()) {
    dump(*child, depth + 1);
  }
}

}  // namespace engine
