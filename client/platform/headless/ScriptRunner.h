#pragma once

#include <iosfwd>
#include <optional>
#include <string>

#include "platform/headless/ScriptCommand.h"

namespace engine {

class Engine;
class GameObject;
class HeadlessDriver;

// Plays an automation script against the running scene the way a player would: taps, typing,
// waiting, and checks of what is on screen. Dumps go to out; failures and notes go to err.
class ScriptRunner {
 public:
  ScriptRunner(HeadlessDriver& driver, std::ostream& out, std::ostream& err);

  // Runs the script to its end or its quit; name is shown in failures. Returns the exit code:
  // 0 when every command passed, 1 at the first failure (reported as "NAME:LINE: COMMAND"
  // with what was expected and what was found), 130 when a signal stopped it.
  int run(std::istream& script, const std::string& name);

 private:
  std::optional<ScriptCommand::Error> execute(const ScriptCommand& command,
                                              const std::string& where);
  std::optional<ScriptCommand::Error> tap(GameObject* object);
  std::optional<ScriptCommand::Error> type(GameObject* object, const std::string& text);
  std::optional<ScriptCommand::Error> matches(GameObject* object, const ScriptCommand& command);
  void dump(GameObject& object, int depth);

  HeadlessDriver& driver_;
  Engine& engine_;
  std::ostream& out_;
  std::ostream& err_;
};

}  // namespace engine
