// Strict UTF-8: what the stimulus list's check and the take names' check
// both read with.
#include "core/utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace lemtaro {
namespace {

struct utf8_case {
  const char* what;
  std::string bytes;
  char32_t code_point;  // of the first character, when it is valid
  std::size_t length;   // 0: not valid UTF-8 there
};

TEST(Utf8, ReadsEachFormAndRefusesWhatIsNotUtf8) {
  const utf8_case cases[] = {
      {"ASCII", "a", U'a', 1},
      {"two bytes", "\xC3\xA9", U'\u00E9', 2},
      {"three bytes", "\xE8\xB2\x93", U'\u8C93', 3},
      {"four bytes", "\xF0\x9F\x90\x88", U'\U0001F408', 4},
      {"the last code point", "\xF4\x8F\xBF\xBF", U'\U0010FFFF', 4},
      {"a continuation byte alone", "\x80", 0, 0},
      {"overlong two bytes", "\xC0\xAF", 0, 0},
      {"overlong three bytes", "\xE0\x80\xAF", 0, 0},
      {"overlong four bytes", "\xF0\x80\x80\xAF", 0, 0},
      {"a surrogate", "\xED\xA0\x80", 0, 0},
      {"past U+10FFFF", "\xF4\x90\x80\x80", 0, 0},
      {"a lead byte no form has", "\xF8\x88\x80\x80\x80", 0, 0},
      {"cut short by the end", "\xE8\xB2", 0, 0},
      {"a continuation missing", "\xE8\x41\x93", 0, 0},
  };
  for (const utf8_case& c : cases) {
    SCOPED_TRACE(c.what);
    const utf8_character read = utf8_character_at(c.bytes, 0);
    EXPECT_EQ(read.length, c.length);
    if (c.length > 0) {
      EXPECT_EQ(read.code_point, c.code_point);
    }
    EXPECT_EQ(first_non_utf8("ok " + c.bytes),
              c.length == c.bytes.size() ? std::string_view::npos : 3);
  }
  EXPECT_EQ(first_non_utf8(""), std::string_view::npos);
}

}  // namespace
}  // namespace lemtaro
