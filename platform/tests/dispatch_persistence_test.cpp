// The stored property data (stream form), the property bag, and saving/restoring through gets and puts.
#include "dispatch_test_support.h"
#include "gantry/ComError.h"
#include "gantry/DispatchClient.h"
#include "gantry/Persistence.h"

namespace gantry {
namespace {

using namespace testcontrol;

std::vector<std::uint8_t> Bytes(std::initializer_list<int> values) {
  std::vector<std::uint8_t> out;
  for (int v : values) out.push_back(static_cast<std::uint8_t>(v));
  return out;
}

std::vector<std::uint8_t> Concat(std::initializer_list<std::vector<std::uint8_t>> parts) {
  std::vector<std::uint8_t> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// WritePropertyStream lays the values out one after another behind a version word, each as a
// two-byte little-endian type tag and its payload; the expected bytes below spell that out, and
// reading them back must give the same values.
TEST(DispatchPropertyStream, LayoutOfEveryStoredType) {
  Decimal d;
  // Setting only the low part to 1 << 38 makes the decimal 274877906944, which is the digit text
  // the stream is expected to hold for it.
  d.lo = 1ull << 38;
  const std::vector<Variant> values = {Variant::Bool(true), Variant::Bool(false), Variant(std::int16_t{60}),
                                       Variant(std::int32_t{-2}),  Variant(u""),  Variant(u"Zo\u00EB\u20AC"),
                                       Variant(d)};
  std::vector<std::uint8_t> data;
  ASSERT_EQ(WritePropertyStream(values, data), kSOk);
  // A decimal is stored as text: tag 14, then a byte count of 26, which is 12 UTF-16 digits of 2
  // bytes each plus a 2-byte terminator.
  std::vector<std::uint8_t> decimalText = Bytes({14, 0, 26, 0, 0, 0});
  for (char c : std::string("274877906944")) decimalText.insert(decimalText.end(), {static_cast<std::uint8_t>(c), 0});
  decimalText.insert(decimalText.end(), {0, 0});
  const std::vector<std::uint8_t> want = Concat({
      Bytes({0x00, 0x09, 0x00, 0x00}),                                // version 0x00000900
      Bytes({11, 0, 0xFF, 0xFF}),                                     // BOOL true
      Bytes({11, 0, 0x00, 0x00}),                                     // BOOL false
      Bytes({2, 0, 60, 0}),                                           // I2
      Bytes({3, 0, 0xFE, 0xFF, 0xFF, 0xFF}),                          // I4
      Bytes({8, 0, 2, 0, 0, 0, 0, 0}),                                // empty BSTR: count 2, terminator
      Bytes({8, 0, 10, 0, 0, 0, 'Z', 0, 'o', 0, 0xEB, 0x00, 0xAC, 0x20, 0, 0}),  // UTF-16 with terminator
      decimalText,                                                    // DECIMAL as its text
  });
  // The text counts include the terminator: the empty string is 2 bytes, and the four characters
  // of the second string take 8 bytes plus 2, giving 10.
  EXPECT_EQ(data, want);

  std::vector<Variant> back;
  // The reader is told how many values to expect, here all seven written.
  ASSERT_EQ(ReadPropertyStream(data, values.size(), back), kSOk);
  EXPECT_EQ(back, values);
}

TEST(DispatchPropertyStream, MalformedDataIsRefusedWithAReason) {
  struct Row {
    const char* what;
    std::vector<std::uint8_t> data;
    HResult hr;
    const char* reason;
  };
  // Each row hands the reader data for one value and expects the given HResult, with the reason
  // text somewhere in the explanation it fills in.
  const Row rows[] = {
      {"empty", {}, kStgEReadFault, "version word"},
      {"other version", Bytes({0, 8, 0, 0}), kStgEOldFormat, "version"},
      {"truncated type", Bytes({0, 9, 0, 0, 3}), kStgEReadFault, "value type missing"},
      {"truncated I4", Bytes({0, 9, 0, 0, 3, 0, 1, 2}), kStgEReadFault, "I4 value missing"},
      {"odd text count", Bytes({0, 9, 0, 0, 8, 0, 3, 0, 0, 0, 'a', 0, 0}), kStgEReadFault, "not valid"},
      {"text past end", Bytes({0, 9, 0, 0, 8, 0, 0xFE, 0xFF, 0xFF, 0x7F, 0, 0}), kStgEReadFault, "past the end"},
      {"no terminator", Bytes({0, 9, 0, 0, 8, 0, 4, 0, 0, 0, 'a', 0, 'b', 0}), kStgEReadFault, "terminator"},
      {"unknown type", Bytes({0, 9, 0, 0, 9, 0}), kStgEReadFault, "type 9"},
      {"decimal not a number", Bytes({0, 9, 0, 0, 14, 0, 4, 0, 0, 0, 'x', 0, 0, 0}), kStgEReadFault, "not a number"},
  };
  for (const Row& row : rows) {
    std::vector<Variant> out;
    std::string why;
    // The optional fourth argument receives the reason for the refusal.
    EXPECT_EQ(ReadPropertyStream(row.data, 1, out, &why), row.hr) << row.what;
    EXPECT_NE(why.find(row.reason), std::string::npos) << row.what << ": " << why;
  }
  std::vector<std::uint8_t> data;
  // A double is not one of the stored types, so the writer refuses it as an invalid argument
  // rather than writing anything.
  EXPECT_EQ(WritePropertyStream(std::vector<Variant>{Variant(1.5)}, data), kEInvalidArg);
}

class DispatchPersistenceTest : public ::testing::Test {
 protected:
  // Each test gets a new test control wired to the dispatch client, so gets and puts through
  // m_client reach m_control.
  void SetUp() override {
    m_control = testing::CreateTestControl();
    ASSERT_TRUE(m_control);
    m_client.SetObject(m_control);
  }
  // Declared before the control, so it is constructed first and outlives the members declared
  // after it.
  testing::TempDataHome m_home;
  std::shared_ptr<IControl> m_control;
  DispatchClient m_client;
};

TEST_F(DispatchPersistenceTest, StreamRoundTripsThroughGetsAndPuts) {
  ASSERT_EQ(m_client.Put(kIdName, Variant(u"Brisklow \u00E9")), kSOk);
  ASSERT_EQ(m_client.Put(kIdCount, Variant(std::int16_t{3})), kSOk);
  ASSERT_EQ(m_client.Put(kIdFlag, Variant::Bool(false)), kSOk);
  ASSERT_EQ(m_client.Put(kIdKind, Variant(std::int32_t{2})), kSOk);
  // Special is put as digit text, and the put turns it into the stored decimal that the stream
  // then carries.
  ASSERT_EQ(m_client.Put(kIdSpecial, Variant(u"274877906944")), kSOk);
  std::vector<std::uint8_t> stream;
  ASSERT_EQ(m_control->Save(stream), kSOk);

  auto fresh = testing::CreateTestControl();
  ASSERT_EQ(fresh->Load(stream), kSOk);
  DispatchClient check(fresh);
  // Every persisted property read from the loaded copy must equal the one read from the original.
  for (DispId id : {kIdName, kIdCount, kIdFlag, kIdKind, kIdSpecial}) {
    Variant a, b;
    ASSERT_EQ(m_client.Get(id, a), kSOk);
    ASSERT_EQ(check.Get(id, b), kSOk);
    EXPECT_EQ(a, b) << id;
  }
  std::vector<std::uint8_t> again;
  ASSERT_EQ(fresh->Save(again), kSOk);
  // Saving the loaded copy again must give the very same bytes, so load and save lose nothing.
  EXPECT_EQ(again, stream);
}

TEST_F(DispatchPersistenceTest, LoadGoesOnPastAFailedPutAndReportsTheFirstFailure) {
  // Kind 7 is out of range (fails), Special is not a number (fails); Name, Count and Flag still load.
  std::vector<std::uint8_t> stream;
  Decimal d;
  d.lo = 9;
  ASSERT_EQ(WritePropertyStream(std::vector<Variant>{Variant(u"loaded"), Variant(std::int16_t{4}), Variant::Bool(false),
                                                     Variant(std::int32_t{7}), Variant(d)},
                                stream),
            kSOk);
  // Kind is first set to 1, so a later read of 1 shows that the refused load of 7 left it
  // untouched.
  ASSERT_EQ(m_client.Put(kIdKind, Variant(std::int32_t{1})), kSOk);
  ExcepInfo excep;
  // Loading goes on after a failing put and returns the first failure. That failure fills the
  // ExcepInfo and is also left as the current error info.
  EXPECT_EQ(LoadFromStream(*m_control, m_control->ClassInfo().persisted, stream, &excep), kHResultRange);
  EXPECT_EQ(excep.description, u"Value is out of range.");
  EXPECT_EQ(excep.helpContext, 24004u);
  ASSERT_NE(PeekErrorInfo(), nullptr);
  EXPECT_EQ(PeekErrorInfo()->description, u"Value is out of range.");
  Variant v;
  ASSERT_EQ(m_client.Get(kIdName, v), kSOk);
  EXPECT_EQ(v, Variant(u"loaded"));
  ASSERT_EQ(m_client.Get(kIdKind, v), kSOk);
  EXPECT_EQ(v, Variant(std::int32_t{1}));  // the refused put changed nothing
  ASSERT_EQ(m_client.Get(kIdSpecial, v), kSOk);
  EXPECT_EQ(v.Dec().lo, 9u);  // properties after the failure were restored
}

TEST_F(DispatchPersistenceTest, MalformedStreamRestoresNothing) {
  ASSERT_EQ(m_client.Put(kIdName, Variant(u"kept")), kSOk);
  // The first stored value, the text "x", is well formed, but the second is type 2 with its value
  // missing. The whole stream is refused, and the error names stored property 2.
  const std::vector<std::uint8_t> stream = Bytes({0, 9, 0, 0, 8, 0, 4, 0, 0, 0, 'x', 0, 0, 0, 2, 0});
  EXPECT_EQ(m_control->Load(stream), kStgEReadFault);
  ASSERT_NE(PeekErrorInfo(), nullptr);
  EXPECT_NE(PeekErrorInfo()->description.find(u"stored property 2"), std::u16string::npos);
  Variant v;
  ASSERT_EQ(m_client.Get(kIdName, v), kSOk);
  // Name still holds its earlier value, so nothing was put even though the first stored value
  // could be read.
  EXPECT_EQ(v, Variant(u"kept"));
}

TEST_F(DispatchPersistenceTest, PropertyBagByName) {
  ASSERT_EQ(m_client.Put(kIdName, Variant(u"bagged")), kSOk);
  PropertyBag bag;
  ASSERT_EQ(m_control->Save(bag), kSOk);
  // The bag gets one entry for each of the five persisted properties.
  EXPECT_EQ(bag.Size(), 5u);
  ASSERT_NE(bag.Read("NAME"), nullptr);
  // Names are looked up without regard to case: "NAME" and "name" find the same entry.
  EXPECT_EQ(*bag.Read("name"), Variant(u"bagged"));
  EXPECT_EQ(bag.Read("Special")->Type(), VarType::Decimal);

  PropertyBag partial;
  // A bag holding only Count loads; the text "12" becomes the 16-bit integer 12 through the
  // property's own put.
  partial.Write("Count", Variant(u"12"));  // converted by the put
  auto fresh = testing::CreateTestControl();
  ASSERT_EQ(fresh->Load(partial), kSOk);
  DispatchClient check(fresh);
  Variant v;
  ASSERT_EQ(check.Get(kIdCount, v), kSOk);
  EXPECT_EQ(v, Variant(std::int16_t{12}));
  ASSERT_EQ(check.Get(kIdFlag, v), kSOk);
  EXPECT_TRUE(v.BoolValue());  // absent from the bag: keeps its default
}

}  // namespace
}  // namespace gantry
