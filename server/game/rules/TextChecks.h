#pragma once

#include <cstddef>
#include <optional>
#include <string>

// Code points of UTF-8 text; nothing when the text is not valid UTF-8.
std::optional<std::u32string> codePoints(const std::string& text);
bool isSpace(char32_t c);
bool isControl(char32_t c);
// 1 to maxLength code points, none of them space or control.
bool isVisibleName(const std::string& text, std::size_t maxLength);
