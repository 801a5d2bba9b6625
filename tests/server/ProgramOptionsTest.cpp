/*
 * Tests how program options are parsed and applied: number and decimal turn text into a value or
 * nothing, and read passes environment variables and then flags to a callback. The local Settings
 * and apply stand in for a program's own, recording each value in the order it arrives. read gives
 * no value when the program should go on, and an exit code when it should end. The tests share one
 * environment variable, so each must unset it again.
 */
#include "common/ProgramOptions.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {

struct Settings {
  std::string port = "none";
  std::vector<std::string> applied;
};

// Accepts any port but "bad" and refuses other names. The error holds just the reason; the reader
// adds the program's name and a hint, so "bad colour: red" comes out as "prog: bad colour: red
// (see --help)".
bool apply(Settings& settings, const std::string& name, const std::string& value,
           std::string& error) {
  if (name != "port" || value == "bad") {
    error = "bad " + name + ": " + value;
    return false;
  }
  settings.port = value;
  settings.applied.push_back(value);
  return true;
}

// Takes the words by value because argv needs writable text that lives through the call.
std::optional<int> read(Settings& settings, std::vector<std::string> words) {
  std::vector<char*> argv;
  for (std::string& word : words) {
    argv.push_back(word.data());
  }
  return ProgramOptions::read("prog", "help text\n", {{"PROGRAM_OPTIONS_TEST_PORT", "port"}},
                              static_cast<int>(argv.size()), argv.data(), settings, apply);
}

}  // namespace

TEST(ProgramOptions, NumbersMustBeWholeAndInRange) {
  struct Case {
    const char* text;
    std::optional<long> expected;
  };
  // Both ends of the range are allowed. Trailing characters, even a space, spoil the number, and
  // one too large for a long gives nothing rather than the nearest limit.
  const Case cases[] = {{"0", 0},
                        {"65535", 65535},
                        {"-1", std::nullopt},
                        {"65536", std::nullopt},
                        {"", std::nullopt},
                        {"8o", std::nullopt},

                        {"8 ", std::nullopt},
                        {"1.5", std::nullopt},
                        {"99999999999999999999", std::nullopt}};
  for (const Case& c : cases) {
    EXPECT_EQ(ProgramOptions::number(c.text, 0, 65535), c.expected) << '"' << c.text << '"';
  }
}

TEST(ProgramOptions, DecimalsMustBeFiniteAndInRange) {
  struct Case {
    const char* text;
    std::optional<double> expected;
  };
  // 1e6 is the upper bound itself and passes. nan compares false with both bounds, so looking for
  // values outside them would not catch it; 1e999 is too large for a double.
  const Case cases[] = {{"0.4", 0.4},           {"1e6", 1e6},          {"0", 0.0},
                        {"-0.1", std::nullopt}, {"1e7", std::nullopt}, {"nan", std::nullopt},
                        {"inf", std::nullopt},  {"", std::nullopt},    {"5s", std::nullopt},
                        {"1e999", std::nullopt}};
  for (const Case& c : cases) {
    EXPECT_EQ(ProgramOptions::decimal(c.text, 0, 1e6), c.expected) << '"' << c.text << '"';
  }
}

TEST(ProgramOptions, FlagsWinOverTheEnvironment) {
  setenv("PROGRAM_OPTIONS_TEST_PORT", "1", 1);
  Settings settings;
  EXPECT_EQ(read(settings, {"prog", "--port", "2"}), std::nullopt);
  unsetenv("PROGRAM_OPTIONS_TEST_PORT");
  // Both values were applied, the flag's last: it wins by overwriting, not because the variable is
  // skipped.
  EXPECT_EQ(settings.applied, (std::vector<std::string>{"1", "2"}));
  EXPECT_EQ(settings.port, "2");
}

TEST(ProgramOptions, HelpAndBadOptionsEndTheProgram) {
  struct Case {
    std::vector<std::string> words;
    const char* environment;
    int exitCode;
    const char* out;
    const char* err;
  };
  // --help ends the reading where it stands, so the bad port after it is not reached. The
  // environment is read earlier still, which is why a bad variable gives 2 even with --help.
  const Case cases[] = {
      {{"prog", "--help", "--port", "bad"}, nullptr, 0, "help text\n", ""},
      {{"prog", "-h"}, nullptr, 0, "help text\n", ""},
      {{"prog", "--port"}, nullptr, 2, "", "prog: bad argument --port (see --help)\n"},
      {{"prog", "port", "1"}, nullptr, 2, "", "prog: bad argument port (see --help)\n"},
      {{"prog", "--colour", "red"}, nullptr, 2, "", "prog: bad colour: red (see --help)\n"},
      {{"prog", "--port", "bad"}, nullptr, 2, "", "prog: bad port: bad (see --help)\n"},
      {{"prog", "--help"}, "bad", 2, "", "prog: PROGRAM_OPTIONS_TEST_PORT: bad port: bad\n"},
  };
  for (const Case& c : cases) {
    if (c.environment) {
      setenv("PROGRAM_OPTIONS_TEST_PORT", c.environment, 1);
    }
    Settings settings;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const std::optional<int> exitCode = read(settings, c.words);
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    // Unset before the next case, which may expect no variable.
    unsetenv("PROGRAM_OPTIONS_TEST_PORT");
    EXPECT_EQ(exitCode, c.exitCode) << c.words.back();
    EXPECT_EQ(out, c.out) << c.words.back();
    EXPECT_EQ(err, c.err) << c.words.back();
  }
}
