// The error convention: component codes to HRESULTs and error information, the fixed errors, error numbers.
#include <climits>

#include "dispatch_test_support.h"
#include "gantry/ComError.h"

namespace gantry {
namespace {

// A class ID the tests never register, so the reported source stays empty.
const Guid kUnregistered{0x11111111, 0x2222, 0x3333, {4, 4, 4, 4, 4, 4, 4, 4}};

// One report case: code and kept text go into the Component, helpContext goes to ReportComError,
// and the rest is the HRESULT and error information expected back.
struct ReportRow {
  const char* name;
  int code;
  const char* kept;  // the component's kept text ("" for none)
  std::uint32_t helpContext;
  HResult hr;
  const char16_t* description;
  const char16_t* helpFile;
  std::uint32_t infoHelpContext;
};

// Lets gtest print a failing row by its name rather than its bytes.
void PrintTo(const ReportRow& row, std::ostream* os) { *os << row.name; }

class ComErrorTableTest : public ::testing::TestWithParam<ReportRow> {};

TEST_P(ComErrorTableTest, ReportsCodeAsHResultAndErrorInformation) {
  const ReportRow& row = GetParam();
  Component component;
  // A row without kept text leaves the Component with none, so the report must supply its own;
  // clearing error information first shows that ReportComError set what is read afterwards.
  if (*row.kept) (void)component.FailWith(row.code, row.kept);
  SetErrorInfo(std::nullopt);
  EXPECT_EQ(static_cast<std::uint32_t>(ReportComError(kUnregistered, row.code, row.helpContext, component)),
            static_cast<std::uint32_t>(row.hr));
  const ErrorInfo* info = PeekErrorInfo();
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->description, row.description);
  EXPECT_EQ(info->helpFile, row.helpFile);
  EXPECT_EQ(info->helpContext, row.infoHelpContext);
  EXPECT_EQ(info->source, u"");  // the class is not registered
  EXPECT_EQ(info->interfaceId, kGuidNull);
}

// The number sits in the low word: codes up to 10000 add 20001 and larger ones 15001, so 527 gives
// 20528 (0x5030) and 10001 gives 25002 (0x61AA). A non-zero help context brings the help file,
// code 200 becomes out of memory with no help, and codes without kept text get a known text or
// "[code] (no description available)".
INSTANTIATE_TEST_SUITE_P(
    Codes, ComErrorTableTest,
    ::testing::Values(
        ReportRow{"UnknownSetting", -1, "Unknown config setting.", 44101, MakeHResult(0x800A4E20u),
                  u"Unknown config setting.", u"gantry.chm", 44101},
        ReportRow{"ServiceError", 527, "Invalid ZIP Code.", 44102, MakeHResult(0x800A5030u), u"Invalid ZIP Code.",
                  u"gantry.chm", 44102},
        ReportRow{"Code10000", 10000, "kept", 0, MakeHResult(0x800A7531u), u"kept", u"", 0},
        ReportRow{"Code10001", 10001, "kept", 0, MakeHResult(0x800A61AAu), u"kept", u"", 0},
        ReportRow{"InterruptedWithoutText", 301, "", 0, MakeHResult(0x800A4F4Eu), u"Interrupted.", u"", 0},
        ReportRow{"HostNotFoundWithoutText", 11001, "", 24107, MakeHResult(0x800A6592u), u"[11001] Host not found",
                  u"gantry.chm", 24107},
        ReportRow{"NoDescriptionAvailable", 999, "", 0, MakeHResult(0x800A5208u),
                  u"[999] (no description available)", u"", 0},
        ReportRow{"OutOfMemoryDropsHelp", 200, "kept text", 24107, MakeHResult(0x800A0007u), u"Out of memory.", u"",
                  0},
        ReportRow{"ListStoreIndex", 432, "", 24119, MakeHResult(0x800A4FD1u), u"[432] (no description available)",
                  u"gantry.chm", 24119},
        ReportRow{"Busy", 143, "Busy performing current action.", 44102, MakeHResult(0x800A4EB0u),
                  u"Busy performing current action.", u"gantry.chm", 44102},
        // The number never spills out of the low word, whatever the code.
        ReportRow{"LargestCode", INT_MAX, "x", 0, MakeHResult(0x800A0000u | ((INT_MAX + 15001LL) & 0xFFFF)), u"x",
                  u"", 0},
        ReportRow{"SmallestCode", INT_MIN, "x", 0, MakeHResult(0x800A0000u | ((INT_MIN + 20001LL) & 0xFFFF)), u"x",
                  u"", 0},
        // Kept bytes cross with the system code page (UTF-8), whatever the component's CodePage.
        ReportRow{"NonAsciiKeptText", 527, "Caf\xC3\xA9 \xE2\x82\xAC", 0, MakeHResult(0x800A5030u), u"Café €", u"",
                  0}),
    [](const ::testing::TestParamInfo<ReportRow>& row) { return row.param.name; });

// Code 0 reports success, ignores the kept text and leaves the earlier error information
// untouched.
TEST(ComError, CodeZeroIsSuccessAndLeavesErrorInformation) {
  Component component;
  (void)component.FailWith(527, "kept");
  ErrorInfo earlier;
  earlier.description = u"earlier";
  SetErrorInfo(earlier);
  EXPECT_EQ(ReportComError(kUnregistered, 0, 24101, component), kSOk);
  ASSERT_NE(PeekErrorInfo(), nullptr);
  EXPECT_EQ(*PeekErrorInfo(), earlier);
}

// Kept bytes are read as UTF-8 although the component uses 1252, so each lone 0xE9, invalid in
// UTF-8, becomes U+FFFD.
TEST(ComError, KeptTextIsDecodedWithSystemCodePageEvenForCodePage1252) {
  Component component;
  std::string ignored;
  ASSERT_EQ(component.Config("CodePage=1252", ignored), 0);
  (void)component.FailWith(527, "\xE9t\xE9");  // Windows-1252 bytes: not UTF-8
  (void)ReportComError(kUnregistered, 527, 0, component);
  ASSERT_NE(PeekErrorInfo(), nullptr);
  EXPECT_EQ(PeekErrorInfo()->description, u"\uFFFDt\uFFFD");
}

// Each fixed error brings the help file only with a non-zero help context; the byte array and
// range errors share number 380 and differ only in text.
TEST(ComError, FixedErrors) {
  struct Row {
    HResult (*raise)(const Guid&, std::uint32_t);
    HResult hr;
    const char16_t* text;
    std::uint32_t number;
  };
  const Row rows[] = {
      {&DesignTimeError, MakeHResult(0x800A018Au), u"Property is runtime only (no supported in design time).", 394},
      {&ArrayIndexError, MakeHResult(0x800A017Du), u"Invalid array index.", 381},
      {&ReadOnlyError, MakeHResult(0x800A017Fu), u"Property is read-only.", 383},
      {&ByteArrayError, MakeHResult(0x800A017Cu), u"Property accepts only one-dimensional byte arrays.", 380},
      {&RangeError, MakeHResult(0x800A017Cu), u"Value is out of range.", 380},
  };
  for (const Row& row : rows) {
    SetErrorInfo(std::nullopt);
    const HResult hr = row.raise(kUnregistered, 24117);
    EXPECT_EQ(hr, row.hr);
    EXPECT_EQ(ErrorNumber(hr), static_cast<std::int32_t>(row.number));
    ASSERT_NE(PeekErrorInfo(), nullptr);
    EXPECT_EQ(PeekErrorInfo()->description, row.text);
    EXPECT_EQ(PeekErrorInfo()->helpFile, u"gantry.chm");
    EXPECT_EQ(PeekErrorInfo()->helpContext, 24117u);
    (void)row.raise(kUnregistered, 0);
    EXPECT_EQ(PeekErrorInfo()->helpFile, u"");
    EXPECT_EQ(PeekErrorInfo()->helpContext, 0u);
  }
}

// A success HRESULT is not passed through: raising with kSOk gives DISP_E_EXCEPTION.
TEST(ComError, RaiseWithZeroHResultGivesException) {
  EXPECT_EQ(RaiseComError(kUnregistered, "x", 0, kSOk), kDispEException);
}

// TempDataHome gives the registrar a store of its own; once the test control is registered, errors
// for its class carry its ProgID while the unregistered class still gets an empty source.
TEST(ComError, SourceIsTheRegisteredProgId) {
  testing::TempDataHome home;
  ASSERT_EQ(testing::RunRegistrar({"-s", GANTRY_TEST_CONTROL_PATH}), 0);
  (void)ReadOnlyError(testcontrol::kClsid, 0);
  ASSERT_NE(PeekErrorInfo(), nullptr);
  EXPECT_EQ(PeekErrorInfo()->source, u"Gantry.TestControl.1");
  (void)ReadOnlyError(kUnregistered, 0);
  EXPECT_EQ(PeekErrorInfo()->source, u"");
}

// An HRESULT with facility 0x0A yields its low word, success codes give 0, and other failures give
// their 32 bits read as a signed number, as 0x8007000E shows.
TEST(ComError, ErrorNumbersProgramsShow) {
  struct Row {
    std::uint32_t hr;
    std::int32_t number;
  };
  const Row rows[] = {
      {0x00000000u, 0},          {0x00000001u, 0},          {0x800A5030u, 20528},
      {0x800A0007u, 7},          {0x800A017Du, 381},        {0x80020003u, -2147352573},
      {0x8007000Eu, -2147024882}, {0x800A61AAu, 25002},
  };
  for (const Row& row : rows) EXPECT_EQ(ErrorNumber(MakeHResult(row.hr)), row.number) << std::hex << row.hr;
}

// The second take finds nothing, because the first handed the information over and cleared it.
TEST(ComError, TakeErrorInfoHandsOverAndClears) {
  ErrorInfo info;
  info.description = u"once";
  SetErrorInfo(info);
  EXPECT_EQ(TakeErrorInfo(), info);
  EXPECT_EQ(TakeErrorInfo(), std::nullopt);
  EXPECT_EQ(PeekErrorInfo(), nullptr);
}

}  // namespace
}  // namespace gantry
