#pragma once
// Answers that hide their elements from any reading of the markup other than a parser's own: "<!--" stands outside
// every comment, well-formed or not, before far more tiny elements than an answer may hold, and a comment at the end
// closes what a reading that took the "<!--" for the start of a comment would skip.
#include <cstddef>
#include <string>
#include <string_view>

namespace gantry::testsupport {

enum class HidingForm { ProcessingInstruction, EntityValue, AttributeValue };

inline const char* NameOf(HidingForm form) {
  switch (form) {
    case HidingForm::ProcessingInstruction: return "ProcessingInstruction";
    case HidingForm::EntityValue: return "EntityValue";
    case HidingForm::AttributeValue: return "AttributeValue";
  }
  return "?";
}

// <root><child ID="id">, `count` elements "<a/>", "<!---->", </child></root>, with "<!--" put in by `form`.
inline std::string HidingAnswer(HidingForm form, std::string_view root, std::string_view child, std::string_view id,
                                std::size_t count) {
  std::string prolog;
  if (form == HidingForm::ProcessingInstruction) prolog = "<?x ><!--?>";
  if (form == HidingForm::EntityValue) prolog = "<!DOCTYPE " + std::string(root) + " [<!ENTITY e \"><!--\">]>";
  std::string elements = "<a/>";
  while (elements.size() < count * 4) elements += elements;
  elements.resize(count * 4);
  const std::string idValue = form == HidingForm::AttributeValue ? "<!--" : std::string(id);
  return prolog + "<" + std::string(root) + "><" + std::string(child) + " ID=\"" + idValue + "\">" + elements +
         "<!----></" + std::string(child) + "></" + std::string(root) + ">";
}

}  // namespace gantry::testsupport
