#pragma once

#include <cerrno>
#include <cstdlib>
#include <initializer_list>
#include <iostream>
#include <optional>
#include <string>
#include <utility>

// The options of a server program: environment variables first, then --name value flags, which
// win.
class ProgramOptions {
 public:
  // An environment variable and the option it sets.
  using Variable = std::pair<const char*, const char*>;

  // Applies the environment, then the flags, each option by apply(settings, name, value, error),
  // which is false with a message when the name or value is bad. The exit code when the program
  // should end now: 0 after printing the help text, 2 after a bad option; absent to go on.
  template <class Settings>
  static std::optional<int> read(const char* program, const char* help,
                                 std::initializer_list<Variable> environment, int argc, char** argv,
                                 Settings& settings,
                                 bool (*apply)(Settings&, const std::string&, const std::string&,
                                               std::string&)) {
    std::string error;
    for (const auto& [variable, name] : environment) {
      if (const char* value = std::getenv(variable);
          value && !apply(settings, name, value, error)) {
        std::cerr << program << ": " << variable << ": " << error << "\n";
        return 2;
      }
    }
    for (int i = 1; i < argc; ++i) {
      const std::string arg = argv[i];
      if (arg == "--help" || arg == "-h") {
        std::cout << help;
        return 0;
      }
      if (arg.rfind("--", 0) != 0 || i + 1 >= argc) {
        std::cerr << program << ": bad argument " << arg << " (see --help)\n";
        return 2;
      }
      if (!apply(settings, arg.substr(2), argv[++i], error)) {
        std::cerr << program << ": " << error << " (see --help)\n";
        return 2;
      }
    }
    return std::nullopt;
  }

  // The whole decimal number the text holds entirely, within [low, high].
  static std::optional<long> number(const std::string& text, long low, long high) {
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || errno != 0 || value < low || value > high) {
      return std::nullopt;
    }
    return value;
  }

  // The number the text holds entirely, within [low, high]; never NaN.
  static std::optional<double> decimal(const std::string& text, double low, double high) {
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod(text.c_str(), &end);
    if (text.empty() || *end != '\0' || errno != 0 || !(value >= low && value <= high)) {
      return std::nullopt;
    }
    return value;
  }
};
