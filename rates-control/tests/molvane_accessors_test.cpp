// The accessor families of IMolvane against the real members: range bounds, read-only puts, run-time-only gets in
// design mode, package and service indexes, null result pointers and the byte forms.
#include <gtest/gtest.h>

#include <optional>

#include "MolvaneTestSupport.h"
#include "gantry/ComError.h"
#include "molvane/control/MolvaneIds.h"

namespace gantry::molvanetest {
namespace {

using namespace gantry::molvane;

// Calling EnsureRegistered in a namespace-scope initializer runs it before the tests start; the
// flag is kept only so that the call happens.
[[maybe_unused]] const bool kRegistered = EnsureRegistered();

// Short names for the HResults the table expects. kInvalidService is the refusal of a
// RequestedService value inside 0..255 that is not an accepted service type, distinct from the
// range failure.
constexpr HResult kRange = kHResultRange;
constexpr HResult kIndex = kHResultArrayIndex;
constexpr HResult kReadOnly = kHResultReadOnly;
constexpr HResult kDesign = kHResultDesignTime;
constexpr HResult kInvalidService = MakeHResult(0x800A5031u);

enum class Op { Get, Put };

// One row of the table; the defaults describe a successful call with no index, in run mode, with
// PackageCount left untouched.
struct FamilyCase {
  const char* name;
  DispId id;
  Op op;
  std::optional<std::int32_t> index = {};  // the PackageIdx or ServiceIdx
  Variant value = {};                      // a put's value
  bool design = false;                // the container reports design mode
  std::int16_t packageCount = 0;      // PackageCount before the call
  // The HResult the call must return. On failure the error's help context, help file, source and,
  // when given, description are checked too.
  HResult hr = kSOk;
  std::uint32_t help = 0;             // the help context of a failure
  std::u16string description = {};    // of a failure; empty: not compared
};

// gtest builds a new fixture for each instance, so every FamilyCase runs on its own control.
class MolvaneFamilyTest : public MolvaneTest, public ::testing::WithParamInterface<FamilyCase> {};

TEST_P(MolvaneFamilyTest, Case) {
  const FamilyCase& c = GetParam();
  // A zero packageCount leaves the count at its start value rather than setting it to 0; the count
  // is put as an I2.
  if (c.packageCount != 0) {
    ASSERT_EQ(Put(kPackageCount, I2(c.packageCount)).hr, kSOk);
  }
  // Design mode is switched only after the count is put, so that put always runs in run mode.
  SetDesignMode(c.design);
  std::vector<Variant> index;
  // An empty optional passes no index argument at all, which differs from passing index 0.
  if (c.index) index.push_back(Index(*c.index));
  const Outcome out = c.op == Op::Get ? Get(c.id, index) : Put(c.id, c.value, index);
  EXPECT_EQ(out.hr, c.hr);
  if (Failed(c.hr)) {
    EXPECT_EQ(out.error.helpContext, c.help);
    // The help file is "gantry.chm" exactly when the help context is non-zero, and empty
    // otherwise.
    EXPECT_EQ(out.error.helpFile, c.help != 0 ? u"gantry.chm" : u"");
    EXPECT_EQ(out.error.source, u"Gantry.Molvane.1");
    if (!c.description.empty()) {
      EXPECT_EQ(out.error.description, c.description);
    }
  }
}

// The variant type matters here: choice properties are given an I4, while PackageWidth and
// ServiceCount are given an I2.
Variant I4v(std::int32_t v) { return Variant(v); }
Variant I2v(std::int16_t v) { return Variant(v); }

// Ranges the rows prove: FirewallType 0..3, ProxyAuthScheme 0..255, SSLCertStoreType 0..17 and
// PackageType 0..45. RequestedService fails with kRange below 0 or above 255, and with
// kInvalidService on 1, 69, 85 and 255, while 74, 75 and 84 pass. Package puts succeed below
// max(PackageCount, 20): index 19 with count 0 and index 24 with count 25 pass, but not 20 or 25.
// Package gets need an index below PackageCount.
const FamilyCase kFamilyCases[] = {
    // Choices: a value above the bound, or negative, is out of range and stores nothing.
    {"FirewallType3", kFirewallType, Op::Put, {}, I4v(3)},
    {"FirewallType4", kFirewallType, Op::Put, {}, I4v(4), false, 0, kRange, 24106, u"Value is out of range."},
    {"FirewallTypeNegative", kFirewallType, Op::Put, {}, I4v(-1), false, 0, kRange, 24106},
    {"PostageProvider3", kPostageProvider, Op::Put, {}, I4v(3), false, 0, kRange, 24121},
    {"ProxyAuthScheme255", kProxyAuthScheme, Op::Put, {}, I4v(255)},
    {"ProxyAuthScheme256", kProxyAuthScheme, Op::Put, {}, I4v(256), false, 0, kRange, 24124},
    {"ProxySSL4", kProxySSL, Op::Put, {}, I4v(4), false, 0, kRange, 24129},
    {"SSLCertStoreType17", kSSLCertStoreType, Op::Put, {}, I4v(17)},
    {"SSLCertStoreType18", kSSLCertStoreType, Op::Put, {}, I4v(18), false, 0, kRange, 24152},
    {"PackageType45", kPackageType, Op::Put, 0, I4v(45)},
    {"PackageType46", kPackageType, Op::Put, 0, I4v(46), false, 0, kRange, 24117, u"Value is out of range."},
    {"PackageTypeNegative", kPackageType, Op::Put, 0, I4v(-1), false, 0, kRange, 24117},
    {"PackageSize4", kPackageSize, Op::Put, 0, I4v(4), false, 0, kRange, 24118},
    {"RequestedService256", kRequestedService, Op::Put, {}, I4v(256), false, 0, kRange, 24133},
    {"RequestedServiceNegative", kRequestedService, Op::Put, {}, I4v(-1), false, 0, kRange, 24133},
    {"RequestedService1", kRequestedService, Op::Put, {}, I4v(1), false, 0, kInvalidService, 24133,
     u"Invalid Service Type."},
    {"RequestedService69", kRequestedService, Op::Put, {}, I4v(69), false, 0, kInvalidService, 24133,
     u"Invalid Service Type."},
    {"RequestedService85", kRequestedService, Op::Put, {}, I4v(85), false, 0, kInvalidService, 24133},
    {"RequestedService255", kRequestedService, Op::Put, {}, I4v(255), false, 0, kInvalidService, 24133},
    {"RequestedService74", kRequestedService, Op::Put, {}, I4v(74)},
    {"RequestedService75", kRequestedService, Op::Put, {}, I4v(75)},
    {"RequestedService84", kRequestedService, Op::Put, {}, I4v(84)},
    // Numbers stored without a check.
    {"FirewallPortAny", kFirewallPort, Op::Put, {}, I4v(-7)},
    {"ProxyPortAny", kProxyPort, Op::Put, {}, I4v(70000)},
    // Read-only puts, whatever the index.
    {"AreasServedPut", kAreasServed, Op::Put, {}, Variant(u"x"), false, 0, kReadOnly, 24101,
     u"Property is read-only."},
    {"DaysPut", kDays, Op::Put, {}, Variant(u"x"), false, 0, kReadOnly, 24103},
    {"PostalZonePut", kPostalZone, Op::Put, {}, Variant(u"x"), false, 0, kReadOnly, 24122},
    {"ServiceCountPut", kServiceCount, Op::Put, {}, I2v(1), false, 0, kReadOnly, 24136},
    {"ServiceTypePut", kServiceType, Op::Put, 5, I4v(70), false, 0, kReadOnly, 24145},
    {"ServiceTypeDescriptionPutNegative", kServiceTypeDescription, Op::Put, -3, Variant(u"x"), false, 0, kReadOnly,
     24146},
    {"SSLServerCertEncodedPut", kSSLServerCertEncoded, Op::Put, {}, Variant(u"x"), false, 0, kReadOnly, 24154},
    {"SSLServerCertEncodedBPut", kSSLServerCertEncodedB, Op::Put, {}, Variant(), false, 0, kReadOnly, 24104},
    {"AuthenticationCertPutRunMode", kSSLServerAuthenticationCertEncodedB, Op::Put, {}, Variant(), false, 0,
     kReadOnly, 34100},
    {"AuthenticationCertPutDesignMode", kSSLServerAuthenticationCertEncodedB, Op::Put, {}, Variant(), true, 0,
     kDesign, 34100, u"Property is runtime only (no supported in design time)."},
    // Run-time-only gets in design mode; everything else works there.
    {"ServiceCountDesign", kServiceCount, Op::Get, {}, {}, true, 0, kDesign, 24136},
    {"ServiceCountRun", kServiceCount, Op::Get, {}, {}, false},
    {"PackageCountDesign", kPackageCount, Op::Get, {}, {}, true, 0, kDesign, 24113},
    {"PackageWeightDesign", kPackageWeight, Op::Get, 0, {}, true, 1, kDesign, 24119},
    {"ServiceTypeDescriptionDesign", kServiceTypeDescription, Op::Get, 0, {}, true, 0, kDesign, 24146},
    {"SSLCertEncodedDesign", kSSLCertEncoded, Op::Get, {}, {}, true, 0, kDesign, 24149},
    {"SSLServerCertEncodedDesign", kSSLServerCertEncoded, Op::Get, {}, {}, true, 0, kDesign, 24154},
    {"SSLCertEncodedBDesign", kSSLCertEncodedB, Op::Get, {}, {}, true, 0, kDesign, 24102},
    {"SSLCertStoreBDesign", kSSLCertStoreB, Op::Get, {}, {}, true, 0, kDesign, 24103},
    {"SSLCertStoreDesign", kSSLCertStore, Op::Get, {}, {}, true},
    {"USPSServerDesign", kUSPSServer, Op::Get, {}, {}, true},
    {"USPSServerPutDesign", kUSPSServer, Op::Put, {}, Variant(u"https://a.example/x"), true},
    {"PackageWidthPutDesign", kPackageWidth, Op::Put, 0, I2v(3), true},
    {"SSLCertStoreBPutDesign", kSSLCertStoreB, Op::Put, {}, Variant(SafeArray::FromBytes(std::vector<std::uint8_t>{1})),
     true},
    // Package puts below max(PackageCount, 20); gets only below PackageCount.
    {"WidthPut19Count0", kPackageWidth, Op::Put, 19, I2v(5)},
    {"WidthPut20Count0", kPackageWidth, Op::Put, 20, I2v(5), false, 0, kIndex, 24120, u"Invalid array index."},
    {"WidthPutNegative", kPackageWidth, Op::Put, -1, I2v(5), false, 0, kIndex, 24120},
    {"WidthPut24Count25", kPackageWidth, Op::Put, 24, I2v(5), false, 25},
    {"WidthPut25Count25", kPackageWidth, Op::Put, 25, I2v(5), false, 25, kIndex, 24120},
    {"WeightPut0Count0", kPackageWeight, Op::Put, 0, Variant(u"1 lbs 2 oz")},
    {"WeightGet0Count0", kPackageWeight, Op::Get, 0, {}, false, 0, kIndex, 24119, u"Invalid array index."},
    {"WeightGet0Count1", kPackageWeight, Op::Get, 0, {}, false, 1},
    {"GirthGet1Count1", kPackageGirth, Op::Get, 1, {}, false, 1, kIndex, 24114},
    {"TypeGetNegative", kPackageType, Op::Get, -1, {}, false, 3, kIndex, 24117},
    {"ServiceDescriptionAtCount", kServiceTypeDescription, Op::Get, 0, {}, false, 0, kIndex, 24146},
    {"ServiceTypeAtCount", kServiceType, Op::Get, 0, {}, false, 0, kIndex, 24145},
    // Byte forms: one-dimensional arrays of bytes or VARIANTs only.
    {"CertBOneByte", kSSLCertEncodedB, Op::Put, {}, Variant(std::uint8_t{7}), false, 0, kHResultByteArray, 24102,
     u"Property accepts only one-dimensional byte arrays."},
    {"CertBText", kSSLCertEncodedB, Op::Put, {}, Variant(u"AB"), false, 0, kHResultByteArray, 24102},
    {"AcceptCertBEmpty", kSSLAcceptServerCertEncodedB, Op::Put, {}, Variant(), false, 0, kHResultByteArray, 24101},
    {"StoreBI4", kSSLCertStoreB, Op::Put, {}, I4v(1), false, 0, kHResultByteArray, 24103},
};

// The lambda names each instance after its row, so every row's name must be unique and a valid
// test identifier.
INSTANTIATE_TEST_SUITE_P(Families, MolvaneFamilyTest, ::testing::ValuesIn(kFamilyCases),
                         [](const ::testing::TestParamInfo<FamilyCase>& row) { return row.param.name; });

// ---- behaviour beyond the pass/fail table ----

using MolvaneAccessorTest = MolvaneTest;

// A refused put leaves the value stored before it, whether the failure is a range error, an
// invalid service or an indexed put.
TEST_F(MolvaneAccessorTest, FailedPutsChangeNothing) {
  ASSERT_EQ(Put(kFirewallType, I4(2)).hr, kSOk);
  EXPECT_EQ(Put(kFirewallType, I4(4)).hr, kHResultRange);
  EXPECT_EQ(Get(kFirewallType).value.I4(), 2);
  ASSERT_EQ(Put(kRequestedService, I4(72)).hr, kSOk);
  EXPECT_EQ(Put(kRequestedService, I4(69)).hr, MakeHResult(0x800A5031u));
  // 300 is above 255, so it fails as out of range rather than as an invalid service.
  EXPECT_EQ(Put(kRequestedService, I4(300)).hr, kHResultRange);
  EXPECT_EQ(Get(kRequestedService).value.I4(), 72);
  ASSERT_EQ(Put(kPackageCount, I2(1)).hr, kSOk);
  ASSERT_EQ(Put(kPackageType, I4(12), {Index(0)}).hr, kSOk);
  EXPECT_EQ(Put(kPackageType, I4(46), {Index(0)}).hr, kHResultRange);
  EXPECT_EQ(Get(kPackageType, {Index(0)}).value.I4(), 12);
}

// Only an ambient user mode given as a BOOL false turns design mode on. A site without the
// property, an I4 zero, user mode true or no site at all each leave run mode.
TEST_F(MolvaneAccessorTest, OnlyAUserModeBoolThatIsFalseMeansDesignMode) {
  auto site = std::make_shared<AmbientProperties>();
  control->SetClientSite(site);  // no user mode at all
  EXPECT_EQ(Get(kServiceCount).hr, kSOk);
  // The I4 0 is not a BOOL and is ignored, so ServiceCount still reads.
  site->Set(kDispIdAmbientUserMode, Variant(std::int32_t{0}));  // not a BOOL
  EXPECT_EQ(Get(kServiceCount).hr, kSOk);
  site->SetUserMode(false);
  EXPECT_EQ(Get(kServiceCount).hr, kHResultDesignTime);
  site->SetUserMode(true);
  EXPECT_EQ(Get(kServiceCount).hr, kSOk);
  control->SetClientSite(nullptr);
  EXPECT_EQ(Get(kServiceCount).hr, kSOk);
}

// Both calls fail with the shared array-index HResult, but the LastError config text names which
// index was out of bounds: ServiceIdx with no services, PackageIdx with PackageCount 0.
TEST_F(MolvaneAccessorTest, IndexFailuresKeepTheirOwnTextsInside) {
  EXPECT_EQ(Get(kServiceTypeDescription, {Index(0)}).hr, kHResultArrayIndex);
  EXPECT_EQ(Method(kConfig, {Text(u"LastError")}).value.Str().Text(), u"Invalid ServiceIdx (out of bounds).");
  EXPECT_EQ(Get(kPackageWeight, {Index(0)}).hr, kHResultArrayIndex);
  EXPECT_EQ(Method(kConfig, {Text(u"LastError")}).value.Str().Text(), u"Invalid PackageIdx (out of bounds).");
}

// Puts at index 0 while PackageCount is 0 create the record. Raising the count to 1 afterwards
// keeps the weight and the width, and the width is still typed I2.
TEST_F(MolvaneAccessorTest, PackagePutsBeyondTheCountCreateTheRecord) {
  ASSERT_EQ(Put(kPackageWeight, Text(u"2 lbs 3 oz"), {Index(0)}).hr, kSOk);
  ASSERT_EQ(Put(kPackageWidth, I2(11), {Index(0)}).hr, kSOk);
  ASSERT_EQ(Put(kPackageCount, I2(1)).hr, kSOk);
  EXPECT_EQ(Get(kPackageWeight, {Index(0)}).value.Str().Text(), u"2 lbs 3 oz");
  EXPECT_EQ(Get(kPackageWidth, {Index(0)}).value.I2(), 11);
  EXPECT_EQ(Get(kPackageWidth, {Index(0)}).value.Type(), VarType::I2);
  EXPECT_EQ(Get(kPackageCount).value.I2(), 1);
}

// The last Invoke argument, false, passes no result pointer; each of these gets then returns S_OK
// without reading a value.
TEST_F(MolvaneAccessorTest, NullResultPointersSucceedWithoutReading) {
  for (DispId id : {kUSPSServer, kServiceCount, kFirewallType, kMachinable, kTimeout, kShipmentSpecialServices,
                    kSSLCertStoreB, kSSLServerAuthenticationCertEncodedB}) {
    EXPECT_EQ(Invoke(id, kDispatchPropertyGet, {}, false).hr, kSOk) << id;
  }
  // No index test either; a design-mode refusal still comes first.
  EXPECT_EQ(Invoke(kPackageWeight, kDispatchPropertyGet, {Index(5)}, false).hr, kSOk);
  // No index check is made either: -1 for ServiceType, like 5 for PackageWeight, still gives S_OK.
  EXPECT_EQ(Invoke(kServiceType, kDispatchPropertyGet, {Index(-1)}, false).hr, kSOk);
  // The design-mode check comes before the missing pointer is noticed, so ServiceCount is refused.
  SetDesignMode(true);
  EXPECT_EQ(Invoke(kServiceCount, kDispatchPropertyGet, {}, false).hr, kHResultDesignTime);
}

TEST_F(MolvaneAccessorTest, TextsCrossWithTheCodePage) {
  // Storing a null BSTR leaves an empty text, and the get hands back an allocated empty BSTR
  // rather than null.
  ASSERT_EQ(Put(kUSPSUserId, Variant(BStr::Null())).hr, kSOk);
  const Outcome empty = Get(kUSPSUserId);
  EXPECT_EQ(empty.value.Type(), VarType::Bstr);
  EXPECT_FALSE(empty.value.Str().IsNull());
  EXPECT_TRUE(empty.value.Str().Empty());
  // A text put stops at the first NUL; an exact-bytes one keeps every character.
  ASSERT_EQ(Put(kUSPSUserId, Text(std::u16string(u"AB\0CD", 5))).hr, kSOk);
  // USPSUserId keeps only "AB", while SSLCertStore below keeps all three characters, the NUL
  // included.
  EXPECT_EQ(Get(kUSPSUserId).value.Str().Text(), u"AB");
  ASSERT_EQ(Put(kSSLCertStore, Text(std::u16string(u"A\0B", 3))).hr, kSOk);
  EXPECT_EQ(Get(kSSLCertStore).value.Str().Text(), std::u16string(u"A\0B", 3));
  // Non-ASCII text round-trips through UTF-8 and through Windows-1252.
  ASSERT_EQ(Put(kRecipientCountryCode, Text(u"Côte d'Ivoire")).hr, kSOk);
  EXPECT_EQ(Get(kRecipientCountryCode).value.Str().Text(), u"Côte d'Ivoire");
  // Under code page 1252, "€12" is stored as three bytes; switching back to 65001 before the get
  // reads those bytes as UTF-8.
  ASSERT_EQ(Method(kConfig, {Text(u"CodePage=1252")}).hr, kSOk);
  ASSERT_EQ(Put(kTotalValue, Text(u"€12")).hr, kSOk);
  EXPECT_EQ(Method(kConfig, {Text(u"CodePage=65001")}).hr, kSOk);
  EXPECT_EQ(Get(kTotalValue).value.Str().Text().size(), 3u);  // the one stored byte 0x80 reads as one character
}

TEST_F(MolvaneAccessorTest, FlagsAndNumbers) {
  // True crosses as the BOOL -1, False as 0.
  Variant asI2;
  // A BOOL true converted to I2 gives -1, the VARIANT_TRUE value.
  ASSERT_EQ(Get(kMachinable).value.ChangeType(VarType::I2, asI2), kSOk);
  EXPECT_EQ(asI2.I2(), -1);
  EXPECT_EQ(Get(kMachinable).value.Type(), VarType::Bool);
  ASSERT_EQ(Put(kMachinable, Variant::Bool(false)).hr, kSOk);
  EXPECT_EQ(Get(kMachinable).value, Variant::Bool(false));
  ASSERT_EQ(Put(kMachinable, I4(1)).hr, kSOk);  // any non-zero value is true
  EXPECT_EQ(Get(kMachinable).value, Variant::Bool(true));
  EXPECT_EQ(Get(kTimeout).value.Type(), VarType::I2);
  // Timeout reads as an I2 with a default of 60, and 0 is stored as given.
  EXPECT_EQ(Get(kTimeout).value.I2(), 60);
  ASSERT_EQ(Put(kTimeout, I2(0)).hr, kSOk);
  EXPECT_EQ(Get(kTimeout).value.I2(), 0);
  // The three choices all start at 0.
  EXPECT_EQ(Get(kProxyAuthScheme).value.I4(), 0);
  EXPECT_EQ(Get(kSSLCertStoreType).value.I4(), 0);
  EXPECT_EQ(Get(kPostageProvider).value.I4(), 0);
}

TEST_F(MolvaneAccessorTest, ConnectionSettingSideEffects) {
  ASSERT_EQ(Put(kProxySSL, I4(3)).hr, kSOk);  // psTunnel
  EXPECT_EQ(Get(kFirewallType).value.I4(), 1);
  EXPECT_EQ(Get(kFirewallPort).value.I4(), 80);
  ASSERT_EQ(Put(kProxySSL, I4(1)).hr, kSOk);
  EXPECT_EQ(Get(kFirewallType).value.I4(), 0);
  EXPECT_EQ(Get(kFirewallPort).value.I4(), 0);
  ASSERT_EQ(Put(kFirewallType, I4(2)).hr, kSOk);
  EXPECT_EQ(Get(kFirewallPort).value.I4(), 1080);
  ASSERT_EQ(Put(kFirewallHost, Text(u"10.1.2.3")).hr, kSOk);
  EXPECT_EQ(Get(kFirewallHost).value.Str().Text(), u"10.1.2.3");
  ASSERT_EQ(Put(kFirewallHost, Text(u"localhost")).hr, kSOk);
  EXPECT_EQ(Get(kFirewallHost).value.Str().Text(), u"127.0.0.1");
  ASSERT_EQ(Put(kFirewallAutoDetect, Variant::Bool(false)).hr, kSOk);
  EXPECT_EQ(Get(kFirewallHost).value.Str().Text(), u"");
  EXPECT_EQ(Get(kFirewallPort).value.I4(), 0);
}

TEST_F(MolvaneAccessorTest, ByteFormsShareTheTextProperty) {
  // The bytes 0x41 0x00 read as the text "A" plus a NUL, two characters, so a NUL given in byte
  // form is kept.
  ASSERT_EQ(Put(kSSLCertEncodedB, Variant(SafeArray::FromBytes(std::vector<std::uint8_t>{0x41, 0x00}))).hr, kSOk);
  EXPECT_EQ(Get(kSSLCertEncoded).value.Str().Text(), std::u16string(u"A\0", 2));
  const Outcome bytes = Get(kSSLCertEncodedB);
  ASSERT_EQ(bytes.hr, kSOk);
  ASSERT_TRUE(bytes.value.IsArray());
  ASSERT_NE(bytes.value.Array(), nullptr);
  // The get returns a one-dimensional UI1 array with lower bound 0 that holds the same bytes.
  EXPECT_EQ(bytes.value.Array()->ElementType(), VarType::UI1);
  EXPECT_EQ(bytes.value.Array()->Dimensions(), 1u);
  EXPECT_EQ(bytes.value.Array()->Bounds().front().lowerBound, 0);
  EXPECT_EQ(std::vector<std::uint8_t>(bytes.value.Array()->Bytes().begin(), bytes.value.Array()->Bytes().end()),
            (std::vector<std::uint8_t>{0x41, 0x00}));

  // VARIANT elements give their low bytes, in index order.
  const Variant elements(SafeArray::FromVariants({Variant(std::int32_t{0x14D}), Variant(std::int16_t{89})}));
  // Each element's low byte is taken: 0x14D gives 0x4D, 'M', and 89 is 'Y', so the text is "MY".
  ASSERT_EQ(Put(kSSLCertStoreB, elements).hr, kSOk);
  EXPECT_EQ(Get(kSSLCertStore).value.Str().Text(), u"MY");

  // A two-dimensional byte array and an array of texts are refused and store nothing.
  SafeArray twoD;
  // A two-dimensional byte array fails with kHResultByteArray, as does the array of BSTRs below;
  // the final check shows "A\0" still stored.
  ASSERT_EQ(SafeArray::Create(VarType::UI1, {{0, 2}, {0, 2}}, twoD), kSOk);
  const Outcome refused = Put(kSSLCertEncodedB, Variant(twoD));
  EXPECT_EQ(refused.hr, kHResultByteArray);
  EXPECT_EQ(refused.error.description, u"Property accepts only one-dimensional byte arrays.");
  EXPECT_EQ(refused.error.helpContext, kHelpSSLCertEncodedB);
  SafeArray texts;
  ASSERT_EQ(SafeArray::Create(VarType::Bstr, {{0, 2}}, texts), kSOk);
  EXPECT_EQ(Put(kSSLCertEncodedB, Variant(texts)).hr, kHResultByteArray);
  EXPECT_EQ(Get(kSSLCertEncoded).value.Str().Text(), std::u16string(u"A\0", 2));

  // No bytes read as EMPTY.
  EXPECT_TRUE(Get(kSSLAcceptServerCertEncodedB).value.IsEmpty());
  EXPECT_TRUE(Get(kSSLServerCertEncodedB).value.IsEmpty());
  EXPECT_TRUE(Get(kSSLServerAuthenticationCertEncodedB).value.IsEmpty());
}

// A Config failure has its own HResult and help context, and the returned value is still an empty
// BSTR.
TEST_F(MolvaneAccessorTest, MethodsAndTheirErrors) {
  const Outcome unknown = Method(kConfig, {Text(u"NoSuchSetting")});
  EXPECT_EQ(unknown.hr, MakeHResult(0x800A4E20u));
  EXPECT_EQ(unknown.error.description, u"Unknown config setting.");
  EXPECT_EQ(unknown.error.helpContext, kHelpConfig);
  EXPECT_EQ(unknown.value.Type(), VarType::Bstr);
  EXPECT_TRUE(unknown.value.Str().Empty());
  const Outcome set = Method(kConfig, {Text(u"MultipleRates=1")});
  EXPECT_EQ(set.hr, kSOk);
  // The setting written as "1" reads back as "True".
  EXPECT_EQ(Method(kConfig, {Text(u"MultipleRates")}).value.Str().Text(), u"True");
  // A null BSTR argument is refused in the same way as an unknown setting name.
  EXPECT_EQ(Method(kConfig, {Variant(BStr::Null())}).hr, MakeHResult(0x800A4E20u));
  EXPECT_EQ(Method(kOnStartPage, {Variant()}).hr, kSOk);
  EXPECT_EQ(Method(kOnEndPage).hr, kSOk);
  // Reset keeps PostageProvider and restores the credentials' server.
  ASSERT_EQ(Put(kPostageProvider, I4(1)).hr, kSOk);
  ASSERT_EQ(Put(kUSPSServer, Text(u"https://a.example/x")).hr, kSOk);
  ASSERT_EQ(Method(kReset).hr, kSOk);
  EXPECT_EQ(Get(kPostageProvider).value.I4(), 1);
  EXPECT_EQ(Get(kUSPSServer).value.Str().Text(), u"https://secure.shippingapis.com/ShippingAPI.dll");
}

// The type description lists the 65 properties with DispIds 1 to 65 in order, then six methods
// from Config to OnEndPage, four events and the enumerations.
TEST_F(MolvaneAccessorTest, TypeDescriptionListsTheInterface) {
  const TypeDescription d = object->Describe();
  EXPECT_EQ(d.className, "Molvane");
  EXPECT_EQ(d.interfaceName, "IMolvane");
  EXPECT_EQ(d.eventsInterfaceName, "_IMolvaneEvents");
  ASSERT_EQ(d.members.size(), 65u + 6u);
  for (std::size_t i = 0; i < 65; ++i) EXPECT_EQ(d.members[i].id, static_cast<DispId>(i + 1));
  EXPECT_EQ(d.members[65].name, "Config");
  EXPECT_EQ(d.members[70].name, "OnEndPage");
  ASSERT_EQ(d.events.size(), 4u);
  EXPECT_EQ(d.events[2].name, "SSLServerAuthentication");
  EXPECT_EQ(d.events[2].paramCount, 5);
  std::size_t serviceTypes = 0;
  // serviceTypes stays 0 if no ServiceTypes enumeration is found, so the check below also fails
  // when that enumeration is missing.
  for (const EnumInfo& e : d.enumerations) {
    if (e.name == "ServiceTypes") serviceTypes = e.values.size();
    if (e.name == "TPackagingType") {
      EXPECT_EQ(e.values.size(), 46u);
    }
  }
  EXPECT_EQ(serviceTypes, 96u);
  std::array<DispId, 1> id{};
  const std::u16string_view name[] = {u"servicetypedescription"};
  // The lower-case name still resolves to kServiceTypeDescription, so the name lookup ignores
  // case.
  EXPECT_EQ(object->GetIDsOfNames(name, id), kSOk);
  EXPECT_EQ(id[0], kServiceTypeDescription);
}

}  // namespace
}  // namespace gantry::molvanetest
