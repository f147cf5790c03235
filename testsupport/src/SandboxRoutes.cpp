#include "testsupport/SandboxRoutes.h"

namespace gantry::testsupport {

void AnswerSandboxRoutes(FakeWebTools& fake) {
  fake.AnswerFixture("RateV4", "ratev4-retail-all.xml");
  fake.AnswerFixture("RateV4", "ratev4-online-2day-fees.xml", "ONLINE");
  fake.AnswerFixture("IntlRateV2", "intlratev2-canada.xml");
  fake.AnswerFixture("PriorityMail", "prioritymail-days.xml");
  fake.AnswerFixture("ExpressMailCommitment", "expresscommitment.xml");
  fake.AnswerFixture("StandardB", "standardb.xml");
  // Any number's detail request gets the detail answer, whose events fill every column of a list; the summary
  // of the test number is the service's own canned answer.
  fake.AnswerFixture("TrackV2", "trackv2-summary-delivered.xml", "<TrackRequest");
  fake.AnswerFixture("TrackV2", "trackv2-detail-delivered.xml", "<TrackFieldRequest");
  fake.AnswerFixtureWhenAll("TrackV2", "trackv2-summary-testmode.xml", {"<TrackRequest", kServiceTestNumber});
}

}  // namespace gantry::testsupport
