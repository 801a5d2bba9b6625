#pragma once

#include <optional>
#include <regex>
#include <string>
#include <string_view>

namespace engine {

// One line of an automation script, parsed.
struct ScriptCommand {
  enum class Kind {
    Tap,
    Type,
    Wait,
    Until,
    Expect,
    Active,
    Inactive,
    Dump,
    Pause,
    Resume,
    Screenshot,
    Quit
  };
  // What a command (or a line that is no command) wanted and what it got.
  struct Error {
    std::string expected;
    std::string found;
  };

  Kind kind = Kind::Quit;
  std::string path;    // the object; empty for dump of the whole scene
  std::string text;    // type's text, the pattern's source, screenshot's file
  std::regex pattern;  // expect, until
  float seconds = 0;   // wait, until's timeout, resume

  // True for lines that hold no command: blank, or a comment starting with '#'.
  static bool isBlank(std::string_view line);
  // Parses a line that is not blank; on failure error says why.
  static std::optional<ScriptCommand> parse(std::string_view line, Error& error);
};

}  // namespace engine
