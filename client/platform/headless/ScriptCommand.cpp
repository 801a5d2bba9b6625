/*
 * Turns one script line into a checked command. The line is split into words that remember their
 * offsets, the first word picks a row of the syntax table, and the argument count is checked
 * against that row before any argument is read. Seconds and patterns are converted here too, so a
 * bad number or expression fails before the command runs. Each failure returns nullopt with error
 * filled in.
 */
#include "platform/headless/ScriptCommand.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <vector>

namespace engine {

namespace {

constexpr std::string_view kSpace = " \t\r\n";

std::string_view trim(std::string_view text) {
  const auto first = text.find_first_not_of(kSpace);
  // Without this, npos would reach substr, which throws when the start lies past the end.
  if (first == std::string_view::npos) {
    return {};
  }
  return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
}

// A word and where it starts in the line, so that "the rest of the line" keeps its spacing.
struct Word {
  // A view into the parsed line, valid only as long as that line's storage.
  std::string_view text;
  std::size_t at;
};

std::vector<Word> words(std::string_view line) {
  std::vector<Word> found;
  std::size_t pos = line.find_first_not_of(kSpace);
  while (pos != std::string_view::npos) {
    // The last word may have no space after it; min then turns npos into the line's length.
    const auto end = std::min(line.find_first_of(kSpace, pos), line.size());
    found.push_back({line.substr(pos, end - pos), pos});
    pos = line.find_first_not_of(kSpace, end);
  }
  return found;
}

std::optional<float> parseSeconds(std::string_view word) {
  float value = 0;
  const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
  // The end check rejects trailing characters, such as the s in 5s, and isfinite rejects inf and
  // nan, which from_chars accepts.
  if (error != std::errc() || end != word.data() + word.size() || !std::isfinite(value) ||
      value < 0) {
    return std::nullopt;
  }
  return value;
}

struct Syntax {
  std::string_view name;
  ScriptCommand::Kind kind;
  std::size_t minArgs;
  std::size_t maxArgs;  // words after the command; the rest of the line counts as one
  std::string_view usage;
};

// Upper bound for commands with free text, where each word of the text counts as an argument.
constexpr std::size_t kRest = 1000;

constexpr std::array<Syntax, 12> kSyntax{{
    {"tap", ScriptCommand::Kind::Tap, 1, 1, "tap PATH"},
    {"type", ScriptCommand::Kind::Type, 1, kRest, "type PATH TEXT"},
    {"wait", ScriptCommand::Kind::Wait, 1, 1, "wait SECONDS"},
    {"until", ScriptCommand::Kind::Until, 3, kRest, "until PATH REGEX TIMEOUT"},
    {"expect", ScriptCommand::Kind::Expect, 2, kRest, "expect PATH REGEX"},
    {"active", ScriptCommand::Kind::Active, 1, 1, "active PATH"},
    {"inactive", ScriptCommand::Kind::Inactive, 1, 1, "inactive PATH"},
    {"dump", ScriptCommand::Kind::Dump, 0, 1, "dump [PATH]"},
    {"pause", ScriptCommand::Kind::Pause, 0, 0, "pause"},
    {"resume", ScriptCommand::Kind::Resume, 1, 1, "resume SECONDS"},
    {"screenshot", ScriptCommand::Kind::Screenshot, 1, kRest, "screenshot FILE"},
    {"quit", ScriptCommand::Kind::Quit, 0, 0, "quit"},
}};

std::string commandList() {
  std::string list;
  for (const Syntax& syntax : kSyntax) {
    list += (list.empty() ? "" : ", ") + std::string(syntax.name);
  }
  return "one of " + list;
}

}  // namespace

bool ScriptCommand::isBlank(std::string_view line) {
  const auto text = trim(line);
  return text.empty() || text.front() == '#';
}

std::optional<ScriptCommand> ScriptCommand::parse(std::string_view line, Error& error) {
  const auto all = words(line);
  const Syntax* syntax = nullptr;
  for (const Syntax& candidate : kSyntax) {
    if (!all.empty() && candidate.name == all.front().text) {
      syntax = &candidate;
    }
  }
  if (syntax == nullptr) {
    error = {commandList(), "\"" + std::string(all.empty() ? "" : all.front().text) + "\""};
    return std::nullopt;
  }
  // A syntax was found, so all holds at least one word and this can't wrap below zero.
  const std::size_t args = all.size() - 1;
  if (args < syntax->minArgs || args > syntax->maxArgs) {
    error = {std::string(syntax->usage), std::to_string(args) + " argument(s)"};
    return std::nullopt;
  }
  ScriptCommand command;
  command.kind = syntax->kind;
  const auto restFrom = [&](std::size_t word) {
    // Cuts from the original line, so runs of spaces inside the text survive; only the ends are
    // trimmed.
    return word < all.size() ? trim(line.substr(all[word].at)) : std::string_view();
  };
  const auto secondsAt = [&](std::size_t word) {
    const auto value = parseSeconds(all[word].text);
    if (!value) {
      error = {"a number of seconds, 0 or more", "\"" + std::string(all[word].text) + "\""};
    }
    return value;
  };
  switch (command.kind) {
    case Kind::Wait:
    case Kind::Resume: {
      const auto value = secondsAt(1);
      if (!value) {
        return std::nullopt;
      }
      command.seconds = *value;
      break;
    }
    case Kind::Screenshot:
      command.text = restFrom(1);
      break;
    case Kind::Type:
    case Kind::Expect:
      command.path = all[1].text;
      command.text = restFrom(2);
      break;
    case Kind::Until: {
      // The timeout is the last word, so the pattern may contain spaces: in "until Panel/Title
      // Level 3 10" the pattern is "Level 3" and the timeout 10.
      const auto timeout = secondsAt(all.size() - 1);
      if (!timeout) {
        return std::nullopt;
      }
      command.path = all[1].text;
      command.seconds = *timeout;
      // The minimum of 3 arguments puts the last word at index 3 or later, so the pattern is never
      // empty.
      command.text = trim(line.substr(all[2].at, all.back().at - all[2].at));
      break;
    }
    default:
      // Without an argument, dump leaves the path empty, which stands for the whole scene.
      if (args == 1) {
        command.path = all[1].text;
      }
      break;
  }
  if (command.kind == Kind::Expect || command.kind == Kind::Until) {
    try {
      command.pattern = std::regex(command.text, std::regex::ECMAScript);
    } catch (const std::regex_error& e) {
      error = {"a regular expression", "\"" + command.text + "\" (" + e.what() + ")"};
      return std::nullopt;
    }
  }
  return command;
}

}  // namespace engine
