// Reading UTF-8 text strictly: overlong forms, surrogates and code points
// past U+10FFFF are not UTF-8, whatever a lenient decoder would make of them.
#pragma once

#include <cstddef>
#include <string_view>

namespace lemtaro {

/// One character of UTF-8 text: its code point and its length in bytes.
struct utf8_character {
  char32_t code_point = 0;
  std::size_t length = 0;  // 0: the bytes there are not valid UTF-8
};

/// The character that starts at `text[at]` (at < text.size()).
utf8_character utf8_character_at(std::string_view text, std::size_t at);

/// Offset of the first byte that breaks UTF-8, or npos when the text is valid.
std::size_t first_non_utf8(std::string_view text);

}  // namespace lemtaro
