#pragma once
// What the answer-reader targets share: the input split into a selector byte and the answer body, the code page
// the selector picks, and traps for broken invariants. Each target hands the body to the component exactly as a
// request does after its transfer (PostalBase::TakeAnswer, then the request's own root, size and reading steps).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace gantry::fuzzing {

struct AnswerInput {
  std::uint8_t selector = 0;
  std::string body;
};

// The first byte selects (code page and the target's own choices); the rest is the answer body.
inline AnswerInput SplitInput(const std::uint8_t* data, std::size_t size) {
  AnswerInput input;
  if (size == 0) return input;
  input.selector = data[0];
  input.body.assign(reinterpret_cast<const char*>(data) + 1, size - 1);
  return input;
}

// Bits 0 and 1 of the selector: the component's code page.
inline int CodePageOf(std::uint8_t selector) {
  constexpr int kCodePages[] = {65001, 1252, 0, 1251};
  return kCodePages[selector & 3];
}

inline void Require(bool condition) {
  if (!condition) __builtin_trap();
}

// Reads every byte of a text, so a text over freed or foreign memory shows up under the sanitizers.
inline void Touch(std::string_view text) {
  unsigned sum = 0;
  for (char c : text) sum += static_cast<unsigned char>(c);
  static volatile unsigned sink;
  sink = sum;
}

// Codes that end a request before anything of the answer is stored: the reader's parse failures, the unexpected
// root and the too-many refusal. The results of the previous answer must be exactly as they were.
inline bool LeavesResultsUntouched(int code) {
  return (code >= 201 && code <= 205) || code == 529 || code == 530;
}

}  // namespace gantry::fuzzing
