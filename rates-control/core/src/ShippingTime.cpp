// The delivery-time requests: how many days a mail class takes between the sender's and the recipient's ZIP
// code. Priority Mail asks "PriorityMail", Express Mail "ExpressMailCommitment", every other class "StandardB".
#include <new>
#include <string>
#include <string_view>

#include "molvane/RatesCodes.h"
#include "molvane/RatesComponent.h"
#include "postal/AnswerChecks.h"
#include "postal/AnswerReads.h"
#include "postal/RequestWriter.h"

namespace gantry {
namespace {

struct ShippingTimeRequest {
  std::string_view root;
  std::string_view api;
  std::string_view answerRoot;
  std::string_view originZip;
  std::string_view destinationZip;
  bool express;
};

constexpr ShippingTimeRequest kPriority{"PriorityMailRequest", "PriorityMail", "PriorityMailResponse", "OriginZip",
                                        "DestinationZip", false};
constexpr ShippingTimeRequest kExpress{"ExpressMailCommitmentRequest", "ExpressMailCommitment",
                                       "ExpressMailCommitmentResponse", "OriginZIP", "DestinationZIP", true};
constexpr ShippingTimeRequest kStandardB{"StandardBRequest", "StandardB", "StandardBResponse", "OriginZip",
                                         "DestinationZip", false};

const ShippingTimeRequest& RequestFor(std::int32_t requestedService) {
  if (requestedService == stUSPSPriority) return kPriority;
  if (requestedService == stUSPSExpress) return kExpress;
  return kStandardB;
}

// The root's start tag with both credentials as attributes (the password also when empty), then the ZIP codes
// that are set, the empty Date of the Express request and the end tag. 0 or 200.
int WriteShippingTimeDocument(const RatesComponent& rates, const ShippingTimeRequest& request,
                              RequestWriter& writer) {
  writer.SetEscapeFlag(1);
  std::string start = "<" + std::string(request.root) + " USERID=\"";
  if (EscapeXmlText(start, rates.Credentials().USPSUserId, rates.CodePage()) != 0) return kErrOutOfMemory;
  start += "\" PASSWORD=\"";
  if (EscapeXmlText(start, rates.Credentials().USPSPassword, rates.CodePage()) != 0) return kErrOutOfMemory;
  start += "\">";
  int rc = writer.Append(start);
  WipeText(start);
  if (rc == 0) rc = writer.WriteElementIfSet(request.originZip, rates.Sender().Zip);
  if (rc == 0) rc = writer.WriteElementIfSet(request.destinationZip, rates.Recipient().Zip);
  if (rc == 0 && request.express) rc = writer.Append("<Date></Date>");
  if (rc == 0) rc = writer.WriteEndElement(request.root);
  return rc;
}

}  // namespace

int RatesComponent::RequestShippingTime() {
  if (PostageProvider() == ppEndicia) return FailWith(kErrInvalidValue, "Endicia does not support this functionality.");
  if (PostageProvider() == ppStamps) return FailWith(kErrInvalidValue, "Stamps does not support this functionality.");
  const std::int32_t service = RequestedService();
  const ShippingTimeRequest& request = RequestFor(service);
  try {
    RequestWriter writer(CodePage());
    if (WriteShippingTimeDocument(*this, request, writer) != 0) return FailWith(kErrOutOfMemory, "Out of memory.");
    if (const int rc = PostWebToolsRequest(writer.Text(), request.api); rc != 0) return rc;
  } catch (const std::bad_alloc&) {
    return FailWith(kErrOutOfMemory, "Out of memory.");
  }
  return ReadShippingTimeAnswer(service);
}

int RatesComponent::ReadShippingTimeAnswer(std::int32_t requestedService) {
  const ShippingTimeRequest& request = RequestFor(requestedService);
  // Only the asked API's answer is read: any other page (a proxy's, another API's answer) would empty the days and
  // both ZIP codes, so it is refused before anything is written.
  if (const int rc = CheckAnswerRoot(*this, request.answerRoot); rc != 0) return rc;
  try {
    // The service echoes the ZIP codes; a missing one empties the record's code.
    XmlReader& reader = AnswerReader();
    const std::string origin = TextAtJoinedPath(reader, "", "/" + std::string(request.originZip));
    const std::string destination = TextAtJoinedPath(reader, "", "/" + std::string(request.destinationZip));
    if (Sender().SetZipCode(origin) != 0 || Recipient().SetZipCode(destination) != 0) {
      return FailWith(kErrOutOfMemory, "Out of memory.");
    }
    if (!request.express) {
      m_days = TextAtJoinedPath(reader, "", "/Days");
      return 0;
    }
    // The commitment sequence's third character is the number of days; a shorter sequence is kept whole.
    m_days = TextAtJoinedPath(reader, "", "/Commitment/CommitmentSequence");
    if (m_days.size() < 3) return FailCode(kErrListIndex);
    m_days = m_days.substr(2, 1);
    return 0;
  } catch (const std::bad_alloc&) {
    return FailWith(kErrOutOfMemory, "Out of memory.");
  }
}

}  // namespace gantry
