/*
 * Tests the answer-reading helpers on a parsed XmlReader. They cover path checks that put the
 * selection back, text and integer reads at plain, indexed and joined paths, attribute lookups by
 * index, and the %i path formatter. Most reads run against kAnswer, a RateV4 answer with two
 * packages whose second Zone is the non-number "-4x". Readers start with /RateV4Response/Days
 * selected, so a test can see whether a helper moved the selection.
 */
#include <gtest/gtest.h>

#include <functional>

#include "postal/AnswerReads.h"

namespace gantry {
namespace {

constexpr const char* kAnswer = R"(<?xml version="1.0"?>
<RateV4Response>
  <Package ID="0">
    <Zone>8</Zone>
    <Postage CLASSID="3"><MailService>Express</MailService><Rate>31.60</Rate></Postage>
    <Postage CLASSID="1"><MailService>Priority</MailService><Rate>12.35</Rate></Postage>
  </Package>
  <Package ID="1">
    <Zone>-4x</Zone>
    <Postage><MailService>First</MailService></Postage>
  </Package>
  <Days>3</Days>
</RateV4Response>)";

class AnswerReadsTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(m_reader.Parse(kAnswer), 0); }
  XmlReader m_reader;
};

// PathExists tests a path and then reselects the former one, so both a hit and a miss leave Days
// selected.
TEST_F(AnswerReadsTest, PathExistsPutsTheReaderBack) {
  ASSERT_EQ(SelectPath(m_reader, "/RateV4Response/Days"), 0);
  EXPECT_TRUE(PathExists(m_reader, "/RateV4Response/Package[2]/Zone"));
  EXPECT_EQ(m_reader.CurrentPath(), "/RateV4Response/Days");
  EXPECT_EQ(m_reader.ElementText(), "3");
  EXPECT_FALSE(PathExists(m_reader, "/RateV4Response/Package[3]"));
  EXPECT_EQ(m_reader.ElementName(), "Days");
}

TEST_F(AnswerReadsTest, PathExistsOfAnEmptyPathSelectsNothing) {
  ASSERT_EQ(SelectPath(m_reader, "/RateV4Response/Days"), 0);
  EXPECT_FALSE(PathExists(m_reader, ""));
  EXPECT_EQ(m_reader.CurrentPath(), "/RateV4Response/Days");
}

TEST_F(AnswerReadsTest, PathExistsRightAfterParseLeavesTheReaderOnTheTestedPath) {
  // With no former path there is nothing to go back to.
  EXPECT_TRUE(PathExists(m_reader, "/RateV4Response/Days"));
  EXPECT_EQ(m_reader.ElementName(), "Days");
}

TEST_F(AnswerReadsTest, SelectPathFailureLeavesTheMessage) {
  EXPECT_EQ(SelectPath(m_reader, "/RateV4Response/Nope"), kXmlErrNoSuchChild);
  EXPECT_EQ(m_reader.ErrorText(), "No such child.");
}

struct ReadCase {
  const char* name;
  std::function<std::string(XmlReader&)> read;
  std::string text;
};

class AnswerReadTest : public testing::TestWithParam<ReadCase> {};

// Each case gets its own parsed reader with Days selected, so cases cannot disturb each other.
TEST_P(AnswerReadTest, Reads) {
  XmlReader reader;
  ASSERT_EQ(reader.Parse(kAnswer), 0);
  ASSERT_EQ(reader.SelectPath("/RateV4Response/Days"), 0);
  EXPECT_EQ(GetParam().read(reader), GetParam().text);
}

// Indexed helpers take zero-based indices: 0 reaches the first Package, 1 the second, and (0, 1)
// the second Postage of the first Package, 12.35. Bare positions [%i] pick children in order under
// the named parent. An empty prefix is joined under the root element's name. A path without a
// leading "/" or past the end reads as empty.
INSTANTIATE_TEST_SUITE_P(
    Cases, AnswerReadTest,
    testing::Values(
        ReadCase{"TextAtPath", [](XmlReader& r) { return TextAtPath(r, "/RateV4Response/Package/Zone"); }, "8"},
        ReadCase{"TextAtMissingPathIsEmptyAndReaderStays",
                 [](XmlReader& r) { return TextAtPath(r, "/RateV4Response/Package[9]/Zone") + r.ElementName(); },
                 "Days"},
        ReadCase{"TextAtBadPathIsEmpty", [](XmlReader& r) { return TextAtPath(r, "RateV4Response"); }, ""},
        ReadCase{"IndexedFirst",
                 [](XmlReader& r) { return TextAtIndexedPath(r, "/RateV4Response/Package[%i]/Zone", 0); }, "8"},
        ReadCase{"IndexedSecond",
                 [](XmlReader& r) { return TextAtIndexedPath(r, "/RateV4Response/Package[%i]/Zone", 1); }, "-4x"},
        ReadCase{"IndexedNegativeIsMissing",
                 [](XmlReader& r) { return TextAtIndexedPath(r, "/RateV4Response/Package[%i]/Zone", -1); }, ""},
        ReadCase{"IndexedMaximum",
                 [](XmlReader& r) {
                   return TextAtIndexedPath(r, "/RateV4Response/Package[%i]/Zone", 2147483647);
                 },
                 ""},
        ReadCase{"TwoIndexed",
                 [](XmlReader& r) {
                   return TextAtTwoIndexedPath(r, "/RateV4Response/Package[%i]/Postage[%i]/Rate", 0, 1);
                 },
                 "12.35"},
        ReadCase{"TwoIndexedBarePositions",
                 [](XmlReader& r) { return TextAtTwoIndexedPath(r, "/RateV4Response/[%i]/[%i]", 1, 0); }, "-4x"},
        ReadCase{"JoinedEmptyPrefixUsesTheRootName",
                 [](XmlReader& r) { return TextAtJoinedPath(r, "", "/Days"); }, "3"},
        ReadCase{"JoinedPrefix",
                 [](XmlReader& r) { return TextAtJoinedPath(r, "/RateV4Response/Package[2]", "/Zone"); }, "-4x"},
        ReadCase{"JoinedMissing", [](XmlReader& r) { return TextAtJoinedPath(r, "", "/Nope"); }, ""}),
    [](const auto& p) { return std::string(p.param.name); });

// The integer read keeps the leading "-4" of "-4x", and a missing package gives 0. The reader
// comes last here, unlike in the text helpers.
TEST_F(AnswerReadsTest, IntAtIndexedPath) {
  EXPECT_EQ(IntAtIndexedPath("/RateV4Response/Package[%i]/Zone", 0, m_reader), 8);
  EXPECT_EQ(IntAtIndexedPath("/RateV4Response/Package[%i]/Zone", 1, m_reader), -4);
  EXPECT_EQ(IntAtIndexedPath("/RateV4Response/Package[%i]/Zone", 5, m_reader), 0);
}

// A reader that has parsed nothing has no tree, so the joined read gives empty text and leaves the
// reader's message.
TEST(AnswerReads, JoinedPathWithoutADocumentGivesNothing) {
  XmlReader reader;
  EXPECT_EQ(TextAtJoinedPath(reader, "", "/Days"), "");
  EXPECT_EQ(reader.ErrorText(), "DOM tree unavailable (set BuildDOM to TRUE and reparse).");
}

struct AttributeCase {
  const char* name;
  const char* path;
  int index;
  int code;
  std::string attributeName;
  std::string value;
  std::string error;
};

class AttributeIndexTest : public testing::TestWithParam<AttributeCase> {};

TEST_P(AttributeIndexTest, Checks) {
  XmlReader reader;
  // None has no attributes, One has one, and Two has two, with an entity in b's value.
  ASSERT_EQ(reader.Parse(R"(<R><None/><One CLASSID="7"/><Two a="1" b="&amp;2"/></R>)"), 0);
  const auto& c = GetParam();
  ASSERT_EQ(reader.SelectPath(c.path), 0);
  EXPECT_EQ(CheckAttributeIndex(reader, c.index), c.code);
  EXPECT_EQ(reader.ErrorText(), c.error);
  EXPECT_EQ(AttributeName(reader, c.index), c.attributeName);
  EXPECT_EQ(AttributeValue(reader, c.index), c.value);
}

// Only the low 16 bits of the index count, so 65537 (0x10001) selects index 1. A negative or
// past-the-end index gives kErrInvalidAttributeIndex with an empty name and value. Values come
// back with entities decoded.
INSTANTIATE_TEST_SUITE_P(
    Cases, AttributeIndexTest,
    testing::Values(
        AttributeCase{"NoAttributes", "/R/None", 0, kErrNoAttributes, "", "", "No attributes available."},
        AttributeCase{"OnlyOne", "/R/One", 0, 0, "CLASSID", "7", ""},
        AttributeCase{"PastTheEnd", "/R/One", 1, kErrInvalidAttributeIndex, "", "", "Invalid attribute index."},
        AttributeCase{"Negative", "/R/One", -1, kErrInvalidAttributeIndex, "", "", "Invalid attribute index."},
        AttributeCase{"Low16BitsCount", "/R/Two", 65537, 0, "b", "&2", ""},
        AttributeCase{"Second", "/R/Two", 1, 0, "b", "&2", ""}),
    [](const auto& p) { return std::string(p.param.name); });

// Only %i is filled, in argument order and with the full 64-bit value, while %d, %s and a bare %
// stay as written.
TEST(FormatIndexedPath, FillsEachPercentIInOrder) {
  EXPECT_EQ(FormatIndexedPath("/A[%i]/B[%i]/C", 1, 2), "/A[1]/B[2]/C");
  EXPECT_EQ(FormatIndexedPath("/A[%d]/%s/%", 1), "/A[%d]/%s/%");
  EXPECT_EQ(FormatIndexedPath("/A[%i]", 2147483648LL), "/A[2147483648]");
}

}  // namespace
}  // namespace gantry
