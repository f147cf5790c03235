// The postal layer's Config settings; names it does not know go on to the form-post client's settings and from
// there to the component base's.
#include "postal/AnswerReads.h"
#include "postal/PostalBase.h"

namespace gantry {

namespace {

enum class BoolForm { OneZero, TrueFalse, LowerTrueFalse };

std::string BoolText(std::int32_t value, BoolForm form) {
  switch (form) {
    case BoolForm::OneZero: return BoolOneZero(value != 0);
    case BoolForm::TrueFalse: return BoolTrueFalse(value != 0);
    case BoolForm::LowerTrueFalse: return BoolLowerTrueFalse(value != 0);
  }
  // Reached only for a form outside the three enumerators; it gives an empty text.
  return {};
}

}  // namespace

// The boolean settings and their read-back forms.
bool PostalBase::FlagSetting(const ConfigSetting& setting, std::string& result) {
  struct Flag {
    std::string_view name;
    std::int32_t PostalBase::*field;
    BoolForm form;
  };
  // Each entry ties a setting name to a PostalBase member through a pointer to member, so one loop
  // reads and writes them all.
  static constexpr Flag kFlags[] = {
      {"TESTMODE", &PostalBase::m_testMode, BoolForm::OneZero},
      {"Certify", &PostalBase::m_certify, BoolForm::OneZero},
      {"EscapeEndiciaXML", &PostalBase::m_escapeEndiciaXml, BoolForm::TrueFalse},
      {"UseStandardPost", &PostalBase::m_useStandardPost, BoolForm::TrueFalse},
      {"RectangularShaped", &PostalBase::m_rectangularShaped, BoolForm::TrueFalse},
      {"EndiciaInsuredMail", &PostalBase::m_endiciaInsuredMail, BoolForm::LowerTrueFalse},
  };
  for (const Flag& flag : kFlags) {
    if (!setting.Is(flag.name)) continue;
    // A read gives the stored value in the entry's form. A write stores 1 for any value ConfigBool
    // takes as true and 0 otherwise, so the value read back is always 0 or 1.
    if (setting.read) result = BoolText(this->*flag.field, flag.form);
    else this->*flag.field = ConfigBool(setting.value) ? 1 : 0;
    // The first matching entry ends the search; true tells PostalConfig that the name has been
    // handled.
    return true;
  }
  return false;
}

// The text settings that are stored and read back as they are.
bool PostalBase::TextSetting(const ConfigSetting& setting, std::string& result) {
  struct Text {
    std::string_view name;
    std::string PostalBase::*field;
  };
  static constexpr Text kTexts[] = {
      {"RequesterId", &PostalBase::m_requesterId},
      {"RequestId", &PostalBase::m_requestId},
      {"StampsNamespace", &PostalBase::m_stampsNamespace},
      {"StampsAuthenticator", &PostalBase::m_stampsAuthenticator},
      {"DeclaredValue", &PostalBase::m_declaredValue},
      {"IntegratorTxID", &PostalBase::m_integratorTxId},
  };
  for (const Text& text : kTexts) {
    if (!setting.Is(text.name)) continue;
    // Texts are copied unchanged both ways, without any check.
    if (setting.read) result = this->*text.field;
    else this->*text.field = setting.value;
    return true;
  }
  return false;
}

int PostalBase::PostalConfig(const ConfigSetting& setting, std::string& result) {
  // Flags and texts are tried first, so their names never reach the checks below.
  if (FlagSetting(setting, result) || TextSetting(setting, result)) return kOk;
  if (setting.Is("FullRequest") || setting.Is("RawRequest")) {
    // These names can only be read: a write is accepted with kOk and changes nothing.
    if (setting.read) result = FullRequest();
    return kOk;
  }
  if (setting.Is("FullResponse") || setting.Is("RawResponse")) {
    if (setting.read) result = m_lastAnswer;
    return kOk;
  }
  if (setting.Is("FullRequestFriendly")) {
    if (setting.read) {
      // The decoded text is kept in m_friendlyRequest as well as returned, and it is rebuilt from
      // FullRequest on every read.
      m_friendlyRequest = UrlDecode(FullRequest());
      result = m_friendlyRequest;
    }
    return kOk;
  }
  if (setting.Is("XPath")) {
    // A set reads: the element's text when the path exists, else nothing and the reader stays put.
    if (!setting.read && PathExists(m_reader, setting.value) && SelectPath(m_reader, setting.value) == kOk) {
      result = m_reader.ElementText();
    }
    // A read of XPath returns kOk and leaves result as it was; a successful write leaves the
    // reader at the selected path.
    return kOk;
  }
  if (setting.Is("ShipmentSpecialServices")) {
    if (setting.read) result = std::to_string(m_shipmentSpecialServices);
    else m_shipmentSpecialServices = ConfigInt64(setting.value);
    return kOk;
  }
  if (setting.Is("PostageProvider")) {
    if (setting.read) {
      result = std::to_string(m_postageProvider);
      return kOk;
    }
    // A write goes through SetPostageProvider, whose unsigned compare refuses negative values as
    // well as any value above ppStamps.
    return SetPostageProvider(ConfigInt(setting.value));
  }
  if (setting.Is("EndiciaInsuranceType")) {
    if (setting.read) result = std::to_string(m_endiciaInsuranceType);
    else m_endiciaInsuranceType = ConfigInt(setting.value);
    return kOk;
  }
  // Names not known here go on to FormPostClient::HandleConfig.
  return FormPostClient::HandleConfig(setting, result);
}

}  // namespace gantry
