#include "molvane/RateV4Answer.h"

#include <string.h>

#include <algorithm>
#include <new>
#include <string>
#include <vector>

#include "gantry/CodePage.h"

#include "molvane/AnswerPaths.h"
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

// Reads one package of the answer into the state; answer package k = i + 1 fills request package i.
class PackageReader {
 public:
  PackageReader(RatesComponent& rates, std::int32_t i, CleanedServiceNames& names)
      : m_rates(rates), m_paths(rates.AnswerReader()), m_names(names), m_i(i),
        m_prefix("/RateV4Response/Package[" + std::to_string(i + 1) + "]") {
    m_paths.SetBase(m_prefix);
  }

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
  std::string Text(std::string_view relative) { return m_paths.Text(relative); }
  std::int32_t Number(std::string_view relative) { return TextToInt(m_paths.Text(relative)); }
  int OutOfMemory() { return m_rates.FailWith(kErrOutOfMemory, "Out of memory."); }
  int Stored(int rc) { return rc == kErrOutOfMemory ? OutOfMemory() : rc; }

  // What the service echoes goes back into the package: ZIP codes, weight, dimensions, machinable flag, size
  // and container.
  int ReadEchoes(PackageRecord& record) {
    if (const int rc = m_rates.SetRecipientZipCode(Text("/ZipDestination")); rc != kReadOk) return Stored(rc);
    if (const int rc = m_rates.SetSenderZipCode(Text("/ZipOrigination")); rc != kReadOk) return Stored(rc);
    const std::int32_t pounds = Number("/Pounds");
    const std::int32_t ounces = Number("/Ounces");
    record.PackageWeight = std::to_string(pounds) + " lbs " + std::to_string(ounces) + " oz";
    record.Width = Number("/Width");
    record.Length = Number("/Length");
    record.Height = Number("/Height");
    record.Girth = Number("/Girth");
    if (const int rc = m_rates.SetMachinable(EqualsIgnoringCase(Text("/Machinable"), "TRUE")); rc != kReadOk) {
      return Stored(rc);
    }
    record.PackageSize = MatchPackageSize(Text("/Size"), record.PackageSize);
    record.PackageType = MatchPackageType(Text("/Container"), record.PackageType);
    if (const std::string mailType = Text("/FirstClassMailType"); !mailType.empty()) {
      record.PackageType = FirstClassMailTypeFromName(mailType);
    }
    return kReadOk;
  }

  int ReadZoneAndRestrictions() {
    if (const int rc = m_rates.SetCurrentEntry(RatesList::PostalZone, Text("/Zone")); rc != kReadOk) return Stored(rc);
    const std::string restrictions = Text("/Restriction/Restrictions");
    if (const int rc = m_rates.SetCurrentEntry(RatesList::Restrictions, restrictions); rc != kReadOk) {
      return Stored(rc);
    }
    TextList items;
    for (std::int32_t n = 1; !restrictions.empty(); ++n) {
      if (!m_paths.Select("/Restriction/Restrictions[" + std::to_string(n) + "]")) break;
      if (items.Append(m_paths.Reader().ElementText()) != kReadOk) return OutOfMemory();
    }
    return m_rates.RestrictionLists().Append(std::move(items)) == kReadOk ? kReadOk : OutOfMemory();
  }

  // The first element of each name a service reads, found in one pass over the service's children.
  struct ServiceElements {
    XmlElement mailService;
    XmlElement rate;
    XmlElement commercialRate;
  };
  static ServiceElements FindServiceElements(const XmlReader& reader, XmlElement postage) {
    ServiceElements found;
    for (XmlElement child = reader.ChildElement(postage, {}); child; child = reader.NextElement(child)) {
      const std::string_view name = reader.NameOf(child);
      if (name == "MailService") {
        if (!found.mailService) found.mailService = child;
      } else if (name == "Rate") {
        if (!found.rate) found.rate = child;
      } else if (name == "CommercialRate") {
        if (!found.commercialRate) found.commercialRate = child;
      }
    }
    return found;
  }

  // The services are read through element handles, which leave the reader where it stands; at the end it is put
  // where reading each service by its absolute paths would have left it.
  int ReadServices() {
    RecordList<ServiceList>& lists = m_rates.PackageServiceLists();
    ServiceList* list = m_i < lists.Count() ? lists.At(m_i) : lists.AppendNew();
    if (list == nullptr) return OutOfMemory();
    ServiceList& services = *list;
    XmlReader& reader = m_paths.Reader();
    std::string scratch;
    std::int32_t count = 0;
    ServiceElements last;
    const XmlElement package = reader.ElementAt(m_prefix);
    for (XmlElement postage = package ? reader.ChildElement(package, "Postage") : XmlElement(); postage;
         postage = reader.NextElementOfName(postage)) {
      ServiceRecord* added = Reused(services, count);
      if (added == nullptr) return OutOfMemory();
      ++count;
      ServiceRecord& service = *added;
      if (reader.AttributeNameOf(postage, 0) == "CLASSID") {
        service.ServiceClassId = TextToInt(reader.AttributeValueOf(postage, 0, scratch));
        service.ServiceType = ServiceTypeFromClassId(service.ServiceClassId);
      }
      const ServiceElements found = FindServiceElements(reader, postage);
      if (found.mailService) {
        std::string_view raw;
        if (reader.RawTextOf(found.mailService, raw)) {
          CleanName(raw, found.mailService, count - 1, service.ServiceTypeDescription, scratch);
        } else {
          CleanMailServiceTextInto(service.ServiceTypeDescription, reader.TextOf(found.mailService, scratch),
                                   m_rates.CodePage());
        }
      }
      if (found.rate) service.ServiceListNetCharge.assign(reader.TextOf(found.rate, scratch));
      const std::string_view commercialText =
          found.commercialRate ? reader.TextOf(found.commercialRate, scratch) : std::string_view();
      service.CommercialRate.assign(commercialText.empty() ? std::string_view("0.00") : commercialText);
      last = found;
    }
    const std::string postagePath = m_prefix + "/Postage[";
    if (count > 0) {
      // The last element the service reads selected: its CommercialRate, else its Rate, else its MailService,
      // else the service itself.
      std::string_view lastRead;
      if (last.commercialRate) lastRead = "/CommercialRate";
      else if (last.rate) lastRead = "/Rate";
      else if (last.mailService) lastRead = "/MailService";
      (void)reader.SelectPath(postagePath + std::to_string(count) + "]" + std::string(lastRead));
    }
    // The selection past the last service fails, and leaves its error text, as the reading loop's end does.
    (void)reader.SelectPath(postagePath + std::to_string(count + 1) + "]");
    return services.Resize(count) == kReadOk ? kReadOk : OutOfMemory();
  }

  // Service k of the list, the record the last answer left there when there is one: set back to its initial
  // values, its texts keep their memory, so a reread answer does not allocate every record and text again.
  static ServiceRecord* Reused(ServiceList& services, std::int32_t k) {
    if (k >= services.Count()) return services.AppendNew();
    ServiceRecord* record = services.At(k);
    if (record != nullptr) ClearServiceRecord(*record);
    return record;
  }

  // The cleaned text of a MailService element whose one text is `raw`, into `description`, which keeps its memory.
  // `position` is the service's index in its package.
  void CleanName(std::string_view raw, XmlElement mailService, std::int32_t position, std::string& description,
                 std::string& scratch) {
    const auto k = static_cast<std::size_t>(position);
    if (k < m_names.byPosition.size() && m_names.byPosition[k].raw == raw) {
      description.assign(m_names.byPosition[k].cleaned);
      return;
    }
    if (!CleanRawMailServiceText(description, raw, m_rates.CodePage())) {
      CleanMailServiceTextInto(description, m_paths.Reader().TextOf(mailService, scratch), m_rates.CodePage());
    }
    if (k >= m_names.byPosition.size()) m_names.byPosition.resize(k + 1);
    m_names.byPosition[k].raw.assign(raw);
    m_names.byPosition[k].cleaned.assign(description);
  }

  RatesComponent& m_rates;
  AnswerPaths m_paths;
  CleanedServiceNames& m_names;
  std::int32_t m_i;
  std::string m_prefix;
};

}  // namespace

namespace {
// The tags of the first <sup> group removed wherever that same group occurs.
void RemoveFirstSupGroup(std::string& text);
// A MailService text as it stands in the answer, decoded twice (by the reader, then one level more), when its
// references are the usual ones: the predefined entities and decimal character references, escaped once or twice.
// False at any other reference; `text` then holds a part.
bool DecodeUsualMailService(std::string& text, std::string_view raw, int codePage);
}  // namespace

std::string CleanMailServiceText(std::string_view mailService, int codePage) {
  std::string text;
  CleanMailServiceTextInto(text, mailService, codePage);
  return text;
}

void CleanMailServiceTextInto(std::string& text, std::string_view mailService, int codePage) {
  text.clear();
  text.reserve(mailService.size());
  if (UnescapeXmlText(text, mailService, codePage) != kReadOk) {
    text.assign(mailService);
    return;
  }
  RemoveFirstSupGroup(text);
}

bool CleanRawMailServiceText(std::string& text, std::string_view raw, int codePage) {
  text.clear();
  if (!DecodeUsualMailService(text, raw, codePage)) return false;
  RemoveFirstSupGroup(text);
  return true;
}

namespace {

// The first copy of `group` in `text` at or after `from`, or npos. A two-way search: linear in the text and the
// group together, where std::string::find compares a long group anew at every candidate.
std::size_t FindCopy(const std::string& text, std::size_t from, std::string_view group) {
  if (from > text.size()) return std::string::npos;
  const void* found = memmem(text.data() + from, text.size() - from, group.data(), group.size());
  return found == nullptr ? std::string::npos
                          : static_cast<std::size_t>(static_cast<const char*>(found) - text.data());
}

void RemoveFirstSupGroup(std::string& text) {
  constexpr std::string_view kOpen = "<sup>";
  constexpr std::string_view kClose = "</sup>";
  const std::size_t open = text.find(kOpen);
  if (open == std::string::npos) return;
  const std::size_t close = text.find(kClose, open + kOpen.size());
  if (close == std::string::npos) return;
  // Every copy of the first group gives way to the text inside it; the text only shrinks, so it is done in place.
  const std::string group = text.substr(open, close + kClose.size() - open);
  const std::string_view inner =
      std::string_view(group).substr(kOpen.size(), group.size() - kOpen.size() - kClose.size());
  using Traits = std::string::traits_type;
  std::size_t write = open;
  std::size_t read = open;
  for (std::size_t at = open; at != std::string::npos; at = FindCopy(text, read, group)) {
    Traits::move(text.data() + write, text.data() + read, at - read);
    write += at - read;
    Traits::copy(text.data() + write, inner.data(), inner.size());
    write += inner.size();
    read = at + group.size();
  }
  Traits::move(text.data() + write, text.data() + read, text.size() - read);
  text.resize(write + text.size() - read);
}

// The character of a predefined entity whose name and ";" begin `name`, with the length of both; 0 for none.
char PredefinedEntity(std::string_view name, std::size_t& used) {
  static constexpr std::pair<std::string_view, char> kEntities[] = {
      {"lt;", '<'}, {"gt;", '>'}, {"amp;", '&'}, {"apos;", '\''}, {"quot;", '"'}};
  if (name.empty()) return 0;
  for (const auto& [entity, decoded] : kEntities) {
    if (name[0] == entity[0] && name.starts_with(entity)) {
      used = entity.size();
      return decoded;
    }
  }
  return 0;
}

bool DecodeUsualMailService(std::string& text, std::string_view raw, int codePage) {
  constexpr std::string_view kAmp = "amp;";
  text.reserve(raw.size());
  std::size_t run = 0;
  for (std::size_t amp = raw.find('&'); amp != std::string_view::npos; amp = raw.find('&', run)) {
    text.append(raw.substr(run, amp - run));
    std::string_view rest = raw.substr(amp + 1);
    // Escaped twice: "&amp;" and the name of the reference that the second decoding reads.
    const bool twice = rest.starts_with(kAmp);
    if (twice) rest.remove_prefix(kAmp.size());
    std::size_t used = 0;
    if (const char decoded = PredefinedEntity(rest, used); decoded != 0 && (twice || decoded != '&')) {
      text += decoded;
    } else if (twice && rest.starts_with('#')) {
      // A decimal character reference escaped once more, up to its ";".
      std::uint32_t number = 0;
      for (used = 1; used < rest.size() && rest[used] >= '0' && rest[used] <= '9'; ++used) {
        number = std::min<std::uint32_t>(number * 10 + static_cast<std::uint32_t>(rest[used] - '0'), 0x110000);
      }
      if (used == 1 || used == rest.size() || rest[used] != ';') return false;
      ++used;
      const auto encoded = EncodeCodePoint(number, codePage);
      text.append(encoded ? std::string_view(*encoded) : std::string_view("?"));
    } else {
      return false;
    }
    run = amp + 1 + (twice ? kAmp.size() : 0) + used;
  }
  text.append(raw.substr(run));
  return true;
}

}  // namespace

std::int32_t MatchPackageSize(std::string_view sizeText, std::int32_t current) {
  return MatchCode(sizeText, current, psRegular, kLastPackageSize, SizeName);
}

std::int32_t MatchPackageType(std::string_view containerText, std::int32_t current) {
  return MatchCode(containerText, current, ptNone, kLastPackagingType, ContainerName);
}

// The service lists of the last answer stay while this one is read, package i's list filled in place; the
// lists end as if built afresh: one per package read, none left over from the last answer.
int ParseRateV4Response(RatesComponent& rates) {
  RecordList<ServiceList>& lists = rates.PackageServiceLists();
  std::int32_t done = 0;
  try {
    rates.RestrictionLists().Clear();
    if (rates.ResetToOneEntry(rates.List(RatesList::PostalZone)) != kReadOk ||
        rates.ResetToOneEntry(rates.List(RatesList::Restrictions)) != kReadOk) {
      lists.Clear();
      return rates.FailWith(kErrOutOfMemory, "Out of memory.");
    }
    const std::int32_t count = rates.MultipleRates() ? rates.PackageCount() : 1;
    if (lists.Count() > count) (void)lists.Resize(count);
    CleanedServiceNames& names = rates.CleanedNames();
    if (names.codePage != rates.CodePage()) {
      names.byPosition.clear();
      names.codePage = rates.CodePage();
    }
    for (; done < count; ++done) {
      if (const int rc = PackageReader(rates, done, names).Read(); rc != kReadOk) {
        (void)lists.Resize(done);
        return rc;
      }
    }
    if (lists.Resize(count) != kReadOk) return rates.FailWith(kErrOutOfMemory, "Out of memory.");
    rates.SetServicePackageIndex(0);
    return kReadOk;
  } catch (const std::bad_alloc&) {
    (void)lists.Resize(done);
    return rates.FailWith(kErrOutOfMemory, "Out of memory.");
  }
}

}  // namespace gantry
