// The TrackV2 answer handler on answers parsed by the real XML reader: one event per child of TrackInfo, the
// field map, Other and the signer names, summary lines, and a TrackInfo that reports an error.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pindrel/TrackingComponent.h"

namespace gantry {
namespace {

// Each test starts from TrackingReset and sends answers through the component's own XML reader, so
// parsing and handling are exercised together.
class TrackV2AnswerTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(m_c.TrackingReset(), 0); }

  // Parses `xml` as the last answer and hands it to the answer handler.
  int Handle(const std::string& xml) {
    // A parse failure is reported with the reader's error text but does not stop the test, so
    // HandleAnswer still runs on whatever was parsed.
    EXPECT_EQ(m_c.AnswerReader().Parse(xml), 0) << m_c.AnswerReader().ErrorText();
    return m_c.HandleAnswer();
  }
  std::string Field(TrackEventField f, int i) { return m_c.GetTrackEventField(f, i); }

  TrackingComponent m_c;
};

// Every answer except the one without TrackInfo puts its children under a single TrackInfo inside
// TrackResponse.
std::string Answer(const std::string& children) {
  return "<TrackResponse><TrackInfo ID=\"X\">" + children + "</TrackInfo></TrackResponse>";
}

TEST_F(TrackV2AnswerTest, DetailEventsTakeTheirFieldsAndLeaveTheRestEmpty) {
  std::string children;
  for (int i = 1; i <= 3; ++i) {
    const std::string n = std::to_string(i);
    // Every value carries the detail's 1-based number, so the second detail gives E2, D2 and so on
    // through F2, and a value read at index 1 shows which child it came from.
    children += "<TrackDetail><Event>E" + n + "</Event><EventDate>D" + n + "</EventDate><EventTime>T" + n +
                "</EventTime><EventCity>C" + n + "</EventCity><EventState>S" + n + "</EventState><EventZIPCode>Z" +
                n + "</EventZIPCode><EventCountry>K" + n + "</EventCountry><FirmName>F" + n +
                "</FirmName></TrackDetail>";
  }
  ASSERT_EQ(Handle(Answer(children)), 0);
  ASSERT_EQ(m_c.TrackEventCount(), 3);
  for (int i = 0; i < 3; ++i) {
    const std::string n = std::to_string(i + 1);
    EXPECT_EQ(Field(TrackEventField::Status, i), "E" + n);
    EXPECT_EQ(Field(TrackEventField::Date, i), "D" + n);
    EXPECT_EQ(Field(TrackEventField::Time, i), "T" + n);
    EXPECT_EQ(Field(TrackEventField::City, i), "C" + n);
    EXPECT_EQ(Field(TrackEventField::State, i), "S" + n);
    EXPECT_EQ(Field(TrackEventField::ZipCode, i), "Z" + n);
    EXPECT_EQ(Field(TrackEventField::CountryCode, i), "K" + n);
    EXPECT_EQ(Field(TrackEventField::Company, i), "F" + n);
    // Fields with no matching element in the answer read back as empty strings rather than as
    // errors.
    for (auto f : {TrackEventField::Address1, TrackEventField::Address2, TrackEventField::Exception,
                   TrackEventField::Location, TrackEventField::Other, TrackEventField::EventType}) {
      EXPECT_EQ(Field(f, i), "");
    }
  }
}

TEST_F(TrackV2AnswerTest, ChildrenBecomeEventsWhateverTheirShape) {
  struct Row {
    const char* name;
    const char* children;
    std::vector<std::string> statuses;
  };
  // TrackSummary and TrackDetail both become events. An empty Event element lets the child's own
  // text become Status. A child holding only unrecognised elements still counts as one event with
  // an empty Status. Any element name under TrackInfo counts, and no children gives no events.
  const Row rows[] = {
      {"summary lines", "<TrackSummary>Delivered.</TrackSummary><TrackDetail>Accepted.</TrackDetail>",
       {"Delivered.", "Accepted."}},
      {"empty Event takes the child's own text", "<TrackDetail>Own text<Event></Event></TrackDetail>",
       {"Own text"}},
      {"only unknown children gives an empty event", "<TrackDetail><Other>x</Other></TrackDetail>", {""}},
      {"any element name counts", "<Whatever>w</Whatever>", {"w"}},
      {"no children, no events", "", {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ASSERT_EQ(Handle(Answer(row.children)), 0);
    ASSERT_EQ(m_c.TrackEventCount(), static_cast<int>(row.statuses.size()));
    for (std::size_t i = 0; i < row.statuses.size(); ++i) {
      EXPECT_EQ(Field(TrackEventField::Status, static_cast<int>(i)), row.statuses[i]);
      // City stays empty in every row, because none of these children has an EventCity.
      EXPECT_EQ(Field(TrackEventField::City, static_cast<int>(i)), "");
    }
  }
}

TEST_F(TrackV2AnswerTest, OtherAndSignerNames) {
  struct Row {
    const char* name;
    const char* children;
    std::vector<std::string> others;
    const char* signedBy;
  };
  // Other joins whichever of "AuthorizedAgent=" and "Signer=" are present with a comma.
  // PackageSignedBy joins the Names of all events in order with commas, skips events that have
  // none and keeps repeats, so A, none, B gives "A,B".
  const Row rows[] = {
      {"agent and name",
       "<D><AuthorizedAgent>X</AuthorizedAgent><Name>Y</Name></D>",
       {"AuthorizedAgent=X,Signer=Y"},
       "Y"},
      {"name alone", "<D><Name>Y</Name></D>", {"Signer=Y"}, "Y"},
      {"agent alone", "<D><AuthorizedAgent>X</AuthorizedAgent></D>", {"AuthorizedAgent=X"}, ""},
      {"neither", "<D><Event>e</Event></D>", {""}, ""},
      {"A, none, B", "<D><Name>A</Name></D><D/><D><Name>B</Name></D>", {"Signer=A", "", "Signer=B"}, "A,B"},
      {"same name twice", "<D><Name>A</Name></D><D><Name>A</Name></D>", {"Signer=A", "Signer=A"}, "A,A"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ASSERT_EQ(Handle(Answer(row.children)), 0);
    ASSERT_EQ(m_c.TrackEventCount(), static_cast<int>(row.others.size()));
    for (std::size_t i = 0; i < row.others.size(); ++i) {
      EXPECT_EQ(Field(TrackEventField::Other, static_cast<int>(i)), row.others[i]);
    }
    EXPECT_EQ(m_c.PackageSignedBy(), row.signedBy);
  }
}

TEST_F(TrackV2AnswerTest, ASecondAnswerReplacesTheFirstEntirely) {
  // The first answer leaves two events and signer A. The second has one event and no Name, so
  // afterwards there is one event and an empty signer list rather than A.
  ASSERT_EQ(Handle(Answer("<D><Name>A</Name><Event>1</Event></D><D><Event>2</Event></D>")), 0);
  ASSERT_EQ(Handle(Answer("<D><Event>3</Event></D>")), 0);
  ASSERT_EQ(m_c.TrackEventCount(), 1);
  EXPECT_EQ(Field(TrackEventField::Status, 0), "3");
  EXPECT_EQ(m_c.PackageSignedBy(), "");
}

TEST_F(TrackV2AnswerTest, AnswerWithoutTrackInfoGivesNoEventsAndNoError) {
  ASSERT_EQ(Handle(Answer("<D><Name>A</Name></D>")), 0);
  // An answer with no TrackInfo returns 0 and still clears the events and the signer left by the
  // earlier answer.
  ASSERT_EQ(Handle("<TrackResponse><Other/></TrackResponse>"), 0);
  EXPECT_EQ(m_c.TrackEventCount(), 0);
  EXPECT_EQ(m_c.PackageSignedBy(), "");
}

TEST_F(TrackV2AnswerTest, TrackInfoErrorFailsWithTheServiceTextAndKeepsTheEvents) {
  ASSERT_EQ(Handle(Answer("<D><Name>A</Name><Event>kept</Event></D>")), 0);
  // An Error inside TrackInfo makes HandleAnswer return 527, with LastErrorText built as "[Number]
  // Description" from the Error's children.
  const int code = Handle(Answer(
      "<Error><Number>-2147219302</Number><Source>x</Source>"
      "<Description>The Postal Service could not locate the tracking information for your request.</Description>"
      "<HelpFile/><HelpContext/></Error>"));
  EXPECT_EQ(code, 527);
  EXPECT_EQ(m_c.LastErrorText(),
            "[-2147219302] The Postal Service could not locate the tracking information for your request.");
  // Unlike a successful answer, the failed one leaves the earlier event and signer in place.
  ASSERT_EQ(m_c.TrackEventCount(), 1);
  EXPECT_EQ(Field(TrackEventField::Status, 0), "kept");
  EXPECT_EQ(m_c.PackageSignedBy(), "A");
}

TEST_F(TrackV2AnswerTest, ResetClearsEventsButKeepsTheSigners) {
  ASSERT_EQ(Handle(Answer("<D><Name>A</Name></D>")), 0);
  m_c.SetRequestType(rtSummary);
  // TrackingReset empties the events and sets the request type back to rtDetail, yet
  // PackageSignedBy still returns the signer from before the reset.
  ASSERT_EQ(m_c.TrackingReset(), 0);
  EXPECT_EQ(m_c.TrackEventCount(), 0);
  EXPECT_EQ(m_c.GetRequestType(), rtDetail);
  EXPECT_EQ(m_c.PackageSignedBy(), "A");
}

TEST_F(TrackV2AnswerTest, EventIndexIsCheckedAgainstTheCount) {
  // Two empty children give two events, so only indices 0 and 1 are valid.
  ASSERT_EQ(Handle(Answer("<D/><D/>")), 0);
  struct Row {
    int index;
    int code;
  };
  for (const Row row : {Row{-1, 432}, Row{0, 0}, Row{1, 0}, Row{2, 432}}) {
    SCOPED_TRACE(row.index);
    // Clearing the error text first lets each row check that only a failed index check sets the
    // message.
    m_c.ClearLastError();
    EXPECT_EQ(m_c.CheckTrackEventIdx(row.index), row.code);
    EXPECT_EQ(m_c.LastErrorText(), row.code ? "Invalid TrackEventIdx (out of bounds)." : "");
  }
}

// The list keeps as many events as TrackEventCount can show, and every one of them is readable.
TEST_F(TrackV2AnswerTest, AnswerWithAsManyEventsAsTheListKeepsIsTakenWhole) {
  std::string lines;
  // Each line's text is its 1-based number, so the line at index 32766 reads "32767".
  for (int i = 1; i <= TrackEventList::kMaxEvents; ++i) lines += "<L>" + std::to_string(i) + "</L>";
  ASSERT_EQ(Handle(Answer(lines)), 0) << m_c.LastErrorText();
  EXPECT_EQ(m_c.TrackEventCount(), 32767);
  EXPECT_EQ(Field(TrackEventField::Status, 32766), "32767");
  // 32766 is the last valid index, while 32767 equals the count and fails with 432.
  EXPECT_EQ(m_c.CheckTrackEventIdx(32766), 0);
  EXPECT_EQ(m_c.CheckTrackEventIdx(32767), 432);
}

}  // namespace
}  // namespace gantry
