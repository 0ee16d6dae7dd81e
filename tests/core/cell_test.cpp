#include "core/cell.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <limits>
#include <ostream>
#include <string>

namespace lemtaro {
namespace {

struct text_case {
  cell value;
  std::string text;
};

// Printed as the text it should give, so a failure's report names the case
// instead of dumping the variant's bytes.
void PrintTo(const text_case& c, std::ostream* out) { *out << '"' << c.text << '"'; }

/// "integer_minus_3", "real_2_5", "text_007": the expected text's letters and
/// digits, after the value's kind and the case's place in its table.
std::string case_name(const ::testing::TestParamInfo<text_case>& info) {
  static const char* const KINDS[] = {"empty", "integer", "real", "text"};
  std::string name =
      std::string(KINDS[info.param.value.index()]) + "_" + std::to_string(info.index) + "_";
  for (unsigned char c : info.param.text) {
    if (std::isalnum(c)) {
      name += static_cast<char>(c);
    } else if (c == '-') {
      name += "minus";
    } else if (c == '+') {
      name += "plus";
    } else if (name.back() != '_') {
      name += '_';
    }
  }
  return name;
}

class ValueText : public ::testing::TestWithParam<text_case> {};

TEST_P(ValueText, WritesTheCellAsLabelsAndFileNamesShowIt) {
  EXPECT_EQ(value_text(GetParam().value), GetParam().text);
}

// Texts, integers and the empty cell.
INSTANTIATE_TEST_SUITE_P(
    PlainValues, ValueText,
    ::testing::Values(text_case{std::string("貓"), "貓"},
                      text_case{std::string(" two  blanks "), " two  blanks "},
                      text_case{std::string("007"), "007"}, text_case{std::string("nan"), "nan"},
                      text_case{std::monostate{}, "nan"}, text_case{std::int64_t{0}, "0"},
                      text_case{std::int64_t{12}, "12"}, text_case{std::int64_t{-3}, "-3"},
                      text_case{std::numeric_limits<std::int64_t>::min(), "-9223372036854775808"},
                      text_case{std::numeric_limits<std::int64_t>::max(), "9223372036854775807"}),
    case_name);

// Reals: the shortest digits that read back as the same number, laid out with
// a digit after the point in plain notation and a signed exponent otherwise.
INSTANTIATE_TEST_SUITE_P(
    Reals, ValueText,
    ::testing::Values(text_case{7.0, "7.0"}, text_case{2.5, "2.5"}, text_case{-2.5, "-2.5"},
                      text_case{0.1, "0.1"}, text_case{0.1 + 0.2, "0.30000000000000004"},
                      text_case{1.0 / 3.0, "0.3333333333333333"}, text_case{100.0, "100.0"},
                      text_case{123.456, "123.456"}, text_case{0.0, "0.0"}, text_case{-0.0, "-0.0"},
                      // The switch between plain and scientific layout.
                      text_case{0.0001, "0.0001"}, text_case{0.00012, "0.00012"},
                      text_case{1e-05, "1e-05"}, text_case{-1.25e-7, "-1.25e-07"},
                      text_case{1e15, "1000000000000000.0"},
                      text_case{9999999999999998.0, "9999999999999998.0"}, text_case{1e16, "1e+16"},
                      text_case{1.5e16, "1.5e+16"},
                      text_case{123456789012345678.0, "1.2345678901234568e+17"},
                      text_case{1e100, "1e+100"}, text_case{5e-324, "5e-324"},
                      text_case{1.7976931348623157e308, "1.7976931348623157e+308"},
                      text_case{std::numeric_limits<double>::infinity(), "inf"},
                      text_case{-std::numeric_limits<double>::infinity(), "-inf"},
                      text_case{std::numeric_limits<double>::quiet_NaN(), "nan"}),
    case_name);

TEST(ValueTextRoundTrip, EveryRealTextReadsBackAsTheSameNumber) {
  // A spread of awkward values: the text must be exact, not merely close.
  double value = 1e-9;
  for (int step = 0; step < 2000; ++step) {
    const double x = value * (1.0 + step * 0.0137);
    const std::string text = value_text(x);
    EXPECT_EQ(std::strtod(text.c_str(), nullptr), x) << text;
    value *= 1.021;
  }
}

}  // namespace
}  // namespace lemtaro
