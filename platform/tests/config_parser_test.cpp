/*
 * Checks how config setting texts are parsed and their values converted, then a Component's
 * built-in settings and its kept error. ParseConfigSetting splits a text into name, optional
 * bracket or parenthesis index, and value, marking it a read when no '=' appears; ConfigInt,
 * ConfigInt64 and ConfigBool turn value texts into numbers and flags. Component::Config sets or
 * reads a setting through its result string, and on an unknown name keeps a code and text that
 * LastErrorText and the LastError setting both return.
 */
#include <gtest/gtest.h>

#include "gantry/Component.h"

namespace gantry {
namespace {

// index is the parsed number and indexText the raw characters inside the brackets, so the two
// differ when the text is not a plain decimal.
struct ParseCase {
  const char* name;
  const char* text;
  std::string settingName;
  std::int32_t index;
  std::string indexText;
  std::string value;
  bool read;
};

class ConfigParseTest : public testing::TestWithParam<ParseCase> {};

TEST_P(ConfigParseTest, Parses) {
  const auto& c = GetParam();
  const ConfigSetting s = ParseConfigSetting(c.text);
  EXPECT_EQ(s.name, c.settingName);
  EXPECT_EQ(s.index, c.index);
  EXPECT_EQ(s.indexText, c.indexText);
  EXPECT_EQ(s.value, c.value);
  EXPECT_EQ(s.read, c.read);
}

// The index takes an optional sign and stops at the first non-digit, with no hex form: "12x" gives
// 12, "0x10" gives 0. Only the first '=' splits, the name is never trimmed, and the value loses
// its outer blanks and a leading quote plus, when present, a closing one: "  \" a b \"  " gives "
// a b ".
INSTANTIATE_TEST_SUITE_P(
    Cases, ConfigParseTest,
    testing::Values(
        ParseCase{"Set", "CodePage=65001", "CodePage", 0, "", "65001", false},
        ParseCase{"Read", "CodePage", "CodePage", 0, "", "", true},
        ParseCase{"BracketIndex", "CommercialRate[3]", "CommercialRate", 3, "3", "", true},
        ParseCase{"ParenthesisIndexWithValue", "PackageWidth(1)=10", "PackageWidth", 1, "1", "10", false},
        ParseCase{"NegativeIndex", "X[-2]", "X", -2, "-2", "", true},
        ParseCase{"PlusIndex", "X[+4]", "X", 4, "+4", "", true},
        ParseCase{"IndexWithoutDigits", "X[abc]", "X", 0, "abc", "", true},
        ParseCase{"IndexStopsAtOtherCharacter", "X[12x]", "X", 12, "12x", "", true},
        ParseCase{"IndexHasNoHexForm", "X[0x10]", "X", 0, "0x10", "", true},
        ParseCase{"BlankBeforeEqualsStaysInName", "Name =5", "Name ", 0, "", "5", false},
        ParseCase{"QuotedValueKeepsInnerBlanks", "X=  \" a b \"  ", "X", 0, "", " a b ", false},
        ParseCase{"EmptyValue", "X=", "X", 0, "", "", false},
        ParseCase{"OnlyFirstEqualsSplits", "X=a=b", "X", 0, "", "a=b", false},
        ParseCase{"LoneQuote", "X=\"", "X", 0, "", "", false},
        ParseCase{"LeadingQuoteOnly", "X=\"abc", "X", 0, "", "abc", false},
        ParseCase{"NoEscapesInValue", "X=a\\nb", "X", 0, "", "a\\nb", false},
        ParseCase{"EmptyText", "", "", 0, "", "", true}),
    [](const auto& p) { return std::string(p.param.name); });

// Is ignores letter case but not blanks, so a blank kept before or after the name fails the match.
TEST(ConfigSetting, NamesCompareIgnoringCaseOnly) {
  EXPECT_TRUE(ParseConfigSetting("codepage=1").Is("CodePage"));
  EXPECT_FALSE(ParseConfigSetting("CodePage =1").Is("CodePage"));
  EXPECT_FALSE(ParseConfigSetting(" CodePage").Is("CodePage"));
}

// value is 64 bits so rows can state texts past the 32-bit range; the test narrows it to
// ConfigInt's int32.
struct IntCase {
  const char* name;
  const char* text;
  std::int64_t value;
};

class ConfigIntTest : public testing::TestWithParam<IntCase> {};

TEST_P(ConfigIntTest, Converts32) { EXPECT_EQ(ConfigInt(GetParam().text), static_cast<std::int32_t>(GetParam().value)); }

// Decimal and 0x or 0X hex parse up to the first character that does not fit, with no leading
// blank allowed; results wrap modulo 2^32, so 4294967297 gives 1 and 0x1FFFFFFFF gives -1.
INSTANTIATE_TEST_SUITE_P(Cases, ConfigIntTest,
                         testing::Values(IntCase{"Decimal", "42", 42}, IntCase{"Negative", "-12abc", -12},
                                         IntCase{"Plus", "+5", 5}, IntCase{"Hex", "0x1F", 31},
                                         IntCase{"HexCapitalX", "0XfFz", 255}, IntCase{"HexNoDigits", "0x", 0},
                                         IntCase{"Empty", "", 0}, IntCase{"NoDigits", "abc", 0},
                                         IntCase{"LeadingBlank", " 5", 0},
                                         IntCase{"WrapsPast32Bits", "4294967297", 1},
                                         IntCase{"WrapsToMinimum", "2147483648", -2147483648LL},
                                         IntCase{"HexWraps", "0x1FFFFFFFF", -1}),
                         [](const auto& p) { return std::string(p.param.name); });

// The same parsing kept at 64 bits: 18446744073709551617, one past 2^64, wraps to 1.
TEST(ConfigInt64, KeepsSixtyFourBits) {
  EXPECT_EQ(ConfigInt64("0x004000000000"), 274877906944LL);
  EXPECT_EQ(ConfigInt64("-9223372036854775808"), INT64_MIN);
  EXPECT_EQ(ConfigInt64("18446744073709551617"), 1);
}

struct BoolCase {
  const char* text;
  bool value;
};

class ConfigBoolTest : public testing::TestWithParam<BoolCase> {};

TEST_P(ConfigBoolTest, Converts) { EXPECT_EQ(ConfigBool(GetParam().text), GetParam().value) << GetParam().text; }

// Only true, yes and exactly 1 are true; "on", "01" and "truex" are false.
INSTANTIATE_TEST_SUITE_P(Cases, ConfigBoolTest,
                         testing::Values(BoolCase{"TRUE", true}, BoolCase{"true", true}, BoolCase{"Yes", true},
                                         BoolCase{"1", true}, BoolCase{"on", false}, BoolCase{"", false},
                                         BoolCase{"0", false}, BoolCase{"2", false}, BoolCase{"truex", false},
                                         BoolCase{"01", false}));

struct SettingCase {
  const char* name;
  const char* set;
  const char* read;
  std::string result;
};

// ZeroMemory is shared by every Component, so TearDown switches it off to keep a row that turns it
// on from leaking into later tests.
class BaseSettingTest : public testing::TestWithParam<SettingCase> {
 protected:
  void TearDown() override { Component::SetZeroMemoryOnRelease(false); }
};

TEST_P(BaseSettingTest, SetsAndReadsBack) {
  Component component;
  // Starts as "stale" to show that a set clears the result to "".
  std::string result = "stale";
  ASSERT_EQ(component.Config(GetParam().set, result), kOk);
  EXPECT_EQ(result, "");
  ASSERT_EQ(component.Config(GetParam().read, result), kOk);
  EXPECT_EQ(result, GetParam().result);
}

// Reads give the stored value in its own form: hex CharsetMode comes back as decimal 16,
// ZeroMemory as True or False, and a set of LastError is accepted but the read stays empty.
INSTANTIATE_TEST_SUITE_P(
    Cases, BaseSettingTest,
    testing::Values(SettingCase{"CodePage", "CodePage=65001", "CodePage", "65001"},
                    SettingCase{"CodePageAnyCase", "codepage=1252", "CODEPAGE", "1252"},
                    SettingCase{"CharsetMode", "CharsetMode=0x10", "CharsetMode", "16"},
                    SettingCase{"LogDebugFile", "LogDebugFile= \" /tmp/a b \" ", "LogDebugFile", " /tmp/a b "},
                    SettingCase{"LogDebugOption64", "LogDebugOption=0x004000000000", "LogDebugOption",
                                "274877906944"},
                    SettingCase{"ZeroMemoryOn", "ZeroMemory=yes", "ZeroMemory", "True"},
                    SettingCase{"ZeroMemoryOff", "ZeroMemory=no", "ZeroMemory", "False"},
                    SettingCase{"LastErrorSetIgnored", "LastError=x", "LastError", ""}),
    [](const auto& p) { return std::string(p.param.name); });

// The blank makes the name "CodePage ", which is unknown, so CodePage stays 0 and the error text
// is also readable through the LastError setting.
TEST(Component, UnknownSettingFailsWithItsText) {
  Component component;
  std::string result;
  EXPECT_EQ(component.Config("CodePage =1", result), kErrUnknownSetting);
  EXPECT_EQ(component.LastErrorText(), "Unknown config setting.");
  EXPECT_EQ(component.CodePage(), 0);
  ASSERT_EQ(component.Config("LastError", result), kOk);
  EXPECT_EQ(result, "Unknown config setting.");
}

TEST(Component, ZeroMemoryIsSharedByEveryComponent) {
  Component a;
  Component b;
  std::string result;
  ASSERT_EQ(a.Config("ZeroMemory=TRUE", result), kOk);
  ASSERT_EQ(b.Config("ZeroMemory", result), kOk);
  EXPECT_EQ(result, "True");
  // This plain TEST has no TearDown, so it clears the shared flag itself.
  Component::SetZeroMemoryOnRelease(false);
}

// FailWith keeps a code and a text and returns the code; FailCode replaces only the code, keeping
// the earlier text, until ClearLastError empties both.
TEST(Component, FailWithKeepsCodeAndText) {
  Component c;
  EXPECT_EQ(c.FailWith(593, "Missing."), 593);
  EXPECT_EQ(c.FailCode(432), 432);
  EXPECT_EQ(c.LastErrorCode(), 432);
  EXPECT_EQ(c.LastErrorText(), "Missing.");
  c.ClearLastError();
  EXPECT_EQ(c.LastErrorCode(), 0);
  EXPECT_EQ(c.LastErrorText(), "");
}

}  // namespace
}  // namespace gantry
