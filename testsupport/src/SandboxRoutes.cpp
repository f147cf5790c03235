#include "testsupport/SandboxRoutes.h"

#include <string>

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

}  // namespace

void AnswerSandboxRoutes(FakeWebTools& fake) {
  fake.AnswerFixture("RateV4", "ratev4-retail-all.xml");
  fake.AnswerFixture("RateV4", "ratev4-online-2day-fees.xml", "ONLINE");
  AnswerClassPasses(fake);
  fake.AnswerFixture("IntlRateV2", "intlratev2-canada.xml");
  fake.AnswerFixture("PriorityMail", "prioritymail-days.xml");
  fake.AnswerFixture("ExpressMailCommitment", "expresscommitment.xml");
  fake.AnswerFixture("StandardB", "standardb.xml");
  // Any number's detail request gets the detail answer, whose events fill every column of a list; the summary
  // of the test number is the service's own canned answer, and its detail tells the same delivery event by event.
  fake.AnswerFixture("TrackV2", "trackv2-summary-delivered.xml", "<TrackRequest");
  fake.AnswerFixture("TrackV2", "trackv2-detail-delivered.xml", "<TrackFieldRequest");
  fake.AnswerFixtureWhenAll("TrackV2", "trackv2-summary-testmode.xml", {"<TrackRequest", kServiceTestNumber});
  fake.AnswerFixtureWhenAll("TrackV2", "trackv2-detail-testmode.xml", {"<TrackFieldRequest", kServiceTestNumber});
}

}  // namespace gantry::testsupport
