#include "molvane/RatesAnswerRoot.h"

#include <new>
#include <string>

#include "molvane/RatesComponent.h"
#include "postal/AnswerReads.h"

namespace gantry {
namespace {

// The root's name as it may appear in an error text: printable ASCII only, and not too long.
std::string PrintableName(std::string_view name) {
  constexpr std::size_t kMaxShown = 64;
  std::string shown;
  for (char c : name.substr(0, kMaxShown)) {
    shown += (c >= 32 && c < 127) ? c : '?';
  }
  if (name.size() > kMaxShown) shown += "...";
  return shown;
}

}  // namespace

int CheckAnswerRoot(RatesComponent& rates, std::string_view expectedRoot) try {
  XmlReader& reader = rates.AnswerReader();
  std::string root;
  if (SelectPath(reader, "/") == 0) root = reader.ElementName();
  if (root == expectedRoot) return 0;
  std::string text = "Unexpected answer from the postal service: its root element is \"";
  text += PrintableName(root);
  text += "\" instead of \"";
  text.append(expectedRoot);
  text += "\".";
  return rates.FailWith(kErrUnexpectedAnswer, text);
} catch (const std::bad_alloc&) {
  return rates.FailWith(kErrOutOfMemory, "Out of memory.");
}

}  // namespace gantry
