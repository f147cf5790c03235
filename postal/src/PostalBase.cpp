#include "postal/PostalBase.h"

#include <new>

#include "postal/AnswerChecks.h"
#include "postal/AnswerReads.h"
#include "postal/TextToNumber.h"

namespace gantry {

namespace {

constexpr std::string_view kInvalidProvider = "Invalid postage provider.";
constexpr std::int32_t kPackageTooLargeNumber = static_cast<std::int32_t>(0x800407daU);
constexpr std::size_t kPathBufferChars = 499;  // the indexed path buffer holds 500 bytes with its terminator

}  // namespace

PostalBase::PostalBase() = default;
PostalBase::~PostalBase() = default;

void PostalBase::ResetAnswer() {
  m_reader.Reset();
  m_reader.SetBuildDom(true);
}

int PostalBase::PostWebToolsRequest(std::string_view xml, std::string_view api) {
  // A request from inside the wait of a running one touches nothing of it: not its fields, answer or reader.
  if (Busy()) return FailWith(kErrBusy, "Busy performing current action.");
  try {
    ClearFormFields();
    AddFormField("API", api);
    AddFormField("XML", xml);
    SetTransferLimit(0);
    m_lastAnswer.clear();
    ResetAnswer();
    std::string body;
    if (const int code = PostForm(m_credentials.USPSServer, body); code != kOk) return code;
    return TakeAnswer(std::move(body));
  } catch (const std::bad_alloc&) {
    return FailWith(kErrOutOfMemory, "Out of memory.");
  }
}

int PostalBase::TakeAnswer(std::string body) {
  m_lastAnswer = std::move(body);
  m_reader.SetCodePage(CodePage());
  if (const int code = m_reader.Parse(m_lastAnswer); code != kOk) {
    // The reader refuses more elements than an answer may hold, and a parse taking more memory than they would,
    // whatever markup they come in: the answer is refused as too many elements or as too large.
    if (code == kXmlErrTooManyElements) return FailAnswerElementCount(*this);
    if (code == kXmlErrTooMuchMemory) return FailAnswerTooLarge(*this);
    return FailWith(code, m_reader.ErrorText());
  }
  if (const int code = CheckErrorElement("/Error"); code != kOk) return code;
  return HandleAnswer();
}

int PostalBase::CheckErrorElement(std::string_view path) {
  if (!PathExists(m_reader, path)) return kOk;
  const std::string base(path);
  // A missing Number or Description leaves the reader where it stands; its text is then used as it is.
  (void)SelectPath(m_reader, base + "/Number");
  const std::string number = m_reader.ElementText();
  std::string text = "[" + number + "] ";
  if (TextToInt(number) == kPackageTooLargeNumber) {
    text += kPackageTooLargeText;
  } else {
    (void)SelectPath(m_reader, base + "/Description");
    text += m_reader.ElementText();
  }
  return FailWith(kErrServiceError, text);
}

int PostalBase::CheckPackageError(std::string_view format, int package) {
  std::string path = FormatIndexedPath(format, std::int64_t{package} + 1);
  if (path.size() > kPathBufferChars) path.resize(kPathBufferChars);
  return CheckErrorElement(path);
}

int PostalBase::SetPostageProvider(std::int32_t value) {
  if (static_cast<std::uint32_t>(value) > static_cast<std::uint32_t>(ppStamps)) {
    return FailWith(kErrInvalidValue, kInvalidProvider);
  }
  m_postageProvider = value;
  return kOk;
}

int PostalBase::PostalReset() {
  m_testMode = 0;
  m_escapeEndiciaXml = 0;
  m_useStandardPost = 0;
  m_rectangularShaped = 1;
  m_credentials.USPSAccountNumber.clear();
  m_credentials.USPSPassword.clear();
  m_credentials.USPSServer.clear();
  m_credentials.USPSUserId.clear();
  m_stampsAuthenticator.clear();
  m_lastAnswer.clear();
  ResetAnswer();
  m_credentials.USPSServer = "https://" + std::string(DefaultWebToolsHost) + "/ShippingAPI.dll";
  m_stampsNamespace = kDefaultStampsNamespace;
  m_stampsServerPath = kDefaultStampsServerPath;
  m_declaredValue.clear();
  m_integratorTxId.clear();
  m_requesterId = kDefaultRequesterId;
  m_shipmentSpecialServices = 0;
  m_certify = 0;
  m_endiciaInsuranceType = 0;
  m_endiciaInsuredMail = 1;
  SetTimeout(60);
  return FormPostClient::Reset();
}

int PostalBase::ResetComponent() { return PostalReset(); }

int PostalBase::HandleAnswer() { return kOk; }

int PostalBase::HandleConfig(const ConfigSetting& setting, std::string& result) {
  return PostalConfig(setting, result);
}

// "+" is a blank and "%XX" below 128 its character. A "%" without two hex digits after it, or with a value
// of 128 or more, is dropped with the character after it, and the next two characters are tried once more as a
// hex pair without "%" (their character when below 128, else the first of them is dropped). Nothing is read
// past the end.
std::string PostalBase::UrlDecode(std::string_view body) {
  auto hex = [](char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  auto pairAt = [&](std::size_t i) {  // the value of the hex pair at i, or -1
    if (i + 1 >= body.size() || hex(body[i]) < 0 || hex(body[i + 1]) < 0) return -1;
    return hex(body[i]) * 16 + hex(body[i + 1]);
  };
  std::string out;
  out.reserve(body.size());
  std::size_t i = 0;
  while (i < body.size()) {
    const char c = body[i];
    if (c == '+') {
      out += ' ';
      ++i;
    } else if (c != '%') {
      out += c;
      ++i;
    } else if (const int value = pairAt(i + 1); value >= 0 && value < 128) {
      out += static_cast<char>(value);
      i += 3;
    } else {
      i = std::min(i + 2, body.size());
      if (const int retry = pairAt(i); retry >= 0 && retry < 128) {
        out += static_cast<char>(retry);
        i += 2;
      } else if (i < body.size()) {
        ++i;
      }
    }
  }
  return out;
}

}  // namespace gantry
