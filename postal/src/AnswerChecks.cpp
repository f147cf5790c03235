/*
 * Builds the failure texts for answers the postal layer refuses and hands them to the PostalBase's
 * FailWith, returning the code it gives. Each function catches std::bad_alloc thrown while
 * building its text and fails with kErrOutOfMemory instead. CheckAnswerRoot and
 * CheckAnswerEntryCount return 0 without touching any error state when the answer passes.
 * CheckAnswerRoot selects "/" on the answer reader, so it moves the reader to the root.
 */
#include "postal/AnswerChecks.h"

#include <new>
#include <string>

#include "postal/AnswerReads.h"
#include "postal/PostalBase.h"

namespace gantry {
namespace {

// The root's name as it may appear in an error text: printable ASCII only, and not too long.
std::string PrintableName(std::string_view name) {
  // At most 64 bytes are shown, with "..." added when the name is longer: a 70-byte name shows as
  // its first 64 bytes and then "...". Any byte outside 32..126 becomes '?', so each byte of a
  // multi-byte character becomes its own '?'.
  constexpr std::size_t kMaxShown = 64;
  std::string shown;
  for (char c : name.substr(0, kMaxShown)) {
    shown += (c >= 32 && c < 127) ? c : '?';
  }
  if (name.size() > kMaxShown) shown += "...";
  return shown;
}

}  // namespace

int FailAnswerElementCount(PostalBase& postal) try {
  return postal.FailWith(kErrTooManyEntries, "Too many elements in the answer: more than the " +
                                                 std::to_string(kMaxAnswerElements) + " an answer may hold.");
} catch (const std::bad_alloc&) {
  return postal.FailWith(kErrOutOfMemory, "Out of memory.");
}

int FailAnswerTooLarge(PostalBase& postal) try {
  // The division is on integers, so a budget that is not a whole number of MiB is rounded down in
  // the text.
  return postal.FailWith(kErrTooManyEntries, "The answer is too large: reading it takes more than the " +
                                                 std::to_string(kXmlParseBudgetBytes / (1024 * 1024)) +
                                                 " MiB of memory an answer may take.");
} catch (const std::bad_alloc&) {
  return postal.FailWith(kErrOutOfMemory, "Out of memory.");
}

int CheckAnswerRoot(PostalBase& postal, std::string_view expectedRoot) try {
  XmlReader& reader = postal.AnswerReader();
  std::string root;
  // When "/" cannot be selected, root stays empty and is compared as an empty name.
  if (SelectPath(reader, "/") == 0) root = reader.ElementName();
  if (root == expectedRoot) return 0;
  std::string text = "Unexpected answer from the postal service: its root element is \"";
  text += PrintableName(root);
  text += "\" instead of \"";
  text.append(expectedRoot);
  text += "\".";
  return postal.FailWith(kErrUnexpectedAnswer, text);
} catch (const std::bad_alloc&) {
  return postal.FailWith(kErrOutOfMemory, "Out of memory.");
}

int CheckAnswerEntryCount(PostalBase& postal, std::int64_t count, std::string_view what) try {
  // Counts up to and including kMaxAnswerEntries pass. `what` names the entries in the text, as in
  // "Too many items in the answer: ...".
  if (count <= kMaxAnswerEntries) return 0;
  std::string text = "Too many ";
  text.append(what);
  text += " in the answer: ";
  text += std::to_string(count);
  text += ", more than the ";
  text += std::to_string(kMaxAnswerEntries);
  text += " a list can hold.";
  return postal.FailWith(kErrTooManyEntries, text);
} catch (const std::bad_alloc&) {
  return postal.FailWith(kErrOutOfMemory, "Out of memory.");
}

}  // namespace gantry
