/*
 * Tests the Recordset with the rates layout from CreateRatesRecordset: its fields, error numbers,
 * cursor ends, LIKE filters, deletes and edits under a filter, text sorting and
 * FilterHoldSundayHoliday. RatesWith builds a filled recordset and Column reads one field back by
 * walking from MoveFirst to Eof, which leaves the cursor at Eof. The FilterHoldSundayHoliday tests
 * install recording sinks to check what it logs and shows, and inject failures into single
 * operations to check its recovery.
 */
#include "support/RatesRecordset.h"
#include "support/Recordset.h"
#include "support/testing/RecordingSinks.h"

#include <QFile>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

namespace gantry {
namespace {

// Rows of (Class, Commercial) in a fresh domestic rates recordset.
RecordsetPtr RatesWith(const QStringList& classes, const QStringList& prices = {}) {
  // Each row's ServiceType is its index, and a missing price is stored as an empty string from
  // QStringList::value.
  RecordsetPtr rs;
  HandlerError err;
  EXPECT_TRUE(CreateRatesRecordset(rs, err));
  for (qsizetype i = 0; i < classes.size(); ++i) {
    EXPECT_EQ(rs->AddNew(), 0);
    EXPECT_EQ(rs->SetValue(QStringLiteral("Class"), classes[i]), 0);
    EXPECT_EQ(rs->SetValue(QStringLiteral("Commercial"), prices.value(i)), 0);
    EXPECT_EQ(rs->SetValue(QStringLiteral("ServiceType"), static_cast<int>(i)), 0);
  }
  return rs;
}

// The values of one field over the visible rows, in cursor order.
QStringList Column(Recordset& rs, const QString& field) {
  // Walking the cursor changes it: afterwards Eof is true, so a caller that needs a current row
  // must move first.
  QStringList values;
  if (rs.MoveFirst() != 0) ADD_FAILURE() << rs.LastErrorDescription().toStdString();
  while (!rs.Eof()) {
    values << rs.Text(field);
    if (rs.MoveNext() != 0) ADD_FAILURE() << rs.LastErrorDescription().toStdString();
  }
  return values;
}

// The domestic form has five fields and the international form adds VexoID. Text fields are
// defined as 255 characters and other fields as 0, attributes are -1, and field 4, ServiceType, is
// an integer. A new recordset is open, empty and at both ends.
TEST(Recordset, CreateRatesRecordsetGivesTheFieldsOfEachForm) {
  const std::pair<RatesForm, QStringList> cases[] = {
      {RatesForm::Domestic, {"Class", "Commercial", "Retail", "Days", "ServiceType"}},
      {RatesForm::International, {"Class", "Commercial", "Retail", "Days", "ServiceType", "VexoID"}},
  };
  for (const auto& [form, names] : cases) {
    RecordsetPtr rs;
    HandlerError err;
    ASSERT_TRUE(CreateRatesRecordset(rs, err, form));
    ASSERT_EQ(rs->State(), Recordset::kStateOpen);
    EXPECT_EQ(rs->RecordCount(), 0);
    EXPECT_TRUE(rs->Bof() && rs->Eof());
    QStringList got;
    for (const FieldDef& f : rs->Fields()) {
      got << f.name;
      EXPECT_EQ(f.definedSize, f.type == FieldType::Text ? 255 : 0);
      EXPECT_EQ(f.attributes, -1);
    }
    EXPECT_EQ(got, names);
    EXPECT_EQ(rs->Fields()[4].type, FieldType::Integer);
  }
}

// Whether the old recordset is open or already closed it is replaced by an empty open one; the
// message only says whether the address was reused.
TEST(Recordset, CreateRatesRecordsetReplacesAnOpenOrClosedOne) {
  for (bool closeFirst : {false, true}) {
    RecordsetPtr rs = RatesWith({QStringLiteral("old")});
    if (closeFirst) {
      ASSERT_EQ(rs->Close(), 0);
    }
    const Recordset* old = rs.get();
    HandlerError err;
    ASSERT_TRUE(CreateRatesRecordset(rs, err));
    EXPECT_NE(rs.get(), nullptr);
    EXPECT_EQ(rs->RecordCount(), 0) << (old == rs.get() ? "same address reused" : "new object");
    EXPECT_FALSE(err.IsSet());
  }
}

// All cases run in turn on one recordset: each failing call returns its error number, sets
// LastErrorNumber to it and leaves a description, and the recordset stays usable for the next
// case. 256 characters is one more than the 255 defined for Class, and 1e12 does not fit the
// integer field.
TEST(Recordset, BadInputIsAClearFailure) {
  RecordsetPtr rs = RatesWith({QStringLiteral("a")});
  struct Case {
    const char* name;
    std::function<int(Recordset&)> step;
    int number;
  };
  const Case cases[] = {
      {"text longer than its field", [](Recordset& r) { return r.SetValue("Class", QString(256, u'x')); }, kRsErrTooLong},
      {"unknown field", [](Recordset& r) { return r.SetValue("Colour", 1); }, kRsErrFieldNotFound},
      {"text into an integer", [](Recordset& r) { return r.SetValue("ServiceType", "abc"); }, kRsErrTypeMismatch},
      {"integer too large", [](Recordset& r) { return r.SetValue("ServiceType", 1e12); }, kRsErrTypeMismatch},
      {"field appended while open", [](Recordset& r) { return r.AppendField("X", FieldType::Integer); }, kRsErrOpen},
      {"bad filter text", [](Recordset& r) { return r.SetFilter(QStringLiteral("Class like '*x")); }, kRsErrInvalidArgument},
      {"filter on unknown field", [](Recordset& r) { return r.SetFilter(QStringLiteral("Nope like 'x*'")); }, kRsErrFieldNotFound},
      {"sort on unknown field", [](Recordset& r) { return r.SetSort(QStringLiteral("Nope ASC")); }, kRsErrFieldNotFound},
      {"sort text with junk", [](Recordset& r) { return r.SetSort(QStringLiteral("Class UP")); }, kRsErrInvalidArgument},
      {"delete of more than the current row", [](Recordset& r) { return r.Delete(2); }, kRsErrInvalidArgument},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.step(*rs), c.number) << c.name;
    EXPECT_EQ(rs->LastErrorNumber(), c.number) << c.name;
    EXPECT_FALSE(rs->LastErrorDescription().isEmpty()) << c.name;
  }
  // 255 characters, the defined size, is accepted.
  EXPECT_EQ(rs->SetValue("Class", QString(255, u'x')), 0) << "exactly the defined size fits";
}

// On an empty recordset Delete and MoveNext fail with no current row while MoveFirst succeeds.
// Past the last row Text gives empty and sets the error. Once closed, AddNew and a second Close
// fail with kRsErrClosed.
TEST(Recordset, MovesPastTheEndAndDeletesOnEmptyFail) {
  RecordsetPtr rs = RatesWith({});
  EXPECT_EQ(rs->Delete(), kRsErrNoCurrentRow);
  EXPECT_EQ(rs->MoveNext(), kRsErrNoCurrentRow);
  EXPECT_EQ(rs->MoveFirst(), 0) << "moving to the first of no rows is allowed";
  rs = RatesWith({QStringLiteral("one")});
  ASSERT_EQ(rs->MoveFirst(), 0);
  ASSERT_EQ(rs->MoveNext(), 0);
  EXPECT_TRUE(rs->Eof());
  EXPECT_EQ(rs->MoveNext(), kRsErrNoCurrentRow);
  EXPECT_TRUE(rs->Text("Class").isEmpty());
  EXPECT_EQ(rs->LastErrorNumber(), kRsErrNoCurrentRow);
  ASSERT_EQ(rs->Close(), 0);
  EXPECT_EQ(rs->AddNew(), kRsErrClosed);
  EXPECT_EQ(rs->Close(), kRsErrClosed);
}

// Patterns use * as the wildcard and match case-insensitively, field names included ("CLASS
// LIKE"). Matches keep the rows' own order whatever the order of the or terms, the first match
// becomes current, and clearing the filter makes the first of all five rows current again.
TEST(Recordset, FilterShowsMatchesCaseInsensitivelyWithTheFirstCurrent) {
  RecordsetPtr rs = RatesWith({"Priority Mail", "Express Mail HOLD FOR PICKUP", "First-Class Package",
                               "Priority Mail Flat Rate", "Express Sunday/Holiday Delivery"});
  struct Case {
    const char* name;
    QString filter;
    QStringList rows;
  };
  const Case cases[] = {
      {"contains", "Class like '*hold for pickup*'", {"Express Mail HOLD FOR PICKUP"}},
      {"starts with", "Class like 'priority mail*'", {"Priority Mail", "Priority Mail Flat Rate"}},
      {"or joins", "Class like 'Priority Mail Flat*' or CLASS LIKE 'first-class*'",
       {"First-Class Package", "Priority Mail Flat Rate"}},
      {"ends with", "Class like '*Delivery'", {"Express Sunday/Holiday Delivery"}},
      {"exact", "Class like 'Priority Mail'", {"Priority Mail"}},
      {"no match", "Class like '*Library*'", {}},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(rs->SetFilter(c.filter), 0) << c.name << ": " << rs->LastErrorDescription().toStdString();
    // RecordCount counts only the rows in view.
    EXPECT_EQ(rs->RecordCount(), c.rows.size()) << c.name;
    if (c.rows.isEmpty()) {
      EXPECT_TRUE(rs->Bof() && rs->Eof()) << c.name;
    } else {
      EXPECT_EQ(rs->Text("Class"), c.rows.front()) << c.name << ": the first match is current";
    }
    EXPECT_EQ(Column(*rs, "Class"), c.rows) << c.name;
    ASSERT_EQ(rs->ClearFilter(), 0);
    EXPECT_EQ(rs->RecordCount(), 5) << c.name;
    EXPECT_EQ(rs->Text("Class"), QStringLiteral("Priority Mail")) << "unfiltered, the first row is current";
  }
}

// The same values go through a text filter and a typed RecordFilter and must select the same rows.
// "x' or Class like '*" is only a value, so it matches nothing instead of widening the filter; "A"
// matches only "A*B service" because "Other" does not start with A.
TEST(Recordset, FilterValuesAreData) {
  RecordsetPtr rs = RatesWith({"Joe's Mail", "Joe's Mail Plus", "Other", "A*B service"});
  // A description with quotes, wildcards and keywords selects only its own literal text.
  const std::pair<QString, QStringList> cases[] = {
      {"Joe's Mail", {"Joe's Mail", "Joe's Mail Plus"}},
      {"x' or Class like '*", {}},
      {"A*B", {"A*B service"}},
      {"A", {"A*B service"}},
  };
  for (const auto& [description, rows] : cases) {
    // The text form doubles each single quote so the value stays inside its quoted pattern, then
    // adds * for starts with.
    const QString text = "Class like '" + QString(description).replace("'", "''") + "*'";
    ASSERT_EQ(rs->SetFilter(text), 0) << description.toStdString();
    EXPECT_EQ(Column(*rs, "Class"), rows) << description.toStdString();
    RecordFilter typed;
    ASSERT_EQ(rs->SetFilter(typed.Or("Class", description, LikeMatch::StartsWith)), 0);
    EXPECT_EQ(Column(*rs, "Class"), rows) << "typed: " << description.toStdString();
  }
}

// Deleting the only row in view leaves the cursor at both ends, a further Delete has no current
// row, and after the Update the two other rows remain.
TEST(Recordset, DeletingTheLastVisibleRowLeavesBothEnds) {
  RecordsetPtr rs = RatesWith({"Keep", "Drop me", "Keep too"});
  ASSERT_EQ(rs->SetFilter(QStringLiteral("Class like 'Drop*'")), 0);
  ASSERT_EQ(rs->Delete(), 0);
  EXPECT_TRUE(rs->Bof());
  EXPECT_TRUE(rs->Eof());
  EXPECT_EQ(rs->Update(), 0) << "committing the deletion";
  EXPECT_EQ(rs->Delete(), kRsErrNoCurrentRow);
  ASSERT_EQ(rs->ClearFilter(), 0);
  EXPECT_EQ(Column(*rs, "Class"), (QStringList{"Keep", "Keep too"}));
}

// Deleting under a filter, each time moving to the first row again as the hold/holiday removal does: the count of
// visible rows, both ends and the first row follow every delete; a row added while the filter is set stays in view;
// clearing the filter shows every row that was not deleted, the first of them current.
TEST(Recordset, DeletesUnderAFilterKeepTheCountAndTheFirstRow) {
  // Three of the five rows match "*drop*"; after each delete and MoveFirst the next match is
  // current.
  RecordsetPtr rs = RatesWith({"a Drop", "Keep", "b Drop", "Keep too", "c Drop"});
  ASSERT_EQ(rs->SetFilter(QStringLiteral("Class like '*drop*'")), 0);
  const QStringList matches = {"a Drop", "b Drop", "c Drop"};
  for (int i = 0; i < matches.size(); ++i) {
    // The count in view goes 3, 2, 1 before the deletes and 2, 1, 0 after them.
    EXPECT_EQ(rs->RecordCount(), matches.size() - i) << i;
    EXPECT_EQ(rs->Text("Class"), matches[i]) << i;
    ASSERT_EQ(rs->Delete(), 0) << i;
    ASSERT_EQ(rs->Update(), 0) << i;
    const bool none = i == matches.size() - 1;
    EXPECT_EQ(rs->RecordCount(), matches.size() - i - 1) << i;
    EXPECT_EQ(rs->Bof(), none) << i;
    EXPECT_EQ(rs->Eof(), none) << i;
    EXPECT_TRUE(rs->Text("Class").isEmpty()) << i << ": the deleted row is no current row";
    ASSERT_EQ(rs->MoveFirst(), 0) << i;
  }
  EXPECT_TRUE(rs->Bof() && rs->Eof());
  EXPECT_EQ(rs->Delete(), kRsErrNoCurrentRow);
  // "Added" does not match "*drop*" but stays in view because it was added while the filter was
  // set.
  ASSERT_EQ(rs->AddNew(), 0);
  ASSERT_EQ(rs->SetValue("Class", QStringLiteral("Added")), 0);
  EXPECT_EQ(rs->RecordCount(), 1) << "a row added under the filter is in view";
  ASSERT_EQ(rs->MoveFirst(), 0);
  EXPECT_EQ(rs->Text("Class"), QStringLiteral("Added"));
  ASSERT_EQ(rs->ClearFilter(), 0);
  // Keep, Keep too and Added; the three deleted rows are gone.
  EXPECT_EQ(rs->RecordCount(), 3);
  EXPECT_EQ(rs->Text("Class"), QStringLiteral("Keep"));
  EXPECT_EQ(Column(*rs, "Class"), (QStringList{"Keep", "Keep too", "Added"}));
  ASSERT_EQ(rs->SetFilter(QStringLiteral("Class like 'Keep*'")), 0);
  EXPECT_EQ(rs->RecordCount(), 2) << "deleted rows stay out of a new filter";
  ASSERT_EQ(rs->Close(), 0);
  // A closed recordset reports -1 rows, and opening it again starts with no rows.
  EXPECT_EQ(rs->RecordCount(), -1);
  ASSERT_EQ(rs->Open(), 0);
  EXPECT_EQ(rs->RecordCount(), 0);
}

// Deleting rows in cursor order under a filter, the visible rows that are left, their count and the first row.
TEST(Recordset, DeletesInAnyOrderUnderAFilterLeaveTheOthersInView) {
  // Four rows match "x*"; the y rows stay out of view throughout.
  const QStringList rows = {"x1", "y1", "x2", "x3", "y2", "x4"};
  struct Case {
    const char* name;
    QString sort;
    int deleteAt;  // the visible row (from 0) deleted after MoveFirst
    QStringList left;
  };
  const Case cases[] = {
      {"first", "", 0, {"x2", "x3", "x4"}},
      {"middle", "", 2, {"x1", "x2", "x4"}},
      {"last", "", 3, {"x1", "x2", "x3"}},
      {"first after a descending sort", "Class DESC", 0, {"x3", "x2", "x1"}},
  };
  for (const auto& c : cases) {
    RecordsetPtr rs = RatesWith(rows);
    ASSERT_EQ(rs->SetSort(c.sort), 0) << c.name;
    ASSERT_EQ(rs->SetFilter(QStringLiteral("Class like 'x*'")), 0) << c.name;
    ASSERT_EQ(rs->MoveFirst(), 0) << c.name;
    for (int i = 0; i < c.deleteAt; ++i) ASSERT_EQ(rs->MoveNext(), 0) << c.name;
    ASSERT_EQ(rs->Delete(), 0) << c.name;
    EXPECT_EQ(rs->RecordCount(), 3) << c.name;
    ASSERT_EQ(rs->MoveFirst(), 0) << c.name;
    EXPECT_EQ(rs->Text("Class"), c.left.front()) << c.name;
    EXPECT_EQ(Column(*rs, "Class"), c.left) << c.name;
    // Snapshot holds the same rows as the filtered view.
    EXPECT_EQ(static_cast<qsizetype>(rs->Snapshot().rows.size()), c.left.size()) << c.name;
    ASSERT_EQ(rs->ClearFilter(), 0) << c.name;
    // Five of the six rows remain once the filter is cleared.
    EXPECT_EQ(rs->RecordCount(), 5) << c.name;
  }
}

// Under a filter, a changed value of the filtered field takes its row out of view or back into it, in the count and
// for the cursor alike.
TEST(Recordset, AChangedValueUnderAFilterShowsOrHidesItsRow) {
  // Two rows match "*Drop" and "a Drop" is current.
  RecordsetPtr rs = RatesWith({"a Drop", "Keep", "b Drop"});
  ASSERT_EQ(rs->SetFilter(QStringLiteral("Class like '*Drop'")), 0);
  ASSERT_EQ(rs->Text("Class"), QStringLiteral("a Drop"));
  // Renaming the current row so it no longer matches takes it out of view, leaving only "b Drop".
  ASSERT_EQ(rs->SetValue("Class", QStringLiteral("a Kept")), 0);
  EXPECT_EQ(rs->RecordCount(), 1);
  EXPECT_EQ(Column(*rs, "Class"), QStringList{"b Drop"});
  ASSERT_EQ(rs->MoveFirst(), 0);
  // After MoveFirst, "b Drop" is current.
  ASSERT_EQ(rs->SetValue("Commercial", QStringLiteral("1.00")), 0);
  EXPECT_EQ(rs->RecordCount(), 1) << "a field the filter does not test changes nothing";
  // Renaming the last match leaves nothing in view and the cursor at both ends.
  ASSERT_EQ(rs->SetValue("Class", QStringLiteral("b kept")), 0);
  EXPECT_EQ(rs->RecordCount(), 0);
  EXPECT_TRUE(rs->Bof() && rs->Eof());
  ASSERT_EQ(rs->ClearFilter(), 0);
  // Setting the filter afresh finds no match either, so the renamed rows were changed and not only
  // hidden.
  ASSERT_EQ(rs->SetFilter(QStringLiteral("Class like '*Drop'")), 0);
  EXPECT_EQ(rs->RecordCount(), 0);
  ASSERT_EQ(rs->ClearFilter(), 0);
  EXPECT_EQ(Column(*rs, "Class"), (QStringList{"a Kept", "Keep", "b kept"}));
  // Matching is case-insensitive, so both "a Kept" and "b kept" are in view.
  ASSERT_EQ(rs->SetFilter(QStringLiteral("Class like '*kept'")), 0);
  EXPECT_EQ(rs->RecordCount(), 2);
  // Renaming "a Kept" to "a Drop" takes it out of view, and renaming it to "a kept" brings it
  // back.
  ASSERT_EQ(rs->SetValue("Class", QStringLiteral("a Drop")), 0);
  EXPECT_EQ(rs->RecordCount(), 1);
  ASSERT_EQ(rs->SetValue("Class", QStringLiteral("a kept")), 0);
  EXPECT_EQ(rs->RecordCount(), 2) << "the row is back in view";
  // MoveNext reaches "b kept", which is deleted, leaving "a kept" as the only row in view.
  ASSERT_EQ(rs->MoveNext(), 0);
  ASSERT_EQ(rs->Delete(), 0);
  ASSERT_EQ(rs->MoveFirst(), 0);
  EXPECT_EQ(rs->Text("Class"), QStringLiteral("a kept"));
  EXPECT_EQ(rs->RecordCount(), 1);
}

// Prices are compared as text, so the leading blanks put "  9.99" and " 12.50" first, but
// "1234.50" sorts before "999.99" because '1' is below '9'. The two " 12.50" rows keep b before f
// in both directions, which shows the sort is stable.
TEST(Recordset, SortIsStableAndOrdersRightAlignedPricesAsText) {
  RecordsetPtr rs = RatesWith({"a", "b", "c", "d", "e", "f"},
                              {"123.00", " 12.50", "  9.99", "999.99", "1234.50", " 12.50"});
  ASSERT_EQ(rs->SetSort(QStringLiteral("Commercial ASC")), 0);
  EXPECT_EQ(Column(*rs, "Commercial"), (QStringList{"  9.99", " 12.50", " 12.50", "123.00", "1234.50", "999.99"}));
  EXPECT_EQ(Column(*rs, "Class"), (QStringList{"c", "b", "f", "a", "e", "d"})) << "equal prices keep their order";
  ASSERT_EQ(rs->SetSort(QStringLiteral("Commercial DESC")), 0);
  EXPECT_EQ(Column(*rs, "Class"), (QStringList{"d", "e", "a", "b", "f", "c"}));
}

TEST(Recordset, NumbersStoredInTextFieldsKeepTheirText) {
  RecordsetPtr rs = RatesWith({"x"});
  const std::pair<QVariant, QString> cases[] = {{2.0, "2"}, {0.0, "0"}, {2.5, "2.5"}, {QVariant(), ""}};
  for (const auto& [value, text] : cases) {
    ASSERT_EQ(rs->SetValue("Days", value), 0);
    EXPECT_EQ(rs->Text("Days"), text);
  }
}

// The services of a recorded domestic answer, in their order.
QStringList FixtureServices() {
  // GANTRY_FIXTURES_DIR is expected as a compile definition naming the fixtures folder.
  QFile file(QStringLiteral(GANTRY_FIXTURES_DIR "/ratev4-retail-all.xml"));
  EXPECT_TRUE(file.open(QIODevice::ReadOnly));
  QXmlStreamReader xml(&file);
  QStringList services;
  // readNextStartElement stops on end elements, so the loop steps past them with readNext until
  // the end, collecting the text of every MailService element in document order.
  while (xml.readNextStartElement() || !xml.atEnd()) {
    if (xml.isStartElement() && xml.name() == QLatin1String("MailService")) services << xml.readElementText();
    if (!xml.isStartElement()) xml.readNext();
  }
  return services;
}

// Of the 24 services in the recorded answer, the 6 whose names contain "Hold For Pickup" or
// "Sunday/Holiday" must be removed while the other 18 keep their order. Afterwards no filter is
// left and nothing is logged.
TEST(FilterHoldSundayHoliday, RemovesPickupAndHolidayServicesOfARealAnswer) {
  testing::ScopedRecordingSinks sinks;
  const QStringList services = FixtureServices();
  ASSERT_EQ(services.size(), 24);
  RecordsetPtr rs = RatesWith(services);
  HandlerError err;
  EXPECT_TRUE(FilterHoldSundayHoliday(rs.get(), err));
  QStringList expected;
  for (const QString& s : services)
    if (!s.contains("Hold For Pickup") && !s.contains("Sunday/Holiday")) expected << s;
  EXPECT_EQ(expected.size(), 18);
  EXPECT_EQ(Column(*rs, "Class"), expected);
  EXPECT_FALSE(rs->IsFiltered());
  EXPECT_TRUE(sinks.eventLog.Entries().empty());
}

// Matching ignores letter case and needs the whole "Sunday/Holiday" text, so "Sunday" or "Holiday"
// alone stays. The recordset stays open and unfiltered. A null or closed recordset succeeds with
// no work and no log entry.
TEST(FilterHoldSundayHoliday, EdgeCases) {
  testing::ScopedRecordingSinks sinks;
  struct Case {
    const char* name;
    QStringList rows;
    QStringList kept;
  };
  const Case cases[] = {
      {"nothing matches", {"Priority", "Express"}, {"Priority", "Express"}},
      {"everything matches", {"A Hold for Pickup", "B Sunday/Holiday"}, {}},
      {"other letter case", {"x hold FOR pickup", "y"}, {"y"}},
      {"Sunday or Holiday alone stays", {"Sunday Delivery", "Holiday", "Sunday/Holiday"}, {"Sunday Delivery", "Holiday"}},
  };
  for (const auto& c : cases) {
    RecordsetPtr rs = RatesWith(c.rows);
    HandlerError err;
    EXPECT_TRUE(FilterHoldSundayHoliday(rs.get(), err)) << c.name;
    EXPECT_EQ(rs->State(), Recordset::kStateOpen);
    EXPECT_FALSE(rs->IsFiltered()) << c.name;
    EXPECT_EQ(Column(*rs, "Class"), c.kept) << c.name;
  }
  HandlerError err;
  EXPECT_TRUE(FilterHoldSundayHoliday(nullptr, err));
  RecordsetPtr closed = RatesWith({"Hold for Pickup"});
  ASSERT_EQ(closed->Close(), 0);
  EXPECT_TRUE(FilterHoldSundayHoliday(closed.get(), err));
  EXPECT_TRUE(sinks.eventLog.Entries().empty());
}

// Each case makes one operation fail, after skip successful calls of it: a skip of 1 lets the
// first Delete through so the second fails. The function must return false, leave err clear, take
// the filter off so the real services are back in view, and log exactly one line ending in that
// step's message. A message box is expected for every failure except MoveFirst.
TEST(FilterHoldSundayHoliday, AFailurePartWayClearsTheFilterAndTheError) {
  struct Case {
    const char* name;
    Recordset::Op op;
    int skip;
    const char* message;
    bool box;
  };
  const Case cases[] = {
      {"filter", Recordset::Op::SetFilter, 0, "Unable to filter hold/holiday on recordset", true},
      {"second delete", Recordset::Op::Delete, 1, "Unable to delete filtered records", true},
      {"update", Recordset::Op::Update, 0, "Unable to update recordset", true},
      {"move to first", Recordset::Op::MoveFirst, 1, "Unable to move to first recordset", false},
      {"clear filter", Recordset::Op::ClearFilter, 0, "Unable to clear filter hold/holiday on recordset", true},
  };
  for (const auto& c : cases) {
    testing::ScopedRecordingSinks sinks;
    // Three rows match, so there is a second Delete for the injected failure to hit.
    RecordsetPtr rs = RatesWith({"Priority", "A Hold for Pickup", "B Hold for Pickup", "C Sunday/Holiday", "Express"});
    rs->InjectFailureForTesting(c.op, c.skip);
    HandlerError err;
    EXPECT_FALSE(FilterHoldSundayHoliday(rs.get(), err)) << c.name;
    EXPECT_FALSE(err.IsSet()) << c.name;
    EXPECT_FALSE(rs->IsFiltered()) << c.name << ": the real services are in view again";
    EXPECT_TRUE(Column(*rs, "Class").contains("Priority")) << c.name;
    ASSERT_EQ(sinks.eventLog.Lines().size(), 1) << c.name;
    EXPECT_TRUE(sinks.eventLog.Lines()[0].endsWith(QString::fromLatin1(c.message))) << c.name;
    EXPECT_EQ(sinks.dialogs.Messages().size(), c.box ? 1u : 0u) << c.name;
  }
}

}  // namespace
}  // namespace gantry
