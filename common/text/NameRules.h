#pragma once

#include <cstddef>
#include <string_view>

// What the game counts as white space and as invisible in the names players type, decided by
// Unicode's categories so that the client and the servers judge a name alike.
namespace NameRules {

// The space separators (no-break, em and ideographic spaces among them), the line and paragraph
// separators, tabs, line ends and NEL.
bool isWhite(char32_t point);
// Control and format characters: C0 and C1 controls, zero-width spaces, direction marks.
bool isInvisible(char32_t point);
// True when the text holds nothing but white space; text that is not UTF-8 is not blank.
bool isBlank(std::string_view text);
// An account name: 1 to maxLength code points of UTF-8, none of them white or invisible.
bool isVisibleName(std::string_view text, std::size_t maxLength);

}  // namespace NameRules
