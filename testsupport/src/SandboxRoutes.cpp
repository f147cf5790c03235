#include "testsupport/SandboxRoutes.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <stdexcept>
#include <string>
#include <string_view>

namespace gantry::testsupport {
namespace {

// A shipping-times pass asks for one mail class; the service then answers with that class's services only,
// named as the full answer names them, so the days reach the right rows.
std::string ClassAnswer(const char* classId, const std::string& service, const char* rate) {
  return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<RateV4Response><Package ID=\"0\">"
                     "<ZipOrigination>90210</ZipOrigination><ZipDestination>10017</ZipDestination>"
                     "<Pounds>2</Pounds><Ounces>0</Ounces><Zone>8</Zone><Postage CLASSID=\"") +
         classId + "\"><MailService>" + service + "</MailService><Rate>" + rate +
         "</Rate></Postage></Package></RateV4Response>";
}

void AnswerClassPasses(FakeWebTools& fake) {
  const std::string tm = "&amp;lt;sup&amp;gt;&amp;#8482;&amp;lt;/sup&amp;gt;";
  const std::string rg = "&amp;lt;sup&amp;gt;&amp;#174;&amp;lt;/sup&amp;gt;";
  fake.Answer("RateV4", ClassAnswer("3", "Priority Mail Express 1-Day" + tm, "36.60"), "<Service>EXPRESS</Service>");
  fake.Answer("RateV4", ClassAnswer("1", "Priority Mail 2-Day" + tm, "7.15"), "<Service>PRIORITY</Service>");
  fake.Answer("RateV4", ClassAnswer("4", "Standard Post" + rg, "6.73"), "<Service>PARCEL</Service>");
  fake.Answer("RateV4", ClassAnswer("4", "Standard Post" + rg, "6.73"), "<Service>STANDARD POST</Service>");
  fake.Answer("RateV4", ClassAnswer("6", "Media Mail Parcel", "2.69"), "<Service>MEDIA</Service>");
  fake.Answer("RateV4", ClassAnswer("7", "Library Mail Parcel", "2.56"), "<Service>LIBRARY</Service>");
}

// The text between `open` and the next `close` in `xml`, as written there (escaped); empty when absent.
std::string Between(const std::string& xml, std::string_view open, std::string_view close) {
  const auto start = xml.find(open);
  if (start == std::string::npos) return {};
  const auto from = start + open.size();
  const auto end = xml.find(close, from);
  return end == std::string::npos ? std::string() : xml.substr(from, end - from);
}

// True when `text` starts with a character or entity reference ("&#244;", "&#xF4;", "&amp;").
bool StartsWithReference(std::string_view text) {
  const auto end = text.find(';');
  if (text.empty() || text[0] != '&' || end == std::string_view::npos) return false;
  std::string_view name = text.substr(1, end - 1);
  bool (*allowed)(unsigned char) = [](unsigned char c) { return std::isalnum(c) != 0; };
  if (name.starts_with("#x") || name.starts_with("#X")) {
    name.remove_prefix(2);
    allowed = [](unsigned char c) { return std::isxdigit(c) != 0; };
  } else if (name.starts_with('#')) {
    name.remove_prefix(1);
    allowed = [](unsigned char c) { return std::isdigit(c) != 0; };
  }
  return !name.empty() &&
         std::all_of(name.begin(), name.end(), [allowed](char c) { return allowed(static_cast<unsigned char>(c)); });
}

// A text taken from a request, as escaped there, for an answer: its references stay, and any markup character
// left bare is escaped, so the answer is well-formed whatever was sent.
std::string Escaped(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    switch (text[i]) {
      case '&': out += StartsWithReference(text.substr(i)) ? "&" : "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += text[i];
    }
  }
  return out;
}

// Letters in capitals, as the service writes country names; references stay as they are.
std::string InCapitals(std::string_view escaped) {
  std::string out;
  for (std::size_t i = 0; i < escaped.size(); ++i) {
    if (StartsWithReference(escaped.substr(i))) {
      const auto end = escaped.find(';', i);
      out += escaped.substr(i, end + 1 - i);
      i = end;
    } else {
      out += static_cast<char>(std::toupper(static_cast<unsigned char>(escaped[i])));
    }
  }
  return out;
}

// The sandbox has country notes for Canada only. Another destination gets Canada's services and prices for that
// destination and no notes, so nothing in its answer speaks of another country.
std::string IntlAnswerFor(const std::string& canada, const std::string& country) {
  const std::string name = InCapitals(country);
  if (name == "CANADA") return canada;
  std::string answer = canada;
  static constexpr std::array kNotes = {"Prohibitions", "Restrictions", "Observations", "CustomsForms",
                                        "ExpressMail",  "AreasServed",  "AdditionalRestrictions"};
  for (const char* note : kNotes) {
    const std::string close = std::string("</") + note + ">";
    const auto start = answer.find(std::string("<") + note + ">");
    const auto end = answer.find(close);
    if (start == std::string::npos || end == std::string::npos || start == 0) continue;
    const auto from = answer.find_last_not_of(" \t\r\n", start - 1) + 1;  // with the blanks before it
    answer.erase(from, end + close.size() - from);
  }
  const std::string canadian = "<Country>CANADA</Country>";
  const std::string named = "<Country>" + Escaped(name) + "</Country>";
  for (auto at = answer.find(canadian); at != std::string::npos; at = answer.find(canadian, at + named.size())) {
    answer.replace(at, canadian.size(), named);
  }
  return answer;
}

// What the service answers, in both forms, for a number it has no record of.
std::string TrackNotFound(const std::string& number) {
  return "<?xml version=\"1.0\"?>\n<TrackResponse><TrackInfo ID=\"" + Escaped(number) +
         "\"><Error><Number>-2147219302</Number><Description>The Postal Service could not locate the tracking "
         "information for your request. Please verify your tracking number and try again later.</Description>"
         "<HelpFile/><HelpContext/></Error></TrackInfo></TrackResponse>";
}

// A fixture the sandbox cannot do without.
std::string Required(const FakeWebTools& fake, std::string_view name) {
  std::string body = fake.Fixture(name);
  if (body.empty()) throw std::runtime_error("sandbox: missing fixture " + std::string(name));
  return body;
}

}  // namespace

void AnswerSandboxRoutes(FakeWebTools& fake) {
  fake.AnswerFixture("RateV4", "ratev4-retail-all.xml");
  fake.AnswerFixture("RateV4", "ratev4-online-2day-fees.xml", "ONLINE");
  AnswerClassPasses(fake);
  fake.AnswerBy("IntlRateV2", [canada = Required(fake, "intlratev2-canada.xml")](const std::string& xml) {
    return IntlAnswerFor(canada, Between(xml, "<Country>", "</Country>"));
  });
  fake.AnswerFixture("PriorityMail", "prioritymail-days.xml");
  fake.AnswerFixture("ExpressMailCommitment", "expresscommitment.xml");
  fake.AnswerFixture("StandardB", "standardb.xml");
  // The sandbox knows one package, the service's test number: its summary is the service's canned answer and its
  // detail tells the same delivery event by event. Any other number gets the service's answer for a number it has
  // no record of.
  fake.AnswerBy("TrackV2", [summary = Required(fake, "trackv2-summary-testmode.xml"),
                            detail = Required(fake, "trackv2-detail-testmode.xml")](const std::string& xml) {
    const std::string number = Between(xml, "<TrackID ID=\"", "\"");
    if (number != kServiceTestNumber) return TrackNotFound(number);
    return xml.find("<TrackFieldRequest") != std::string::npos ? detail : summary;
  });
}

}  // namespace gantry::testsupport
