// The removal of a MailService text's first <sup> group wherever that same group occurs: the results the cleaning
// has always given, on a table of shapes, on long repeated groups, and against the plain search it was first
// written with on many random texts.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "gantry/CodePage.h"
#include "molvane/RateV4Answer.h"

namespace gantry {
namespace {

// The cleaning as first written, with std::string::find: every copy of the text from the first "<sup>" through the
// first "</sup>" after it gives way to the text between the two tags.
std::string ReferenceCleaning(std::string text) {
  const std::size_t open = text.find("<sup>");
  if (open == std::string::npos) return text;
  const std::size_t close = text.find("</sup>", open + 5);
  if (close == std::string::npos) return text;
  const std::string group = text.substr(open, close + 6 - open);
  const std::string inner = group.substr(5, group.size() - 11);
  std::string result = text.substr(0, open);
  std::size_t read = open;
  for (std::size_t at = open; at != std::string::npos; at = text.find(group, read)) {
    result.append(text, read, at - read);
    result += inner;
    read = at + group.size();
  }
  result.append(text, read);
  return result;
}

std::string Times(std::string_view piece, std::size_t count) {
  std::string text;
  text.reserve(piece.size() * count);
  for (std::size_t i = 0; i < count; ++i) text.append(piece);
  return text;
}

TEST(MailServiceSupTest, GivesTheResultsItAlwaysGave) {
  struct Row {
    std::string text;
    std::string cleaned;
  };
  const std::vector<Row> rows = {
      {"A<sup>x</sup>B", "AxB"},
      {"<sup>1</sup><sup>2</sup>", "1<sup>2</sup>"},
      {"a<sup>1</sup>b<sup>1</sup>c<sup>1</sup>", "a1b1c1"},
      {"<sup>1</sup><sup>1</sup>", "11"},
      {"<sup><sup>1</sup></sup>", "<sup>1</sup>"},
      {"<sup>a</sup>a</sup>", "aa</sup>"},
      {"x<sup></sup>y<sup></sup>z", "xyz"},
      {"</sup><sup>", "</sup><sup>"},
      {"<sup>", "<sup>"},
      {"x</sup>", "x</sup>"},
      {"<SUP>x</SUP>", "<SUP>x</SUP>"},
      {"<sup>x</sup ><sup>x</sup>", "x</sup ><sup>x"},
      {"<sup>ab</sup><sup>abab</sup><sup>ab</sup>", "ab<sup>abab</sup>ab"},
      {"<sup><sup>a</sup><sup><sup>a</sup>", "<sup>a<sup>a"},
      {"<sup>a<sup>a</sup>", "a<sup>a"},
      {"<sup>x</sup>x</sup><sup>x</sup>", "xx</sup>x"},
      {"<sup><sup>a</sup><sup>a</sup>", "<sup>a<sup>a</sup>"},
      {"<sup>a</sup><sup>a</sup<sup>a</sup>", "a<sup>a</supa"},
      {"<sup>aa</sup>a<sup>aa</sup><sup>a</sup>", "aaaaa<sup>a</sup>"},
      {"pre<sup>(r)</sup>mid<sup>(r)</sup>post", "pre(r)mid(r)post"},
      {"<sup>a</sup></sup><sup>a</sup></sup>", "a</sup>a</sup>"},
      {"<sup><sup></sup><sup></sup>", "<sup><sup></sup>"},
      {"", ""},
      {"Media Mail Parcel", "Media Mail Parcel"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(CleanMailServiceText(row.text, kCodePageUtf8), row.cleaned) << row.text;
    EXPECT_EQ(ReferenceCleaning(row.text), row.cleaned) << row.text;
  }
}

// Long groups: one group of many "<sup>" tags before a long run of the same tags that almost repeats it, and a
// long group repeated with and without text between its copies.
TEST(MailServiceSupTest, LongRepeatedGroups) {
  const std::string longGroup = "<sup>" + std::string(3000, 'x') + "</sup>";
  struct Row {
    const char* name;
    std::string text;
    std::string cleaned;
  };
  const std::vector<Row> rows = {
      {"open tags after a group of them", Times("<sup>", 2001) + "</sup>" + Times("<sup>", 2000),
       Times("<sup>", 4000)},
      {"a long group back to back", Times(longGroup, 200), std::string(600000, 'x')},
      {"a long group between texts", Times("a" + longGroup, 200) + "b", Times("a" + std::string(3000, 'x'), 200) + "b"},
      {"a long group and one a byte short", longGroup + longGroup.substr(0, longGroup.size() - 1) + longGroup,
       std::string(3000, 'x') + longGroup.substr(0, longGroup.size() - 1) + std::string(3000, 'x')},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(CleanMailServiceText(row.text, kCodePageUtf8), row.cleaned) << row.name;
    EXPECT_EQ(ReferenceCleaning(row.text), row.cleaned) << row.name;
  }
}

// Texts of random pieces of tags and letters, which make partial, overlapping and nested groups often.
TEST(MailServiceSupTest, MatchesTheFirstSearchOnRandomTexts) {
  const std::vector<std::string_view> pieces = {"<sup>", "</sup>", "a", "b", "<", "sup>", "</sup", ">", "/", "ab"};
  std::mt19937 random(20240521u);
  std::uniform_int_distribution<std::size_t> piece(0, pieces.size() - 1);
  std::uniform_int_distribution<int> length(0, 40);
  for (int n = 0; n < 20000; ++n) {
    std::string text;
    for (int k = length(random); k > 0; --k) text.append(pieces[piece(random)]);
    ASSERT_EQ(CleanMailServiceText(text, kCodePageUtf8), ReferenceCleaning(text)) << text;
  }
}

}  // namespace
}  // namespace gantry
