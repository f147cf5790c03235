/*
 * Table tests for the XML text helpers and RequestWriter. EscapeXmlText turns text in a code page
 * into escaped XML, with one numeric reference per non-ASCII code point. UnescapeXmlText turns
 * entities and references back into that code page, and RequestWriter builds request elements on
 * top of them. Both helpers append to the target, which the tests check by seeding it. A static
 * failure hook makes appends fail after a set count, to show what is left when memory runs out.
 */
#include <gtest/gtest.h>

#include <functional>

#include "postal/RequestWriter.h"

namespace gantry {
namespace {

struct EscapeCase {
  const char* name;
  std::string text;
  int codePage;
  std::string escaped;
};

class EscapeXmlTextTest : public testing::TestWithParam<EscapeCase> {};

TEST_P(EscapeXmlTextTest, Escapes) {
  std::string target = "<";
  ASSERT_EQ(EscapeXmlText(target, GetParam().text, GetParam().codePage), 0);
  EXPECT_EQ(target, "<" + GetParam().escaped);  // appends, never replaces
}

// Bytes below 32 other than tab, LF and CR become references, while 127 passes through. Code page
// 0 decodes as UTF-8 like 65001, and 1252 maps single bytes, e.g. 0x99 to 8482. Each invalid or
// cut-off UTF-8 byte gives its own 65533.
INSTANTIATE_TEST_SUITE_P(
    Cases, EscapeXmlTextTest,
    testing::Values(EscapeCase{"Empty", "", 65001, ""}, EscapeCase{"Plain", "ALL 1-2", 65001, "ALL 1-2"},
                    EscapeCase{"FiveSpecials", "\"&'<>", 65001, "&quot;&amp;&apos;&lt;&gt;"},
                    EscapeCase{"TabLineFeedReturnStay", "a\tb\nc\rd", 65001, "a\tb\nc\rd"},
                    EscapeCase{"ControlByte", std::string("a\x01") + '\0' + "b", 65001, "a&#1;&#0;b"},
                    EscapeCase{"Byte31And127", "\x1F\x7F", 65001, "&#31;\x7F"},
                    // One reference per character, its code point (not one per byte of its UTF-8 form).
                    EscapeCase{"EAcuteUtf8", "\xC3\xA9", 65001, "&#233;"},
                    EscapeCase{"EAcuteAnsi", "caf\xC3\xA9", 0, "caf&#233;"},
                    EscapeCase{"TradeMarkUtf8", "\xE2\x84\xA2", 65001, "&#8482;"},
                    EscapeCase{"EmojiUtf8", "\xF0\x9F\x98\x80", 65001, "&#128512;"},
                    EscapeCase{"EAcute1252", "\xE9", 1252, "&#233;"},
                    EscapeCase{"TradeMark1252", "\x99", 1252, "&#8482;"},
                    EscapeCase{"InvalidUtf8Byte", "a\xFF" "b", 65001, "a&#65533;b"},
                    EscapeCase{"TruncatedUtf8AtEnd", "a\xE2\x84", 65001, "a&#65533;&#65533;"}),
    [](const auto& p) { return std::string(p.param.name); });

struct UnescapeCase {
  const char* name;
  std::string text;
  int codePage;
  std::string decoded;
};

class UnescapeXmlTextTest : public testing::TestWithParam<UnescapeCase> {};

TEST_P(UnescapeXmlTextTest, Decodes) {
  std::string target = "x";
  ASSERT_EQ(UnescapeXmlText(target, GetParam().text, GetParam().codePage), 0);
  EXPECT_EQ(target, "x" + GetParam().decoded);  // appends without clearing
}

// Entities are decoded once and case-sensitively. A reference becomes UTF-8 for 65001 and 0 and
// one byte for 1252, or "?" when the code point has no such form, such as 937 in 1252, a surrogate
// or anything beyond Unicode. An unknown entity or lone "&" loses only the ampersand, and "&#"
// with no digits yields a NUL byte. A letter right after the digits is swallowed, and hex "x" with
// no digits is consumed as a decimal zero.
INSTANTIATE_TEST_SUITE_P(
    Cases, UnescapeXmlTextTest,
    testing::Values(
        UnescapeCase{"Sup", "&lt;sup&gt;", 65001, "<sup>"},
        UnescapeCase{"AllFive", "&lt;&gt;&amp;&apos;&quot;", 65001, "<>&'\""},
        UnescapeCase{"OneLevelOnly", "&amp;lt;", 65001, "&lt;"},
        UnescapeCase{"CaseSensitive", "&LT;", 65001, "LT;"},
        UnescapeCase{"RegisteredUtf8", "&#174;", 65001, "\xC2\xAE"},
        UnescapeCase{"RegisteredAnsi", "&#174;", 0, "\xC2\xAE"},
        UnescapeCase{"Registered1252", "&#174;", 1252, "\xAE"},
        UnescapeCase{"TradeMarkUtf8", "Priority Mail&#8482;", 65001, "Priority Mail\xE2\x84\xA2"},
        UnescapeCase{"TradeMark1252", "&#8482;", 1252, "\x99"},
        UnescapeCase{"HexTradeMark", "&#x2122;", 65001, "\xE2\x84\xA2"},
        UnescapeCase{"HexCapitalX", "&#X41;", 65001, "A"},
        UnescapeCase{"NotIn1252", "&#937;", 1252, "?"},
        UnescapeCase{"BeyondUnicode", "&#99999999999;", 65001, "?"},
        UnescapeCase{"Surrogate", "&#55296;", 65001, "?"},
        UnescapeCase{"LetterAfterDigitsIsLost", "&#65x;B", 65001, "A;B"},
        UnescapeCase{"LoneAmpersandDropped", "A & B", 65001, "A  B"},
        UnescapeCase{"UnknownEntityLosesAmpersand", "&reg;", 65001, "reg;"},
        UnescapeCase{"NoDigitGivesZeroByte", "&#;rest", 65001, std::string(1, '\0') + "rest"},
        UnescapeCase{"HexWithoutDigitsIsDecimalZero", "&#xg;", 65001, std::string(1, '\0') + "g;"},
        UnescapeCase{"ReferenceAtEnd", "A&#66", 65001, "AB"},
        UnescapeCase{"AmpersandHashAtEnd", "A&#", 65001, std::string("A") + '\0'},
        UnescapeCase{"AmpersandAtEnd", "A&", 65001, "A"},
        UnescapeCase{"PartialEntityAtEnd", "A&am", 65001, "Aam"}),
    [](const auto& p) { return std::string(p.param.name); });

struct WriterCase {
  const char* name;
  std::function<int(RequestWriter&)> write;
  std::string text;
};

class RequestWriterTest : public testing::TestWithParam<WriterCase> {};

// Each row writes into a fresh UTF-8 writer with escaping on, and "EscapeFlagOff" turns escaping
// off inside its own lambda.
TEST_P(RequestWriterTest, Writes) {
  RequestWriter writer(65001);
  writer.SetEscapeFlag(1);
  ASSERT_EQ(GetParam().write(writer), 0);
  EXPECT_EQ(writer.Text(), GetParam().text);
}

// The third WriteElement argument decides whether an empty value still yields an element, while
// WriteIntElement writes 0 even with 0 there. Values and end names are escaped, but start names
// are written as given, which lets them carry attributes such as ID="0". The second
// WriteStartElement argument adds CRLF.
INSTANTIATE_TEST_SUITE_P(
    Cases, RequestWriterTest,
    testing::Values(
        WriterCase{"Element", [](RequestWriter& w) { return w.WriteElement("Service", "ALL", 1); },
                   "<Service>ALL</Service>\r\n"},
        WriterCase{"EmptyElementWhenAlways", [](RequestWriter& w) { return w.WriteElement("Service", "", 1); },
                   "<Service></Service>\r\n"},
        WriterCase{"NothingWhenNotAlways", [](RequestWriter& w) { return w.WriteElement("Service", "", 0); }, ""},
        WriterCase{"IfSetEmpty", [](RequestWriter& w) { return w.WriteElementIfSet("Size", ""); }, ""},
        WriterCase{"IfSetValue", [](RequestWriter& w) { return w.WriteElementIfSet("Size", "LARGE"); },
                   "<Size>LARGE</Size>\r\n"},
        WriterCase{"IntZero", [](RequestWriter& w) { return w.WriteIntElement("Pounds", 0, 0); },
                   "<Pounds>0</Pounds>\r\n"},
        WriterCase{"IntNegative", [](RequestWriter& w) { return w.WriteIntElement("Pounds", -2147483647 - 1, 0); },
                   "<Pounds>-2147483648</Pounds>\r\n"},
        WriterCase{"ValueEscaped", [](RequestWriter& w) { return w.WriteElement("N", "A&B \xC3\xA9", 1); },
                   "<N>A&amp;B &#233;</N>\r\n"},
        WriterCase{"EndNameEscaped", [](RequestWriter& w) { return w.WriteEndElement("a<b"); }, "</a&lt;b>\r\n"},
        WriterCase{"StartNameNeverEscaped", [](RequestWriter& w) { return w.WriteStartElement("a<b", 0); },
                   "<a<b>"},
        WriterCase{"StartWithLineBreak", [](RequestWriter& w) { return w.WriteStartElement("Package ID=\"0\"", 1); },
                   "<Package ID=\"0\">\r\n"},
        WriterCase{"EscapeFlagOff",
                   [](RequestWriter& w) {
                     w.SetEscapeFlag(0);
                     return w.WriteElement("N", "A&B", 1);
                   },
                   "<N>A&B</N>\r\n"},
        WriterCase{"AppendRaw", [](RequestWriter& w) { return w.Append("<RateV4Request USERID=\"x\">"); },
                   "<RateV4Request USERID=\"x\">"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(RequestWriter, StopsAtTheFirstFailedAppendAndKeepsWhatItHad) {
  RequestWriter writer;
  writer.SetEscapeFlag(1);
  // The hook is static. After two successful appends every later one fails, which leaves "<Zone"
  // and kWriterOutOfMemory. It is set back to -1 so that the shared setting does not reach other
  // tests.
  RequestWriter::FailAppendAfterForTest(2);
  EXPECT_EQ(writer.WriteElement("Zone", "8", 1), kWriterOutOfMemory);
  RequestWriter::FailAppendAfterForTest(-1);
  EXPECT_EQ(writer.Text(), "<Zone");
  std::string target;
  // With 0 the first append fails, and both helpers leave the target empty rather than half
  // written.
  RequestWriter::FailAppendAfterForTest(0);
  EXPECT_EQ(EscapeXmlText(target, "a&b", 65001), kWriterOutOfMemory);
  EXPECT_EQ(UnescapeXmlText(target, "a&amp;b", 65001), kWriterOutOfMemory);
  RequestWriter::FailAppendAfterForTest(-1);
  EXPECT_EQ(target, "");
}

// Clear must drop everything appended, here text shaped like a credential.
TEST(RequestWriter, ClearEmptiesTheText) {
  RequestWriter writer;
  ASSERT_EQ(writer.Append("<USERID>secret</USERID>"), 0);
  writer.Clear();
  EXPECT_EQ(writer.Text(), "");
}

}  // namespace
}  // namespace gantry
