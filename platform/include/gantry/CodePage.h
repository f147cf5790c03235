#pragma once
// Conversions between the interface's wide text (UTF-16) and a component's byte text in its code page.
// 65001 is UTF-8, 1252 is Windows-1252, 0 (the system ANSI code page) is UTF-8 on Linux. Other code pages are
// handed to iconv as "CP<n>"; one iconv does not know is treated as UTF-8. A conversion never fails on a bad
// byte or unpaired surrogate: it substitutes.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace gantry {

inline constexpr int kCodePageAnsi = 0;
inline constexpr int kCodePageUtf8 = 65001;
inline constexpr int kCodePage1252 = 1252;

// Wide text to bytes in `codePage`. Characters the code page cannot hold become '?'.
[[nodiscard]] std::string WideToCodePage(std::u16string_view text, int codePage);
// Bytes in `codePage` to wide text. Invalid bytes become U+FFFD.
[[nodiscard]] std::u16string CodePageToWide(std::string_view bytes, int codePage);

// One Unicode code point to its bytes in `codePage`; std::nullopt when the code page cannot hold it.
[[nodiscard]] std::optional<std::string> EncodeCodePoint(char32_t cp, int codePage);
// Decodes the character starting at bytes[pos]; sets `length` to the bytes it used (at least 1).
// An invalid sequence gives U+FFFD with length 1.
[[nodiscard]] char32_t DecodeCodePoint(std::string_view bytes, std::size_t pos, int codePage, std::size_t& length);

// UTF-8 <-> UTF-16 helpers for the platform's own use.
[[nodiscard]] std::string Utf16ToUtf8(std::u16string_view text);
[[nodiscard]] std::u16string Utf8ToUtf16(std::string_view text);

}  // namespace gantry
