/*
 * Checks the small support routines with table-driven gtest cases. Each table row carries its
 * input, the expected result and sometimes a label that gtest prints on failure. The ReportError
 * and VexoBox cases run under a fixture whose ScopedRecordingSinks records every message box
 * request and event log entry, so the tests can compare exact texts, buttons and titles. After
 * each of those tests, the fixture's TearDown forgets the registered secrets so that masking set
 * up by one test does not carry into the next.
 */
#include "support/HandlerError.h"
#include "support/ProgramInfo.h"
#include "support/SecretMask.h"
#include "support/VexoDummyRoutines.h"
#include "support/testing/RecordingSinks.h"

#include <gtest/gtest.h>

namespace gantry {
namespace {

// The expected executable name. The test binary must be built under this name, because every
// report line below begins with it.
const QString kExe = QStringLiteral("support_tests");

TEST(ProgramInfo, ExecutableNameIsTheProgramFileWithoutExtension) {
  EXPECT_EQ(ProgramInfo::ExecutableName(), kExe);
  EXPECT_EQ(ProgramInfo::CompanyName(), QStringLiteral("Gantry"));
}

// One row of the VexoLenB table: a label printed on failure, the input text and the expected byte
// count.
struct LenBCase {
  const char* name;
  QString text;
  int bytes;
};

// The rows pin the rule down: blanks are trimmed at both ends only, and each UTF-16 character that
// remains counts two. So " 12 " trims to "12" and gives 4, "a b" keeps its inner blank and gives
// 6, a leading tab is not trimmed, and " été " leaves three characters and gives 6.
TEST(VexoLenB, CountsTwoBytesPerCharacterOfTheSpaceTrimmedText) {
  const LenBCase cases[] = {
      {"empty", QString(), 0},
      {"blanks only", QStringLiteral("    "), 0},
      {"two digits with a blank at each end", QStringLiteral(" 12 "), 4},
      {"inner blanks count", QStringLiteral("a b"), 6},
      {"a tab is not trimmed", QStringLiteral("\t1"), 4},
      {"non-ASCII counts per character", QStringLiteral(" \u00e9t\u00e9 "), 6},
  };
  for (const auto& c : cases) EXPECT_EQ(VexoLenB(c.text), c.bytes) << c.name;
}

// Only the ASCII apostrophe is doubled. The typographic right quote in the last row passes through
// unchanged, and an empty input comes back empty.
TEST(EscapeQuotes, DoublesEverySingleQuote) {
  const std::pair<QString, QString> cases[] = {
      {QStringLiteral("no quotes"), QStringLiteral("no quotes")},
      {QStringLiteral("Joe's 'best'"), QStringLiteral("Joe''s ''best''")},
      {QStringLiteral("''"), QStringLiteral("''''")},
      {QString(), QString()},
      {QStringLiteral("\u2019 stays"), QStringLiteral("\u2019 stays")},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(EscapeQuotes(in), out) << in.toStdString();
}

TEST(Copyright, CarriesTheYearsFrom2003ToTheDateGiven) {
  const std::pair<QDate, QString> cases[] = {
      {QDate(2026, 12, 31), QStringLiteral("2003-2026")},
      {QDate(2027, 1, 1), QStringLiteral("2003-2027")},
      {QDate(2003, 6, 1), QStringLiteral("2003-2003")},
  };
  for (const auto& [date, years] : cases) {
    const QString notice = CopyrightFor(date);
    EXPECT_TRUE(notice.contains(years)) << notice.toStdString();
    EXPECT_FALSE(notice.contains(u'\n'));
  }
  EXPECT_TRUE(Copyright().contains(QStringLiteral("2003-%1").arg(QDate::currentDate().year())));
}

// Pins down the constant answers these routines give, including a true result from UpdateStatus
// for a status text.
TEST(FixedRoutines, GiveTheirFixedAnswers) {
  EXPECT_EQ(HttpsPrefix(), QStringLiteral("https://"));
  EXPECT_FALSE(DiagnosticMode());
  EXPECT_TRUE(UpdateStatus(QStringLiteral("Obtaining domestic rates"), true));
}

// A value whose upper word is 0x800A gives its low word: 0x800A5030 gives 0x5030, which is 20528,
// and 0x800A0007 gives 7. A value with another upper word, such as 0x80020005, comes back whole as
// the signed number -2147352571. Zero stays zero.
TEST(HandlerError, NumberFromHresultTakesTheLowWordOfControlErrors) {
  const std::pair<std::int32_t, int> cases[] = {
      {static_cast<std::int32_t>(0x800A5030u), 20528},
      {static_cast<std::int32_t>(0x800A0007u), 7},
      {static_cast<std::int32_t>(0x80020005u), -2147352571},
      {0, 0},
  };
  for (const auto& [hr, number] : cases) EXPECT_EQ(HandlerError::NumberFromHresult(hr), number);
}

// Raise with number 0 is ignored, so the first failure survives it. The later failure then
// replaces the first because its number is non-zero. Clear empties both the number and the
// description.
TEST(HandlerError, KeepsTheLatestFailureUntilCleared) {
  HandlerError err;
  err.Raise(5, QStringLiteral("first"));
  err.Raise(0, QStringLiteral("success changes nothing"));
  err.Raise(20528, QStringLiteral("second"));
  EXPECT_EQ(err.Number(), 20528);
  EXPECT_EQ(err.Description(), QStringLiteral("second"));
  err.Clear();
  EXPECT_FALSE(err.IsSet());
  EXPECT_TRUE(err.Description().isEmpty());
}

// Gives each ReportError test one set of recording sinks that lives for the whole test, and
// forgets registered secrets after it.
class ReportErrorTest : public ::testing::Test {
 protected:
  void TearDown() override { ForgetSecrets(); }
  testing::ScopedRecordingSinks sinks;
};

TEST_F(ReportErrorTest, WritesTheReportLineToTheBoxAndTheEventLog) {
  struct Case {
    const char* name;
    int number;
    QString description;
    bool show;
  };
  const Case cases[] = {
      {"control error shown", 20528, QStringLiteral("Invalid ZIP Code."), true},
      {"negative number, log only", -2147352571, QStringLiteral("Type mismatch."), false},
      {"no error pending", 0, QString(), true},
  };
  for (const auto& c : cases) {
    // Both sinks are cleared first, because they are shared across the rows and would otherwise
    // still hold the previous row's records.
    sinks.dialogs.Clear();
    sinks.eventLog.Clear();
    HandlerError err;
    err.Raise(c.number, c.description);
    // ReportError returns false whether or not the box is shown.
    EXPECT_FALSE(ReportError(err, QStringLiteral("Unable to calculate postage"), c.show));
    // The report line is executable/number/description. The event log appends "/" and the context,
    // and the box puts CRLF before the context instead, e.g. support_tests/20528/Invalid ZIP
    // Code./Unable to calculate postage.
    const QString head = kExe + u'/' + QString::number(c.number) + u'/' + c.description;
    ASSERT_EQ(sinks.eventLog.Entries().size(), 1u) << c.name;
    EXPECT_EQ(sinks.eventLog.Entries()[0].eventType, kEventError);
    EXPECT_EQ(sinks.eventLog.Entries()[0].line, head + QStringLiteral("/Unable to calculate postage")) << c.name;
    // The event log gets its entry even when show is false; only the box depends on that flag.
    if (c.show) {
      ASSERT_EQ(sinks.dialogs.Messages().size(), 1u) << c.name;
      const MessageRequest& box = sinks.dialogs.Messages()[0];
      EXPECT_EQ(box.text, head + QStringLiteral("\r\nUnable to calculate postage")) << c.name;
      EXPECT_EQ(box.buttons, kMbOkOnly);
      EXPECT_TRUE(box.title.isEmpty());
    } else {
      EXPECT_TRUE(sinks.dialogs.Messages().empty()) << c.name;
    }
    EXPECT_EQ(err.Number(), c.number) << "the report leaves the error as it was";
  }
}

// Line breaks in the description become single spaces in the log entry. Here "\r\n" turns into one
// space, and the trailing "\n" leaves a space just before the "/" of the context.
TEST_F(ReportErrorTest, KeepsAnEventLogEntryOnOneLine) {
  HandlerError err;
  err.Raise(20528, QStringLiteral("Invalid XML.\r\nAt line 3\n"));
  ReportError(err, QStringLiteral("Unable to calculate postage"), true);
  const QString line = sinks.eventLog.Lines().value(0);
  EXPECT_FALSE(line.contains(u'\n') || line.contains(u'\r')) << line.toStdString();
  EXPECT_EQ(line, kExe + QStringLiteral("/20528/Invalid XML. At line 3 /Unable to calculate postage"));
}

// Masking covers both the description and the context, in the box text as well as in the log. Each
// text must show "****" where the password stood.
TEST_F(ReportErrorTest, NeverWritesARegisteredPassword) {
  RegisterSecret(QStringLiteral("s3cr3t-pw"));
  HandlerError err;
  err.Raise(20528, QStringLiteral("Request <PASSWORD>s3cr3t-pw</PASSWORD> refused"));
  ReportError(err, QStringLiteral("Unable to log in as s3cr3t-pw"), true);
  for (const QString& text : sinks.eventLog.Lines() + sinks.dialogs.Texts()) {
    EXPECT_FALSE(text.contains(QStringLiteral("s3cr3t-pw"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("****")));
  }
}

// Only the exact marker "~@#$" is replaced by the executable name. A trailing blank or one changed
// character leaves the title as given. VexoBox returns whatever answer was queued on the dialog
// sink.
TEST_F(ReportErrorTest, VexoBoxPutsTheExecutableNameForTheMarkerTitleOnly) {
  const std::pair<QString, QString> cases[] = {
      {QStringLiteral("~@#$"), kExe},
      {QStringLiteral("~@#$ "), QStringLiteral("~@#$ ")},
      {QStringLiteral("~@#%"), QStringLiteral("~@#%")},
      {QStringLiteral("Title"), QStringLiteral("Title")},
  };
  for (const auto& [given, shown] : cases) {
    sinks.dialogs.Clear();
    sinks.dialogs.QueueAnswer(kIdOk);
    EXPECT_EQ(VexoBox(QStringLiteral("From ZIP must be numeric"), kMbOkOnly, given), kIdOk);
    ASSERT_EQ(sinks.dialogs.Messages().size(), 1u);
    EXPECT_EQ(sinks.dialogs.Messages()[0].title, shown);
    EXPECT_EQ(sinks.dialogs.Messages()[0].text, QStringLiteral("From ZIP must be numeric"));
  }
  EXPECT_TRUE(sinks.eventLog.Entries().empty()) << "input errors are not logged";
}

// Repeated calls in either direction are harmless: two Sets leave the hourglass, and two Clears
// leave the default pointer.
TEST(DelayIndicator, SetsAndClearsThePointerIdempotently) {
  SetDelayIndicator();
  SetDelayIndicator();
  EXPECT_EQ(ScreenPointer(), kPointerHourglass);
  ClearDelayIndicator();
  ClearDelayIndicator();
  EXPECT_EQ(ScreenPointer(), kPointerDefault);
}

}  // namespace
}  // namespace gantry
