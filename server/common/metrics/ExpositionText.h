#pragma once

#include <charconv>
#include <cmath>
#include <string>
#include <string_view>

// The pieces of Prometheus' text format (version 0.0.4): escaped texts, numbers and sample
// lines.
class ExpositionText {
 public:
  static constexpr const char* kContentType = "text/plain; version=0.0.4; charset=utf-8";

  // A label value between its quotes: backslash, double quote and line feed escaped.
  static std::string labelValue(std::string_view text) { return escaped(text, true); }
  // A HELP line's text: backslash and line feed escaped.
  static std::string helpText(std::string_view text) { return escaped(text, false); }

  // The shortest text that reads back as the same number; infinities as +Inf and -Inf.
  static std::string number(double value) {
    if (std::isinf(value)) {
      return value > 0 ? "+Inf" : "-Inf";
    }
    if (std::isnan(value)) {
      return "NaN";
    }
    char text[32];
    const auto written = std::to_chars(text, text + sizeof text, value);
    return std::string(text, written.ptr);
  }

  // One sample line: the name, its rendered labels in braces when there are any, the value.
  static void sample(std::string& out, const std::string& name, const std::string& labels,
                     double value) {
    out += name;
    if (!labels.empty()) {
      out += '{';
      out += labels;
      out += '}';
    }
    out += ' ';
    out += number(value);
    out += '\n';
  }

 private:
  static std::string escaped(std::string_view text, bool quotes) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
      if (c == '\\') {
        out += "\\\\";
      } else if (c == '\n') {
        out += "\\n";
      } else if (c == '"' && quotes) {
        out += "\\\"";
      } else {
        out += c;
      }
    }
    return out;
  }
};
