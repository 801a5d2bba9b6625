#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/Component.h"
#include "platform/widgets/Listeners.h"

namespace engine {

// A single-line text input.
class InputField : public Cloneable<InputField> {
 public:
  const std::string& text() const { return text_; }
  // Cuts the text at characterLimit whole UTF-8 characters; fires onValueChanged on a change.
  void setText(std::string text);
  // Ends editing: fires onEndEdit with the text.
  void submit();
  // What the field shows: the placeholder when empty, one '*' per character when masked.
  std::string displayText() const;

  // The number of UTF-8 characters in a text; a stray byte counts as one.
  static std::size_t characterCount(std::string_view text);

  void configure(LayoutFields& fields) override;
  bool interactive() const override { return true; }

  Listeners<const std::string&> onValueChanged;
  Listeners<const std::string&> onEndEdit;
  std::string placeholder;
  bool password = false;
  // 0 means no limit.
  int characterLimit = 0;

 private:
  std::string text_;
};

}  // namespace engine
