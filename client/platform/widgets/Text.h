#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/Color.h"
#include "platform/Component.h"

namespace engine {

enum class Alignment { Left, Center, Right };

// A text label. The text is kept as written, rich-text markup included; renderers split it
// with runs() and readers compare against plainText().
class Text : public Cloneable<Text> {
 public:
  // One stretch of text in one style.
  struct Run {
    std::string text;
    Color color;
    bool bold = false;
    int size = 0;

    friend bool operator==(const Run&, const Run&) = default;
  };

  const std::string& text() const { return text_; }
  void setText(std::string text) { text_ = std::move(text); }

  // The markup without its <color=…>, <b> and <size=…> tags; malformed tags stay as text.
  static std::string plainText(std::string_view markup);
  // Splits markup into styled runs. A tag takes effect only when it is well formed and
  // properly closed; an unknown, unmatched or unclosed tag stays as plain text.
  static std::vector<Run> runs(std::string_view markup, Color base, int baseSize);

  void configure(LayoutFields& fields) override;

  Color color;
  int fontSize = 28;
  Alignment alignment = Alignment::Center;

 private:
  std::string text_;
};

}  // namespace engine
