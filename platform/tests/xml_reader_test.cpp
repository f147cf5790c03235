/*
 * Tests XmlReader against Parse's failure codes and bounds, against SelectPath and TestPath,
 * against text and attribute decoding under a code page, against handle reads that leave the
 * selection alone, and against a host's own pugixml allocation functions. Each test builds its own
 * reader and parses before it reads, because selection and reads work on the document of the last
 * successful Parse, and a failed Parse leaves no document. The bound cases build their inputs from
 * the reader's limit constants, so each case lands just at or just past a limit. Fixture answers
 * are read as raw bytes from a directory the build names.
 */
#include <gtest/gtest.h>

#include <pugixml.hpp>

#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "gantry/XmlReader.h"
#include "testsupport/HostParser.h"

#ifndef GANTRY_FIXTURES_DIR
// The fallback is built by string-literal concatenation, so GANTRY_TEST_DATA_DIR must expand to a
// string literal. A build may also define the fixtures directory itself.
#define GANTRY_FIXTURES_DIR GANTRY_TEST_DATA_DIR "/../../../testsupport/fixtures/webtools"
#endif

namespace gantry {
namespace {

// Builds `depth` nested empty `a` elements. For example, depth 2 gives "<a><a></a></a>", and depth
// 0 gives the empty string.
std::string Nested(std::size_t depth) {
  std::string text;
  for (std::size_t i = 0; i < depth; ++i) text += "<a>";
  for (std::size_t i = 0; i < depth; ++i) text += "</a>";
  return text;
}

// One malformed input and the code Parse must return for it. `name` becomes the gtest case name.
struct ParseFailure {
  const char* name;
  std::string text;
  int code;
};

class XmlParseFailureTest : public testing::TestWithParam<ParseFailure> {};

// Along with the code, a failed parse must leave a message and no document, so even selecting the
// root answers kXmlErrNoDom.
TEST_P(XmlParseFailureTest, GivesCodeAndMessage) {
  XmlReader reader;
  EXPECT_EQ(reader.Parse(GetParam().text), GetParam().code);
  EXPECT_FALSE(reader.ErrorText().empty());
  EXPECT_FALSE(reader.HasDocument());
  EXPECT_EQ(reader.SelectPath("/"), kXmlErrNoDom);
}

// The explicit lengths (8 and 10) keep the embedded zero bytes, which a plain literal would cut
// off at the first zero. TooDeep sits one level past the depth that
// AcceptsTheDeepestAllowedNesting shows is accepted.
INSTANTIATE_TEST_SUITE_P(
    Cases, XmlParseFailureTest,
    testing::Values(ParseFailure{"Empty", "", kXmlErrEmpty}, ParseFailure{"OnlyBlanks", " \r\n\t", kXmlErrEmpty},
                    ParseFailure{"Unclosed", "<a><b></b>", kXmlErrMalformed},
                    ParseFailure{"Mismatched", "<a></b>", kXmlErrMalformed},
                    ParseFailure{"TwoTopElements", "<a/><b/>", kXmlErrMalformed},
                    ParseFailure{"NoElement", "hello", kXmlErrMalformed},
                    ParseFailure{"BadAttribute", "<a x=1/>", kXmlErrMalformed},
                    ParseFailure{"ZeroByteAfterTop", std::string("<a/>\0<b>", 8), kXmlErrMalformed},
                    ParseFailure{"StrayByte", "\xFF<a/>", kXmlErrInvalidUtf8},
                    ParseFailure{"TruncatedSequence", "<a>\xC3</a>", kXmlErrInvalidUtf8},
                    ParseFailure{"Utf16", std::string("\xFF\xFE<\0a\0/\0>\0", 10), kXmlErrInvalidUtf8},
                    ParseFailure{"TooDeep", Nested(kXmlMaxDepth + 1), kXmlErrTooDeep}),
    [](const auto& p) { return std::string(p.param.name); });

// The padding alone is kXmlMaxDocumentBytes long, so the tags push the document just past the size
// limit.
TEST(XmlReader, RefusesAHugeDocument) {
  XmlReader reader;
  EXPECT_EQ(reader.Parse("<a>" + std::string(kXmlMaxDocumentBytes, ' ') + "</a>"), kXmlErrTooLarge);
  EXPECT_NE(reader.ErrorText().find("too large"), std::string::npos);
}

TEST(XmlReader, AcceptsTheDeepestAllowedNesting) {
  XmlReader reader;
  // Exactly kXmlMaxDepth levels must parse, which pins the depth bound against the TooDeep case.
  EXPECT_EQ(reader.Parse(Nested(kXmlMaxDepth)), 0) << reader.ErrorText();
}

// `piece` written `times` times over.
std::string Repeated(std::string_view piece, std::size_t times) {
  // Doubling keeps the number of appends logarithmic, and the resize trims the overshoot. For
  // example, "ab" three times grows 2→4→8 bytes and is cut to 6, giving "ababab". With zero times
  // or an empty piece the loop never runs and the result is empty.
  std::string text(piece);
  while (text.size() < piece.size() * times) text += text;
  text.resize(piece.size() * times);
  return text;
}

// A document of `count` copies of `piece` between `open` and `close`, built in the test rather than beforehand, and
// the code and text its parse fails with.
struct BoundCase {
  const char* name;
  const char* open;
  const char* piece;
  std::size_t count;
  const char* close;
  int code;
  const char* text;
};

// gtest calls this to print a parameter, so failure reports show the case name instead of the
// struct's bytes.
void PrintTo(const BoundCase& c, std::ostream* os) { *os << c.name; }

// The tests compare ErrorText against these strings exactly, so any change in the reader's wording
// must be made here too.
constexpr const char* kTooManyText = "The XML document holds too many elements (more than 1048576).";
constexpr const char* kTooMuchMemoryText =
    "The XML document is too large to read: its parse takes more than the 83886080 bytes of memory a parse may take.";

class XmlParseBoundTest : public testing::TestWithParam<BoundCase> {};

// Whatever markup takes the parser's memory, the parse stops at its bound, and a document read before stays out.
TEST_P(XmlParseBoundTest, RefusesMoreThanAParseMayHold) {
  // A document is parsed first so the test can show that a refused parse throws it away instead of
  // keeping it.
  XmlReader reader;
  ASSERT_EQ(reader.Parse("<a/>"), 0);
  const BoundCase& c = GetParam();
  EXPECT_EQ(reader.Parse(c.open + Repeated(c.piece, c.count) + c.close), c.code);
  EXPECT_EQ(reader.ErrorText(), c.text);
  EXPECT_FALSE(reader.HasDocument());
  // After a refusal the same reader must still parse and select normally, so no exhausted budget
  // or stale state carries over.
  EXPECT_EQ(reader.Parse("<b/>"), 0);
  EXPECT_EQ(reader.ElementName(), "b");
}

// Each case is named by its first field, so the parameter name generator below gives readable case
// names.
INSTANTIATE_TEST_SUITE_P(
    Cases, XmlParseBoundTest,
    testing::Values(
        // One element more than a document may hold, the top one counted.
        BoundCase{"Elements", "<a>", "<b/>", kXmlMaxElements, "</a>", kXmlErrTooManyElements, kTooManyText},
        // Attributes and texts beside elements are no elements, but take the parser's memory all the same: the
        // parse is stopped by its memory, which says the document is too large rather than too many elements.
        BoundCase{"Attributes", "<a", " b=\"\"", kXmlParseBudgetBytes / 40 + kXmlMaxElements / 4, "/>",
                  kXmlErrTooMuchMemory, kTooMuchMemoryText},
        BoundCase{"TextsBetweenInstructions", "<a>", "x<?p?>", kXmlParseBudgetBytes / 64 + kXmlMaxElements / 4,
                  "</a>", kXmlErrTooMuchMemory, kTooMuchMemoryText},
        BoundCase{"TinyElementsPastTheMemory", "<a>", "<b/>", kXmlMaxElements * 3 / 2, "</a>", kXmlErrTooMuchMemory,
                  kTooMuchMemoryText}),
    [](const auto& p) { return std::string(p.param.name); });

// A host program uses the shared pugixml with allocation functions of its own (a header before each block): the
// reader's parser is a copy of its own, so neither ever sees the other's blocks or functions.
using testsupport::HostAllocator;

// A top element holding 2000 empty children, so the parse makes enough allocations to show up in
// the host's counts.
std::string ManyElements() { return "<o>" + Repeated("<p/>", 2000) + "</o>"; }

TEST(XmlReaderBesideAHostParser, HostDocumentsMadeBeforeAndAfterAParseFreeCleanly) {
  // The control has read an answer before the host sets its functions and makes a document of its own.
  XmlReader reader;
  ASSERT_EQ(reader.Parse("<a/>"), 0);
  const std::string text = ManyElements();
  testsupport::HostParserFunctions host;
  auto before = std::make_unique<pugi::xml_document>();
  ASSERT_TRUE(before->load_string(text.c_str()));
  // The host's count is taken after its own document is built, so any later rise can be blamed on
  // whatever ran in between.
  const std::size_t handedOut = HostAllocator::Read().handedOut;
  ASSERT_GT(handedOut, 0u);
  // The control's parse takes nothing from the host's functions, and the host's document goes back to them.
  EXPECT_EQ(reader.Parse(text), 0) << reader.ErrorText();
  // An unchanged count shows the reader's parse drew nothing through the host's functions,
  // although they were set at the time.
  EXPECT_EQ(HostAllocator::Read().handedOut, handedOut);
  before.reset();
  // The host's functions are still the ones its parser uses.
  pugi::xml_document after;
  ASSERT_TRUE(after.load_string(text.c_str()));
  // A rise here shows the reader's parse did not replace the host's functions.
  EXPECT_GT(HostAllocator::Read().handedOut, handedOut);
  EXPECT_EQ(reader.Parse("<b/>"), 0) << reader.ErrorText();
  EXPECT_EQ(reader.ElementName(), "b");
  after.reset();
  const HostAllocator::Counts counts = HostAllocator::Read();
  // With both host documents gone, nothing may still be live, and no block may reach the host's
  // functions that they did not hand out themselves.
  EXPECT_EQ(counts.live, 0u);
  EXPECT_EQ(counts.foreign, 0u);
}

TEST(XmlReaderBesideAHostParser, ReadersFreeingWhileTheHostsFunctionsAreSetGiveThemNothing) {
  // Both documents are built before the host's functions are set. Freeing them afterwards, by
  // destroying one reader and reparsing the other, must not pass their blocks to the host.
  auto destroyed = std::make_unique<XmlReader>();
  XmlReader reparsed;
  ASSERT_EQ(destroyed->Parse(ManyElements()), 0);
  ASSERT_EQ(reparsed.Parse(ManyElements()), 0);
  testsupport::HostParserFunctions host;
  destroyed.reset();
  EXPECT_EQ(reparsed.Parse("<b/>"), 0) << reparsed.ErrorText();
  const HostAllocator::Counts counts = HostAllocator::Read();
  EXPECT_EQ(counts.foreign, 0u);
  // Zero handed out shows that neither the reparse nor the destruction allocated through the
  // host's functions.
  EXPECT_EQ(counts.handedOut, 0u);
}

TEST(XmlReaderBesideAHostParser, ParseStaysBoundedWhileAHostThreadKeepsSettingItsFunctions) {
  XmlReader reader;
  ASSERT_EQ(reader.Parse("<a/>"), 0);
  // The same attribute flood as the Attributes bound case, so the expected result is the memory
  // refusal.
  const std::string flood = "<a" + Repeated(" b=\"\"", kXmlParseBudgetBytes / 40 + kXmlMaxElements / 4) + "/>";
  {
    // The scope ends the host before the counts are read below.
    testsupport::HostSettingItsParserFunctions host;
    // The memory bound must hold even while the host keeps setting its functions during the parse.
    EXPECT_EQ(reader.Parse(flood), kXmlErrTooMuchMemory);
    EXPECT_EQ(reader.ErrorText(), kTooMuchMemoryText);
    EXPECT_EQ(reader.Parse("<b><c/></b>"), 0) << reader.ErrorText();
    EXPECT_EQ(reader.ElementName(), "b");
  }
  const HostAllocator::Counts counts = HostAllocator::Read();
  EXPECT_EQ(counts.handedOut, 0u);
  EXPECT_EQ(counts.foreign, 0u);
}

// As many elements as a document may hold, with an attribute on every third as the service's answers have.
TEST(XmlReader, AcceptsTheMostElementsAllowed) {
  XmlReader reader;
  // (kXmlMaxElements - 1) / 3 repeats of three elements, plus the top element, stays at or below
  // the limit. For example, a limit of 10 gives 3 repeats, 9 children and 10 elements in all.
  const std::string text = "<a>" + Repeated("<b c=\"1\"/><b/><b/>", (kXmlMaxElements - 1) / 3) + "</a>";
  ASSERT_EQ(reader.Parse(text), 0) << reader.ErrorText();
  ASSERT_EQ(reader.SelectPath("/a"), 0);
  // ChildElementCount counts only the top element's children, so the top element is not in the
  // expected number.
  EXPECT_EQ(reader.ChildElementCount(), static_cast<int>((kXmlMaxElements - 1) / 3 * 3));
}

TEST(XmlReader, ParseFailureDropsThePreviousDocument) {
  XmlReader reader;
  ASSERT_EQ(reader.Parse("<a/>"), 0);
  // "<a>" is unclosed, so this parse fails, and the earlier "<a/>" must not stay selectable.
  EXPECT_NE(reader.Parse("<a>"), 0);
  EXPECT_EQ(reader.SelectPath("/a"), kXmlErrNoDom);
  // With no document the reader gives the BuildDOM message even when the cause was a failed parse.
  EXPECT_EQ(reader.ErrorText(), "DOM tree unavailable (set BuildDOM to TRUE and reparse).");
}

TEST(XmlReader, WithoutBuildDomParsesButCannotSelect) {
  XmlReader reader;
  // With the DOM turned off, Parse still checks the markup (the unclosed input fails), but no tree
  // is kept to select in.
  reader.SetBuildDom(false);
  EXPECT_EQ(reader.Parse("<a/>"), 0);
  EXPECT_EQ(reader.SelectPath("/a"), kXmlErrNoDom);
  EXPECT_NE(reader.Parse("<a>"), 0);
}

// Root has four element children: A, A (holding B and B), C and p:D. The blanks between them make
// Root's own text empty.
constexpr const char* kDoc = R"(<?xml version="1.0"?>
<Root>
  <A>one</A>
  <A x="1">two<B>b1</B><B>b2</B></A>
  <C>c</C>
  <p:D xmlns:p="urn:x">d</p:D>
</Root>)";

struct PathCase {
  const char* name;
  const char* path;
  int code;
  std::string elementName;
  std::string text;
};

class XmlPathTest : public testing::TestWithParam<PathCase> {};

TEST_P(XmlPathTest, Selects) {
  XmlReader reader;
  ASSERT_EQ(reader.Parse(kDoc), 0);
  // Each case starts from /Root/C, so a failed selection can be seen to leave the reader on C.
  ASSERT_EQ(reader.SelectPath("/Root/C"), 0);
  const auto& c = GetParam();
  ASSERT_EQ(reader.SelectPath(c.path), c.code);
  if (c.code == 0) {
    // A successful selection must report the path exactly as it was given, bare positions
    // included.
    EXPECT_EQ(reader.CurrentPath(), c.path);
    EXPECT_EQ(reader.ElementName(), c.elementName);
    EXPECT_EQ(reader.ElementText(), c.text);
  } else {  // a failed selection leaves the reader where it was
    EXPECT_EQ(reader.CurrentPath(), "/Root/C");
    EXPECT_EQ(reader.ElementName(), "C");
  }
}

// A bare [n] counts children of any name. So /Root/[3] is C, and /Root/[2]/[1] is the first B
// inside the second A. A step with no position means the first of that name. Names match whole and
// case-sensitively, prefix included, so D alone and /root fail. A position too large for any
// integer reads as past the end, not as an invalid path.
INSTANTIATE_TEST_SUITE_P(
    Cases, XmlPathTest,
    testing::Values(PathCase{"Root", "/", 0, "Root", ""}, PathCase{"RootByName", "/Root", 0, "Root", ""},
                    PathCase{"FirstOfName", "/Root/A", 0, "A", "one"},
                    PathCase{"SecondOfName", "/Root/A[2]", 0, "A", "two"},
                    PathCase{"Nested", "/Root/A[2]/B[2]", 0, "B", "b2"},
                    PathCase{"BarePosition", "/Root/[3]", 0, "C", "c"},
                    PathCase{"TwoBarePositions", "/Root/[2]/[1]", 0, "B", "b1"},
                    PathCase{"BareRoot", "/[1]/C", 0, "C", "c"},
                    PathCase{"QualifiedName", "/Root/p:D", 0, "p:D", "d"},
                    PathCase{"PositionPastTheEnd", "/Root/A[3]", kXmlErrNoSuchChild, "", ""},
                    PathCase{"BarePositionPastTheEnd", "/Root/[5]", kXmlErrNoSuchChild, "", ""},
                    PathCase{"HugePosition", "/Root/A[99999999999999999999]", kXmlErrNoSuchChild, "", ""},
                    PathCase{"MissingName", "/Root/X", kXmlErrNoSuchChild, "", ""},
                    PathCase{"LocalNameOnly", "/Root/D", kXmlErrNoSuchChild, "", ""},
                    PathCase{"SecondRoot", "/Root[2]", kXmlErrNoSuchChild, "", ""},
                    PathCase{"OtherTop", "/Other/A", kXmlErrTopMismatch, "", ""},
                    PathCase{"TopCaseDiffers", "/root", kXmlErrTopMismatch, "", ""},
                    PathCase{"Relative", "Root/A", kXmlErrInvalidPath, "", ""},
                    PathCase{"Empty", "", kXmlErrInvalidPath, "", ""},
                    PathCase{"EmptyStep", "/Root//A", kXmlErrInvalidPath, "", ""},
                    PathCase{"TrailingSlash", "/Root/", kXmlErrInvalidPath, "", ""},
                    PathCase{"PositionZero", "/Root/A[0]", kXmlErrInvalidPath, "", ""},
                    PathCase{"PositionNotNumber", "/Root/A[x]", kXmlErrInvalidPath, "", ""},
                    PathCase{"PositionNegative", "/Root/A[-1]", kXmlErrInvalidPath, "", ""},
                    PathCase{"Unclosed", "/Root/A[2", kXmlErrInvalidPath, "", ""},
                    PathCase{"TextAfterBracket", "/Root/A[2]x", kXmlErrInvalidPath, "", ""},
                    PathCase{"StrayClose", "/Root/A]", kXmlErrInvalidPath, "", ""},
                    PathCase{"EmptyBrackets", "/Root/A[]", kXmlErrInvalidPath, "", ""}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(XmlReader, PathMessagesAreTheReadersOwn) {
  XmlReader reader;
  ASSERT_EQ(reader.Parse(kDoc), 0);
  // Each failure kind sets its own fixed message, independent of pugixml's wording.
  EXPECT_EQ(reader.SelectPath("x"), kXmlErrInvalidPath);
  EXPECT_EQ(reader.ErrorText(), "Invalid XPath.");
  EXPECT_EQ(reader.SelectPath("/Root/Q"), kXmlErrNoSuchChild);
  EXPECT_EQ(reader.ErrorText(), "No such child.");
  EXPECT_EQ(reader.SelectPath("/Q"), kXmlErrTopMismatch);
  EXPECT_EQ(reader.ErrorText(), "Top element does not match start of path.");
}

TEST(XmlReader, TestPathMovesNothingAndKeepsTheErrorText) {
  XmlReader reader;
  ASSERT_EQ(reader.Parse(kDoc), 0);
  ASSERT_EQ(reader.SelectPath("/Root/C"), 0);
  // TestPath reports the code SelectPath would give, but it neither moves the selection nor
  // touches ErrorText, so the text stays empty after two failures.
  EXPECT_EQ(reader.TestPath("/Root/A[2]/B[2]"), 0);
  EXPECT_EQ(reader.TestPath("/Root/Q"), kXmlErrNoSuchChild);
  EXPECT_EQ(reader.TestPath("Root"), kXmlErrInvalidPath);
  EXPECT_EQ(reader.ErrorText(), "");
  EXPECT_EQ(reader.CurrentPath(), "/Root/C");
  EXPECT_EQ(reader.ElementText(), "c");
}

// Right after a parse the current element is the root while the current path is still empty. Root
// counts four children: A, A, C and p:D.
TEST(XmlReader, CurrentPathIsEmptyAfterParseAndRootIsCurrent) {
  XmlReader reader;
  ASSERT_EQ(reader.Parse(kDoc), 0);
  EXPECT_EQ(reader.CurrentPath(), "");
  EXPECT_EQ(reader.ElementName(), "Root");
  EXPECT_EQ(reader.ChildElementCount(), 4);
}

// The walker reuses the steps of the previous path; every answer must match a walk from the root.
TEST(XmlReader, RepeatedAndInterleavedWalksGiveTheSameAnswers) {
  XmlReader reader;
  // R's children are P, P, Q, P. Q makes bare positions and name positions disagree, so
  // "/R/[4]/[2]" reaches the third P's second S, whose text is 6.
  ASSERT_EQ(reader.Parse("<R><P><S>1</S><S>2</S><S>3</S></P><P><S>4</S></P><Q/><P><S>5</S><S>6</S></P></R>"), 0);
  // The order goes backwards within one parent and jumps between parents, so reused steps from the
  // previous path would give wrong text if they were not cut at the first step that differs.
  const std::vector<std::pair<std::string, std::string>> walk = {
      {"/R/P[1]/S[1]", "1"}, {"/R/P[1]/S[2]", "2"}, {"/R/P[1]/S[3]", "3"}, {"/R/P[2]/S[1]", "4"},
      {"/R/P[3]/S[2]", "6"}, {"/R/P[3]/S[1]", "5"}, {"/R/P[1]/S[3]", "3"}, {"/R/[4]/[2]", "6"},
      {"/R/P/S[2]", "2"},    {"/R/P[2]/S", "4"},    {"/R/P[3]/S[2]", "6"}, {"/R/P[1]/S", "1"}};
  for (const auto& [path, text] : walk) {
    ASSERT_EQ(reader.SelectPath(path), 0) << path;
    EXPECT_EQ(reader.ElementText(), text) << path;
  }
  // Past-the-end positions at each depth must fail after the walks above, so no reused step may
  // stand in for a missing one.
  EXPECT_EQ(reader.SelectPath("/R/P[2]/S[2]"), kXmlErrNoSuchChild);
  EXPECT_EQ(reader.SelectPath("/R/P[4]"), kXmlErrNoSuchChild);
  EXPECT_EQ(reader.SelectPath("/R/P[3]/S[3]"), kXmlErrNoSuchChild);
}

struct TextCase {
  const char* name;
  std::string xml;
  int codePage;
  std::string text;
};

class XmlTextTest : public testing::TestWithParam<TextCase> {};

TEST_P(XmlTextTest, ReadsElementText) {
  // The code page decides how character references and non-ASCII bytes come out in the returned
  // text.
  XmlReader reader(GetParam().codePage);
  ASSERT_EQ(reader.Parse(GetParam().xml), 0) << reader.ErrorText();
  ASSERT_EQ(reader.SelectPath("/a"), 0);
  EXPECT_EQ(reader.ElementText(), GetParam().text);
  // Starting the scratch buffer with content shows that TextOf returns only the element's text,
  // not leftovers from the buffer.
  std::string scratch = "left over";
  EXPECT_EQ(reader.TextOf(reader.ElementAt("/a"), scratch), GetParam().text);
}

// Blanks are trimmed only where a text run meets markup, and the direct runs are joined, so " x "
// and " z " become "xz". Form feed counts as a blank too. Each reference is decoded once, and
// unknown named or malformed numeric references are kept as written. Code point 0, one past the
// Unicode maximum and surrogates count as malformed. Code page 0 gives the same UTF-8 as 65001.
// Under 1252 a code point with no byte becomes "?", and raw high bytes pass through that would
// fail the UTF-8 check. DOCTYPE entities are not expanded.
INSTANTIATE_TEST_SUITE_P(
    Cases, XmlTextTest,
    testing::Values(TextCase{"BlanksAtTagsDropped", "<a> \t hello  world \r\n</a>", 65001, "hello  world"},
                    TextCase{"OnlyChildrenAndBlanks", "<a>\r\n  <b>x</b>\r\n  <c/>\r\n</a>", 65001, ""},
                    TextCase{"RunsJoinedChildTextLeftOut", "<a> x <b>y</b> z </a>", 65001, "xz"},
                    TextCase{"CommentSplitsRuns", "<a>x <!-- c --> y</a>", 65001, "xy"},
                    TextCase{"FormFeedIsABlank", "<a>\f x \f</a>", 65001, "x"},
                    TextCase{"PredefinedEntities", "<a>&lt;sup&gt;&amp;&apos;&quot;</a>", 65001, "<sup>&'\""},
                    TextCase{"DecodedOnce", "<a>&amp;lt;sup&amp;gt;&amp;amp;reg;</a>", 65001, "&lt;sup&gt;&amp;reg;"},
                    TextCase{"UnknownEntityKept", "<a>A&reg;B&nbsp;</a>", 65001, "A&reg;B&nbsp;"},
                    TextCase{"LoneAmpersandKept", "<a>A & B</a>", 65001, "A & B"},
                    TextCase{"DecimalReferenceUtf8", "<a>&#174;</a>", 65001, "\xC2\xAE"},
                    TextCase{"DecimalReferenceAnsi", "<a>&#8482;</a>", 0, "\xE2\x84\xA2"},
                    TextCase{"HexReference1252", "<a>&#x2122;</a>", 1252, "\x99"},
                    TextCase{"Reference1252", "<a>&#174;</a>", 1252, "\xAE"},
                    TextCase{"ReferenceNotIn1252", "<a>&#937;</a>", 1252, "?"},
                    TextCase{"Latin1BytesPassIn1252", "<a>caf\xE9</a>", 1252, "caf\xE9"},
                    TextCase{"ZeroReferenceKept", "<a>&#0;</a>", 65001, "&#0;"},
                    TextCase{"NoDigitsKept", "<a>&#;&#x;</a>", 65001, "&#;&#x;"},
                    TextCase{"UnterminatedKept", "<a>&#65 x</a>", 65001, "&#65 x"},
                    TextCase{"OutOfRangeKept", "<a>&#1114112;&#xD800;</a>", 65001, "&#1114112;&#xD800;"},
                    TextCase{"CdataNotDecoded", "<a><![CDATA[&lt;]]></a>", 65001, "&lt;"},
                    TextCase{"CrLfInTextBecomesLf", "<a>x\r\ny</a>", 65001, "x\ny"},
                    TextCase{"Utf8Passes", "<a>\xC3\xA9t\xC3\xA9</a>", 65001, "\xC3\xA9t\xC3\xA9"},
                    TextCase{"DoctypeEntityNotExpanded",
                             "<!DOCTYPE a [<!ENTITY e \"boom\">]><a>&e;</a>", 65001, "&e;"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(XmlReader, HandleReadsFindWhatPathsFindAndMoveNothing) {
  XmlReader reader;
  // p's attribute k holds an escaped "<". The second p has children m, q, m. The last p has no
  // children.
  ASSERT_EQ(reader.Parse(R"(<r><p k="&lt;1" j="2"><m>one</m></p><x/><p><m>two</m><q/><m>three</m></p><p/></r>)"), 0);
  ASSERT_EQ(reader.SelectPath("/r/x"), 0);
  // This failed selection sets "No such child.", which the handle reads below must leave in place.
  ASSERT_NE(reader.SelectPath("/r/none"), 0);
  std::string scratch;
  const XmlElement first = reader.ElementAt("/r/p");
  // NextElementOfName walks later siblings of the same name, skipping x, and after the last p it
  // returns a null handle.
  const XmlElement second = reader.NextElementOfName(first);
  const XmlElement third = reader.NextElementOfName(second);
  ASSERT_TRUE(first && second && third);
  EXPECT_FALSE(reader.NextElementOfName(third));
  EXPECT_EQ(reader.TextOf(reader.ChildElement(first, "m"), scratch), "one");
  // The position counts only children of the given name, so the second m skips q and gives
  // "three".
  EXPECT_EQ(reader.TextOf(reader.ChildElement(second, "m", 2), scratch), "three");
  EXPECT_EQ(reader.TextOf(reader.ChildElement(second, "", 2), scratch), "");
  EXPECT_EQ(reader.TextOf(reader.NextElementOfName(reader.ChildElement(second, "m")), scratch), "three");
  EXPECT_EQ(reader.TextOf(reader.ElementAt("/r/p[2]/m[2]"), scratch), "three");
  EXPECT_FALSE(reader.ChildElement(second, "m", 3));
  EXPECT_FALSE(reader.ChildElement(third, "m"));
  EXPECT_FALSE(reader.ElementAt("/r/q"));
  // ElementAt takes only absolute paths, as SelectPath does, and answers a bad path with a null
  // handle instead of a code.
  EXPECT_FALSE(reader.ElementAt("r/p"));
  EXPECT_EQ(reader.AttributeNameOf(first, 0), "k");
  // Attribute values are entity-decoded like element text. An index past the last attribute, or
  // any index on an element with none, gives an empty name.
  EXPECT_EQ(reader.AttributeValueOf(first, 0, scratch), "<1");
  EXPECT_EQ(reader.AttributeValueOf(first, 1, scratch), "2");
  EXPECT_EQ(reader.AttributeNameOf(first, 2), "");
  EXPECT_EQ(reader.AttributeNameOf(second, 0), "");
  std::vector<std::string_view> names;
  // An empty name makes ChildElement take the first child of any name, and NextElement then walks
  // siblings regardless of name.
  for (XmlElement e = reader.ChildElement(second, {}); e; e = reader.NextElement(e)) names.push_back(reader.NameOf(e));
  EXPECT_EQ(names, (std::vector<std::string_view>{"m", "q", "m"}));
  // NameOf on the null handle after the last p gives an empty name, not a failure.
  EXPECT_EQ(reader.NameOf(reader.NextElement(third)), "");
  // None of the handle reads changed the selection or the error text set by the failed SelectPath.
  EXPECT_EQ(reader.CurrentPath(), "/r/x");
  EXPECT_EQ(reader.ElementName(), "x");
  EXPECT_EQ(reader.ErrorText(), "No such child.");
}

TEST(XmlReader, AttributesByIndex) {
  XmlReader reader;
  // In p:two, &quot; and &#174; are decoded while &reg; is kept, as in element text. The attribute
  // name is returned with its prefix.
  ASSERT_EQ(reader.Parse(R"(<a one="1" p:two="&quot;x&quot; &#174; &reg;"><b/></a>)"), 0);
  ASSERT_EQ(reader.SelectPath("/a"), 0);
  EXPECT_EQ(reader.AttributeCount(), 2);
  EXPECT_EQ(reader.AttributeName(0), "one");
  EXPECT_EQ(reader.AttributeValue(0), "1");
  EXPECT_EQ(reader.AttributeName(1), "p:two");
  EXPECT_EQ(reader.AttributeValue(1), "\"x\" \xC2\xAE &reg;");
  EXPECT_EQ(reader.AttributeName(2), "");
  // Negative and past-the-end indexes both give empty strings.
  EXPECT_EQ(reader.AttributeValue(-1), "");
  ASSERT_EQ(reader.SelectPath("/a/b"), 0);
  EXPECT_EQ(reader.AttributeCount(), 0);
  EXPECT_EQ(reader.ChildElementCount(), 0);
}

std::string ReadFixture(const std::string& name) {
  // Binary mode keeps the bytes as stored. A missing file gives an empty string, which Parse would
  // refuse as empty.
  std::ifstream in(std::string(GANTRY_FIXTURES_DIR) + "/" + name, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(XmlReader, ParsesEveryServiceAnswer) {
  // Files other than .xml in the fixtures directory are skipped. Each answer gets a fresh reader,
  // so one failure cannot affect the next.
  for (const auto& entry : std::filesystem::directory_iterator(GANTRY_FIXTURES_DIR)) {
    if (entry.path().extension() != ".xml") continue;
    XmlReader reader;
    EXPECT_EQ(reader.Parse(ReadFixture(entry.path().filename().string())), 0)
        << entry.path() << ": " << reader.ErrorText();
    EXPECT_EQ(reader.SelectPath("/"), 0);
  }
}

TEST(XmlReader, ReadsARatesAnswer) {
  XmlReader reader;
  ASSERT_EQ(reader.Parse(ReadFixture("ratev4-retail-all.xml")), 0);
  ASSERT_EQ(reader.SelectPath("/RateV4Response/Package/Zone"), 0);
  EXPECT_EQ(reader.ElementText(), "8");
  ASSERT_EQ(reader.SelectPath("/RateV4Response/Package/Postage[1]/MailService"), 0);
  // The answer's text holds escaped entities that decode once to these literal "&lt;" forms, so
  // the markup they spell stays text.
  EXPECT_EQ(reader.ElementText(), "Express Mail&lt;sup&gt;&amp;reg;&lt;/sup&gt;");
  ASSERT_EQ(reader.SelectPath("/RateV4Response/Package/Postage[2]"), 0);
  EXPECT_EQ(reader.AttributeName(0), "CLASSID");
  EXPECT_EQ(reader.AttributeValue(0), "2");
  ASSERT_EQ(reader.SelectPath("/RateV4Response/Package"), 0);
  // Both parts of the sum are counts of children of the selected element.
  EXPECT_EQ(reader.ChildElementCount(), 7 + 24);  // no Container element in this answer
}

}  // namespace
}  // namespace gantry
