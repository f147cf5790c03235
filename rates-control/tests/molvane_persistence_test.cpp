// The rates control's stored property data: the 30 persisted properties in their order, byte for byte for a new
// control, their edge cases, restoring through the puts, and the property bag.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <fstream>
#include <sstream>

#include "MolvaneTestSupport.h"
#include "gantry/CodePage.h"
#include "gantry/Persistence.h"
#include "molvane/control/MolvaneIds.h"

namespace gantry::molvanetest {
namespace {

using namespace gantry::molvane;

[[maybe_unused]] const bool kRegistered = EnsureRegistered();

// The bytes of a hex fixture: hex digits, with blanks, line breaks and "#" comments to the end of a line ignored.
std::vector<std::uint8_t> ReadHexFixture(const std::string& name) {
  std::ifstream file(std::string(GANTRY_TEST_DATA_DIR) + "/" + name);
  std::string digits;
  for (std::string line; std::getline(file, line);) {
    for (char ch : line.substr(0, line.find('#'))) {
      if (std::isxdigit(static_cast<unsigned char>(ch))) digits += ch;
    }
  }
  std::vector<std::uint8_t> bytes;
  for (std::size_t i = 0; i + 1 < digits.size(); i += 2) {
    bytes.push_back(static_cast<std::uint8_t>(std::stoi(digits.substr(i, 2), nullptr, 16)));
  }
  return bytes;
}

// The stored bytes of one BSTR value: type word 8, count with the terminator, UTF-16LE text and terminator.
std::vector<std::uint8_t> StoredText(std::uint16_t type, std::u16string_view text) {
  const std::uint32_t count = static_cast<std::uint32_t>(text.size() * 2 + 2);
  std::vector<std::uint8_t> out = {static_cast<std::uint8_t>(type), static_cast<std::uint8_t>(type >> 8)};
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(count >> (8 * i)));
  for (char16_t ch : text) {
    out.push_back(static_cast<std::uint8_t>(ch));
    out.push_back(static_cast<std::uint8_t>(ch >> 8));
  }
  out.push_back(0);
  out.push_back(0);
  return out;
}

bool EndsWith(const std::vector<std::uint8_t>& data, const std::vector<std::uint8_t>& tail) {
  return data.size() >= tail.size() &&
         std::equal(tail.begin(), tail.end(), data.end() - static_cast<std::ptrdiff_t>(tail.size()));
}

using MolvanePersistenceTest = MolvaneTest;

TEST_F(MolvanePersistenceTest, NewControlSavesTheDefaultStoredData) {
  const std::vector<std::uint8_t> expected = ReadHexFixture("molvane-default-stored.hex");
  ASSERT_EQ(expected.size(), kDefaultStoredSize);
  std::vector<std::uint8_t> saved;
  ASSERT_EQ(control->Save(saved), kSOk);
  EXPECT_EQ(saved, expected);
  // After Reset as well: the stored data holds nothing that Reset changes.
  ASSERT_EQ(Method(kReset).hr, kSOk);
  ASSERT_EQ(control->Save(saved), kSOk);
  EXPECT_EQ(saved, expected);
}

TEST_F(MolvanePersistenceTest, TheProgramsStoredDataLoadsIntoTheDefaults) {
  ASSERT_EQ(control->Load(ReadHexFixture("molvane-default-stored.hex")), kSOk);
  EXPECT_EQ(Get(kUSPSServer).value.Str().Text(), u"https://secure.shippingapis.com/ShippingAPI.dll");
  EXPECT_EQ(Get(kRecipientCountryCode).value.Str().Text(), u"US");
  EXPECT_EQ(Get(kTimeout).value.I2(), 60);
  EXPECT_EQ(Get(kProxyPort).value.I4(), 80);
  EXPECT_TRUE(Get(kMachinable).value.BoolValue());
}

TEST_F(MolvanePersistenceTest, UserIdIsWrittenLastWithItsCount) {
  ASSERT_EQ(Put(kUSPSUserId, Text(u"GANTRY7")).hr, kSOk);
  std::vector<std::uint8_t> saved;
  ASSERT_EQ(control->Save(saved), kSOk);
  EXPECT_EQ(saved.size(), kDefaultStoredSize + 14);
  EXPECT_TRUE(EndsWith(saved, StoredText(8, u"GANTRY7")));
}

TEST_F(MolvanePersistenceTest, SpecialServicesBit38IsStoredAsDecimalTextAndRestored) {
  ASSERT_EQ(Method(kConfig, {Text(u"ShipmentSpecialServices=0x004000000000")}).hr, kSOk);
  std::vector<std::uint8_t> saved;
  ASSERT_EQ(control->Save(saved), kSOk);
  const std::vector<std::uint8_t> decimal = StoredText(14, u"274877906944");
  ASSERT_EQ(decimal.size(), 2u + 4u + 26u);
  EXPECT_EQ(saved.size(), kDefaultStoredSize + 22);
  EXPECT_NE(std::search(saved.begin(), saved.end(), decimal.begin(), decimal.end()), saved.end());

  std::shared_ptr<IDispatchLike> other;
  ASSERT_EQ(CreateObject("Gantry.Molvane", other), kSOk);
  auto restored = std::dynamic_pointer_cast<IControl>(other);
  ASSERT_EQ(restored->Load(saved), kSOk);
  Variant value;
  ASSERT_EQ(other->Invoke(kShipmentSpecialServices, kDispatchPropertyGet, {}, &value, nullptr), kSOk);
  EXPECT_EQ(value.Type(), VarType::Decimal);
  EXPECT_EQ(value.Dec().lo, std::uint64_t{1} << 38);
  EXPECT_EQ(value.Dec().scale, 0);
  EXPECT_EQ(Method(kConfig, {Text(u"ShipmentSpecialServices")}).value.Str().Text(), u"274877906944");
}

TEST_F(MolvanePersistenceTest, StoredSocks5WithAutomaticProxySslRestoresToNoFirewall) {
  ASSERT_EQ(Put(kFirewallType, I4(3)).hr, kSOk);
  ASSERT_EQ(Get(kFirewallType).value.I4(), 3);
  std::vector<std::uint8_t> saved;
  ASSERT_EQ(control->Save(saved), kSOk);

  std::shared_ptr<IDispatchLike> other;
  ASSERT_EQ(CreateObject("Gantry.Molvane", other), kSOk);
  ASSERT_EQ(std::dynamic_pointer_cast<IControl>(other)->Load(saved), kSOk);
  Variant type;
  Variant port;
  ASSERT_EQ(other->Invoke(kFirewallType, kDispatchPropertyGet, {}, &type, nullptr), kSOk);
  ASSERT_EQ(other->Invoke(kFirewallPort, kDispatchPropertyGet, {}, &port, nullptr), kSOk);
  EXPECT_EQ(type.I4(), 0);
  EXPECT_EQ(port.I4(), 0);
}

TEST_F(MolvanePersistenceTest, PropertyBagHoldsTheThirtyNamesAndRestoresThem) {
  ASSERT_EQ(Put(kUSPSUserId, Text(u"GANTRY7")).hr, kSOk);
  ASSERT_EQ(Put(kRequestedService, I4(72)).hr, kSOk);
  ASSERT_EQ(Put(kProxyPort, I4(3128)).hr, kSOk);
  PropertyBag bag;
  ASSERT_EQ(control->Save(bag), kSOk);
  EXPECT_EQ(bag.Size(), kPersistedCount);
  ASSERT_NE(bag.Read("ShipmentSpecialServices"), nullptr);
  EXPECT_EQ(bag.Read("ShipmentSpecialServices")->Type(), VarType::Decimal);
  ASSERT_NE(bag.Read("timeout"), nullptr);
  EXPECT_EQ(bag.Read("timeout")->I2(), 60);

  std::shared_ptr<IDispatchLike> other;
  ASSERT_EQ(CreateObject("Gantry.Molvane", other), kSOk);
  ASSERT_EQ(std::dynamic_pointer_cast<IControl>(other)->Load(bag), kSOk);
  Variant value;
  ASSERT_EQ(other->Invoke(kUSPSUserId, kDispatchPropertyGet, {}, &value, nullptr), kSOk);
  EXPECT_EQ(value.Str().Text(), u"GANTRY7");
  ASSERT_EQ(other->Invoke(kRequestedService, kDispatchPropertyGet, {}, &value, nullptr), kSOk);
  EXPECT_EQ(value.I4(), 72);
  ASSERT_EQ(other->Invoke(kProxyPort, kDispatchPropertyGet, {}, &value, nullptr), kSOk);
  EXPECT_EQ(value.I4(), 3128);
}

// Passwords never reach saved data: each is saved as an empty text in its place, so with all four set the stream
// is still the new control's default data, byte for byte, and the property bag holds empty texts for them.
TEST_F(MolvanePersistenceTest, SavedDataHoldsNoPasswords) {
  struct Secret {
    DispId id;
    const char* name;
    std::u16string value;
  };
  const Secret secrets[] = {{kFirewallPassword, "FirewallPassword", u"FwSecret1"},
                            {kProxyPassword, "ProxyPassword", u"PxSecret2"},
                            {kSSLCertStorePassword, "SSLCertStorePassword", u"CsSecret3"},
                            {kUSPSPassword, "USPSPassword", u"UspsSecret4"}};
  for (const Secret& s : secrets) ASSERT_EQ(Put(s.id, Text(s.value)).hr, kSOk) << s.name;
  std::vector<std::uint8_t> saved;
  ASSERT_EQ(control->Save(saved), kSOk);
  EXPECT_EQ(saved, ReadHexFixture("molvane-default-stored.hex"));
  PropertyBag bag;
  ASSERT_EQ(control->Save(bag), kSOk);

  const std::string bytes(saved.begin(), saved.end());
  for (const Secret& s : secrets) {
    SCOPED_TRACE(s.name);
    const std::string utf16(reinterpret_cast<const char*>(s.value.data()), s.value.size() * sizeof(char16_t));
    EXPECT_EQ(bytes.find(utf16), std::string::npos);
    EXPECT_EQ(bytes.find(std::string(s.value.begin(), s.value.end())), std::string::npos);
    const Variant* inBag = bag.Read(s.name);
    ASSERT_NE(inBag, nullptr);
    EXPECT_EQ(inBag->Type(), VarType::Bstr);
    EXPECT_EQ(inBag->Str().Text(), u"");
    // Saving reads nothing back into the control: the password it holds stays set.
    EXPECT_EQ(Get(s.id).value.Str().Text(), s.value);
  }
}

// A server URL is saved without the password of its user information; the rest of it stays as it was, and the
// control keeps the whole URL.
TEST_F(MolvanePersistenceTest, SavedServerUrlHoldsNoPassword) {
  const std::pair<std::u16string, std::u16string> rows[] = {
      {u"https://user:secret@host.example/ShippingAPI.dll", u"https://user@host.example/ShippingAPI.dll"},
      {u"https://user:p@ss:w0rd@host.example:8443/x?y=1", u"https://user@host.example:8443/x?y=1"},
      {u"HTTPS://User:Secret@Host/ShippingAPI.dll?q=a:b@c", u"HTTPS://User@Host/ShippingAPI.dll?q=a:b@c"},
      {u"https://:secret@host.example/", u"https://host.example/"},
      {u"https://user@host.example/a:b@c", u"https://user@host.example/a:b@c"},
      {u"https://host.example/ShippingAPI.dll", u"https://host.example/ShippingAPI.dll"},
  };
  constexpr std::size_t kServerIndex = 28;  // USPSServer, the 29th of the 30
  for (const auto& [url, saved] : rows) {
    SCOPED_TRACE(Utf16ToUtf8(url));
    ASSERT_EQ(Put(kUSPSServer, Text(url)).hr, kSOk);
    std::vector<std::uint8_t> stream;
    ASSERT_EQ(control->Save(stream), kSOk);
    std::vector<Variant> values;
    ASSERT_EQ(ReadPropertyStream(stream, kPersistedCount, values), kSOk);
    EXPECT_EQ(values[kServerIndex].Str().Text(), saved);
    PropertyBag bag;
    ASSERT_EQ(control->Save(bag), kSOk);
    ASSERT_NE(bag.Read("USPSServer"), nullptr);
    EXPECT_EQ(bag.Read("USPSServer")->Str().Text(), saved);
    const std::string bytes(stream.begin(), stream.end());
    for (const char16_t* secret : {u"secret", u"Secret", u"w0rd"}) {
      const std::u16string text(secret);
      EXPECT_EQ(bytes.find(std::string(reinterpret_cast<const char*>(text.data()), text.size() * 2)), std::string::npos);
    }
    EXPECT_EQ(Get(kUSPSServer).value.Str().Text(), url);
  }
}

TEST_F(MolvanePersistenceTest, TruncatedOrForeignDataIsRefused) {
  std::vector<std::uint8_t> data = ReadHexFixture("molvane-default-stored.hex");
  data.resize(100);
  EXPECT_EQ(control->Load(data), kStgEReadFault);
  data = ReadHexFixture("molvane-default-stored.hex");
  data[1] = 0x08;  // another version word
  EXPECT_EQ(control->Load(data), kStgEOldFormat);
}

}  // namespace
}  // namespace gantry::molvanetest
