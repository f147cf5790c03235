#include "molvane/RateV4Answer.h"

#include <string>

#include "molvane/RatesCodes.h"
#include "molvane/RatesComponent.h"
#include "molvane/RatesTables.h"
#include "postal/AnswerReads.h"
#include "postal/RequestWriter.h"
#include "postal/TextToNumber.h"

namespace gantry {
namespace {

constexpr int kReadOk = 0;

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// Of the codes first..last whose name is `text`, `current` when it is one of them, else the lowest.
template <class NameOf>
std::int32_t MatchCode(std::string_view text, std::int32_t current, std::int32_t first, std::int32_t last,
                       NameOf nameOf) {
  std::int32_t lowest = -1;
  for (std::int32_t code = first; code <= last; ++code) {
    if (!EqualsIgnoringCase(nameOf(code), text)) continue;
    if (code == current) return current;
    if (lowest < 0) lowest = code;
  }
  return lowest < 0 ? current : lowest;
}

// Reads one package of the answer into the state; k counts answer packages from 1.
class PackageReader {
 public:
  PackageReader(RatesComponent& rates, std::int32_t i)
      : m_rates(rates), m_reader(rates.AnswerReader()), m_i(i),
        m_prefix("/RateV4Response/Package[" + std::to_string(i + 1) + "]") {}

  [[nodiscard]] int Read() {
    m_rates.SetServicePackageIndex(m_i);
    PackageRecord* record = m_rates.PackageAt(m_i);
    if (record == nullptr) return OutOfMemory();
    if (const int rc = m_rates.CheckPackageError("/RateV4Response/Package[%i]/Error", m_i); rc != kReadOk) return rc;
    if (const int rc = ReadEchoes(*record); rc != kReadOk) return rc;
    if (const int rc = ReadZoneAndRestrictions(); rc != kReadOk) return rc;
    return ReadServices();
  }

 private:
  std::string Text(std::string_view element) { return TextAtPath(m_reader, m_prefix + "/" + std::string(element)); }
  std::int32_t Number(std::string_view element) { return TextToInt(Text(element)); }
  int OutOfMemory() { return m_rates.FailWith(kErrOutOfMemory, "Out of memory."); }
  int Stored(int rc) { return rc == kErrOutOfMemory ? OutOfMemory() : rc; }

  // What the service echoes goes back into the package: ZIP codes, weight, dimensions, machinable flag, size
  // and container.
  int ReadEchoes(PackageRecord& record) {
    if (const int rc = m_rates.SetRecipientZipCode(Text("ZipDestination")); rc != kReadOk) return Stored(rc);
    if (const int rc = m_rates.SetSenderZipCode(Text("ZipOrigination")); rc != kReadOk) return Stored(rc);
    const std::int32_t pounds = Number("Pounds");
    const std::int32_t ounces = Number("Ounces");
    record.PackageWeight = std::to_string(pounds) + " lbs " + std::to_string(ounces) + " oz";
    record.Width = Number("Width");
    record.Length = Number("Length");
    record.Height = Number("Height");
    record.Girth = Number("Girth");
    if (const int rc = m_rates.SetMachinable(EqualsIgnoringCase(Text("Machinable"), "TRUE")); rc != kReadOk) {
      return Stored(rc);
    }
    record.PackageSize = MatchPackageSize(Text("Size"), record.PackageSize);
    record.PackageType = MatchPackageType(Text("Container"), record.PackageType);
    if (const std::string mailType = Text("FirstClassMailType"); !mailType.empty()) {
      record.PackageType = FirstClassMailTypeFromName(mailType);
    }
    return kReadOk;
  }

  int ReadZoneAndRestrictions() {
    if (const int rc = m_rates.SetCurrentEntry(RatesList::PostalZone, Text("Zone")); rc != kReadOk) return Stored(rc);
    const std::string restrictions = Text("Restriction/Restrictions");
    if (const int rc = m_rates.SetCurrentEntry(RatesList::Restrictions, restrictions); rc != kReadOk) {
      return Stored(rc);
    }
    TextList items;
    if (!restrictions.empty()) {
      for (std::int32_t n = 1;; ++n) {
        const std::string path = m_prefix + "/Restriction/Restrictions[" + std::to_string(n) + "]";
        if (!PathExists(m_reader, path) || SelectPath(m_reader, path) != kReadOk) break;
        if (items.Append(m_reader.ElementText()) != kReadOk) return OutOfMemory();
      }
    }
    return m_rates.RestrictionLists().Append(std::move(items)) == kReadOk ? kReadOk : OutOfMemory();
  }

  int ReadServices() {
    ServiceList services;
    for (std::int32_t j = 1;; ++j) {
      const std::string postage = m_prefix + "/Postage[" + std::to_string(j) + "]";
      if (!PathExists(m_reader, postage)) break;
      ServiceRecord service = InitServiceRecord();
      service.ServiceTypeDescription = CleanMailServiceText(TextAtPath(m_reader, postage + "/MailService"),
                                                            m_rates.CodePage());
      service.ServiceListNetCharge = TextAtPath(m_reader, postage + "/Rate");
      const std::string commercialPath = postage + "/CommercialRate";
      if (PathExists(m_reader, commercialPath)) service.CommercialRate = TextAtPath(m_reader, commercialPath);
      if (service.CommercialRate.empty()) service.CommercialRate = "0.00";
      if (SelectPath(m_reader, postage) == kReadOk && AttributeName(m_reader, 0) == "CLASSID") {
        service.ServiceClassId = TextToInt(AttributeValue(m_reader, 0));
        service.ServiceType = ServiceTypeFromClassId(service.ServiceClassId);
      }
      if (services.Append(std::move(service)) != kReadOk) return OutOfMemory();
    }
    return m_rates.PackageServiceLists().Append(std::move(services)) == kReadOk ? kReadOk : OutOfMemory();
  }

  RatesComponent& m_rates;
  XmlReader& m_reader;
  std::int32_t m_i;
  std::string m_prefix;
};

}  // namespace

std::string CleanMailServiceText(std::string_view mailService, int codePage) {
  std::string text;
  if (UnescapeXmlText(text, mailService, codePage) != kReadOk) return std::string(mailService);
  constexpr std::string_view kOpen = "<sup>";
  constexpr std::string_view kClose = "</sup>";
  const std::size_t open = text.find(kOpen);
  if (open == std::string::npos) return text;
  const std::size_t close = text.find(kClose, open + kOpen.size());
  if (close == std::string::npos) return text;
  const std::string group = text.substr(open, close + kClose.size() - open);
  const std::string inner = text.substr(open + kOpen.size(), close - open - kOpen.size());
  std::string cleaned;
  std::size_t from = 0;
  for (std::size_t at = text.find(group); at != std::string::npos; at = text.find(group, from)) {
    cleaned.append(text, from, at - from);
    cleaned += inner;
    from = at + group.size();
  }
  cleaned.append(text, from);
  return cleaned;
}

std::int32_t MatchPackageSize(std::string_view sizeText, std::int32_t current) {
  return MatchCode(sizeText, current, psRegular, kLastPackageSize, SizeName);
}

std::int32_t MatchPackageType(std::string_view containerText, std::int32_t current) {
  return MatchCode(containerText, current, ptNone, kLastPackagingType, ContainerName);
}

int ParseRateV4Response(RatesComponent& rates) {
  rates.PackageServiceLists().Clear();
  rates.RestrictionLists().Clear();
  if (rates.ResetToOneEntry(rates.List(RatesList::PostalZone)) != kReadOk ||
      rates.ResetToOneEntry(rates.List(RatesList::Restrictions)) != kReadOk) {
    return rates.FailWith(kErrOutOfMemory, "Out of memory.");
  }
  const std::int32_t count = rates.MultipleRates() ? rates.PackageCount() : 1;
  for (std::int32_t i = 0; i < count; ++i) {
    if (const int rc = PackageReader(rates, i).Read(); rc != kReadOk) return rc;
  }
  rates.SetServicePackageIndex(0);
  return kReadOk;
}

}  // namespace gantry
