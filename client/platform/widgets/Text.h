#pragma once

#include <string>
#include <string_view>
#include <utility>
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

  // The markup as it is drawn, written over out: the colour names this text gives colours of its
  // own, and sizes raised to minFontSize. Without either it is the text as written.
  void shown(std::string& out) const;
  std::string shown() const;

  void configure(LayoutFields& fields) override;

  Color color;
  int fontSize = 28;
  Alignment alignment = Alignment::Center;
  // Rich text's colour names drawn in this text's own colours, for a name whose usual colour
  // does not read on the text's background.
  std::vector<std::pair<std::string, Color>> colorNames;
  // Rich text's <size=…> is never drawn smaller than this.
  int minFontSize = 0;

 private:
  std::string text_;
};

}  // namespace engine
