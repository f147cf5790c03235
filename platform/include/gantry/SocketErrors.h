#pragma once
// Descriptions of the connection layer's socket and name-resolution codes 10004 to 11004 (the socket-layer
// numbering the controls report), for instance "Connection timed out" for 10060 and "Host not found" for 11001.
#include <string_view>

namespace gantry {

inline constexpr int kErrBusy = 143;          // "Busy performing current action."
inline constexpr int kErrHttpStatus = 151;    // a non-2xx HTTP status
inline constexpr int kErrTimeout = 301;       // "Timeout." / "Interrupted."

// The description of `code`, or an empty view when the connection layer has none for it.
[[nodiscard]] std::string_view SocketErrorDescription(int code);

}  // namespace gantry
