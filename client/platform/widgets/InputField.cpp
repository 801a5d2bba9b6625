/*
 * Holds a field's text, measured in UTF-8 characters rather than bytes, and tells listeners about
 * changes and the end of editing. Both the limit and the password mask step through the text with
 * the same character-length helper, so they agree on malformed input.
 */
#include "platform/widgets/InputField.h"

#include <utility>

#include "platform/LayoutFields.h"

namespace engine {

namespace {

// The length in bytes of the UTF-8 character at pos; a malformed sequence counts one byte.
std::size_t characterLength(std::string_view text, std::size_t pos) {
  const auto lead = static_cast<unsigned char>(text[pos]);
  std::size_t length = 1;
  // Continuation bytes, 0xC0, 0xC1 and anything above 0xF4 cannot start a valid character, so they
  // keep length 1.
  if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
  } else if (lead >= 0xE0) {
    length = lead <= 0xEF ? 3 : 1;
  } else if (lead >= 0xC2) {
    length = 2;
  }
  if (pos + length > text.size()) {
    return 1;
  }
  for (std::size_t i = 1; i < length; ++i) {
    if ((static_cast<unsigned char>(text[pos + i]) & 0xC0) != 0x80) {
      return 1;
    }
  }
  return length;
}

}  // namespace

std::size_t InputField::characterCount(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t pos = 0; pos < text.size(); pos += characterLength(text, pos)) {
    ++count;
  }
  return count;
}

void InputField::setText(std::string text) {
  if (characterLimit > 0) {
    std::size_t pos = 0;
    for (int kept = 0; kept < characterLimit && pos < text.size(); ++kept) {
      pos += characterLength(text, pos);
    }
    // pos is on a character boundary: a limit of 2 cuts the 7 bytes of "a灵气" to 4.
    text.resize(pos);
  }
  if (text == text_) {
    return;
  }
  // Stored before the listeners run, so one that reads text() sees the new value.
  text_ = std::move(text);
  onValueChanged.invoke(text_);
}

void InputField::submit() {
  onEndEdit.invoke(text_);
}

std::string InputField::displayText() const {
  if (text_.empty()) {
    return placeholder;
  }
  return password ? std::string(characterCount(text_), '*') : text_;
}

void InputField::configure(LayoutFields& fields) {
  placeholder = fields.text("placeholder", placeholder);
  password = fields.boolean("password", password);
  characterLimit = fields.integer("characterLimit", characterLimit);
  if (characterLimit < 0) {
    fields.fail("characterLimit must not be negative");
  }
  // Comes after characterLimit is read, so the initial text is cut to it, and before the bindings
  // below are added, so they do not fire for it.
  setText(fields.text("text", text_));
  for (auto& binding : fields.bindings("onValueChanged")) {
    onValueChanged.add(std::move(binding));
  }
  for (auto& binding : fields.bindings("onEndEdit")) {
    onEndEdit.add(std::move(binding));
  }
}

}  // namespace engine
