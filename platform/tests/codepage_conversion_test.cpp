/*
 * Checks conversion between UTF-16 text and code-page bytes in both directions, and the single
 * code point helpers. Each row holds one text both as UTF-16 and as bytes; one suite encodes the
 * UTF-16 side and the other decodes the bytes. Across the rows, code page 0 and an unknown code
 * page both behave as UTF-8.
 */
#include <gtest/gtest.h>

#include "gantry/CodePage.h"

namespace gantry {
namespace {

// One row serves both directions; name becomes the test's suffix through the naming lambda, so it
// keeps to letters and digits.
struct WideCase {
  const char* name;
  std::u16string wide;
  int codePage;
  std::string bytes;
};

class WideToCodePageTest : public testing::TestWithParam<WideCase> {};

TEST_P(WideToCodePageTest, Converts) {
  EXPECT_EQ(WideToCodePage(GetParam().wide, GetParam().codePage), GetParam().bytes);
}

// A code point the target cannot hold becomes one '?', so a surrogate pair costs a single '?' in
// 1252, while a lone surrogate in UTF-8 becomes the three bytes of U+FFFD.
INSTANTIATE_TEST_SUITE_P(
    Cases, WideToCodePageTest,
    testing::Values(WideCase{"AsciiUtf8", u"abc", 65001, "abc"},
                    WideCase{"EAcuteUtf8", u"\u00E9", 65001, "\xC3\xA9"},
                    WideCase{"EAcuteAnsiIsUtf8", u"\u00E9", 0, "\xC3\xA9"},
                    WideCase{"EAcute1252", u"\u00E9", 1252, "\xE9"},
                    WideCase{"TradeMark1252", u"\u2122", 1252, "\x99"},
                    WideCase{"Euro1252", u"\u20AC", 1252, "\x80"},
                    WideCase{"C1Control1252RoundTrips", u"\u0081", 1252, "\x81"},
                    WideCase{"OmegaNotIn1252", u"a\u03A9b", 1252, "a?b"},
                    WideCase{"SurrogatePairUtf8", u"\U0001F600", 65001, "\xF0\x9F\x98\x80"},
                    WideCase{"SurrogatePairNotIn1252", u"\U0001F600", 1252, "?"},
                    WideCase{"LoneHighSurrogateUtf8", std::u16string(1, char16_t{0xD800}), 65001, "\xEF\xBF\xBD"},
                    WideCase{"LoneLowSurrogate1252", std::u16string(1, char16_t{0xDC00}), 1252, "?"},
                    WideCase{"Cyrillic1251ByIconv", u"\u0416", 1251, "\xC6"},
                    WideCase{"UnknownCodePageFallsBackToUtf8", u"\u00E9", 12345, "\xC3\xA9"}),
    [](const auto& p) { return std::string(p.param.name); });

class CodePageToWideTest : public testing::TestWithParam<WideCase> {};

TEST_P(CodePageToWideTest, Converts) {
  EXPECT_EQ(CodePageToWide(GetParam().bytes, GetParam().codePage), GetParam().wide);
}

// One replacement character, concatenated below to count how many U+FFFD a bad sequence yields.
const std::u16string kBad(1, char16_t{0xFFFD});

// Bad UTF-8 yields one U+FFFD per rejected byte: overlong C0 AF gives two, the encoded surrogate
// ED A0 80 three, F4 90 80 80 (past U+10FFFF) four, and a lead byte cut off at the end one.
INSTANTIATE_TEST_SUITE_P(
    Cases, CodePageToWideTest,
    testing::Values(WideCase{"EAcuteUtf8", u"\u00E9", 65001, "\xC3\xA9"},
                    WideCase{"FourByteUtf8", u"\U0001F600", 65001, "\xF0\x9F\x98\x80"},
                    WideCase{"StrayByte", u"a" + kBad + u"b", 65001, "a\xFF" "b"},
                    WideCase{"TruncatedAtEnd", u"a" + kBad, 65001, "a\xC3"},
                    WideCase{"Overlong", kBad + kBad, 65001, "\xC0\xAF"},
                    WideCase{"EncodedSurrogate", kBad + kBad + kBad, 0, "\xED\xA0\x80"},
                    WideCase{"AboveUnicode", kBad + kBad + kBad + kBad, 65001, "\xF4\x90\x80\x80"},
                    WideCase{"TradeMark1252", u"\u2122", 1252, "\x99"},
                    WideCase{"Undefined1252Byte", u"\u0081", 1252, "\x81"},
                    WideCase{"Latin1252", u"\u00E9\u00FF", 1252, "\xE9\xFF"},
                    WideCase{"Cyrillic1251ByIconv", u"\u0416", 1251, "\xC6"},
                    WideCase{"Japanese932ByIconv", u"\u3042", 932, "\x82\xA0"}),
    [](const auto& p) { return std::string(p.param.name); });

// nullopt marks a code point the target cannot hold: a surrogate or a value past U+10FFFF in
// UTF-8, or a character missing from 1252 or 1251.
TEST(CodePage, EncodeCodePointSaysWhenTheCodePageCannotHoldIt) {
  EXPECT_EQ(EncodeCodePoint(0x2122, 1252), std::optional<std::string>("\x99"));
  EXPECT_EQ(EncodeCodePoint(0x3A9, 1252), std::nullopt);
  EXPECT_EQ(EncodeCodePoint(0xD800, 65001), std::nullopt);
  EXPECT_EQ(EncodeCodePoint(0x110000, 65001), std::nullopt);
  EXPECT_EQ(EncodeCodePoint(0x3A9, 1251), std::nullopt);
}

// The second argument is the read offset and length receives the bytes consumed, so a cut-off
// sequence advances by one and an offset at the end gives U+FFFD.
TEST(CodePage, DecodeCodePointNeverReadsPastTheEnd) {
  std::size_t length = 0;
  EXPECT_EQ(DecodeCodePoint("\xE2\x84", 0, 65001, length), U'\uFFFD');
  EXPECT_EQ(length, 1u);
  EXPECT_EQ(DecodeCodePoint("ab", 2, 65001, length), U'\uFFFD');
  EXPECT_EQ(DecodeCodePoint("\x82", 0, 932, length), U'\uFFFD');
  EXPECT_EQ(length, 1u);
}

}  // namespace
}  // namespace gantry
