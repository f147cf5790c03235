/*
 * Maps socket-layer error numbers to fixed English descriptions. The table is a compile-time array
 * of number and text pairs in ascending order of number. SocketErrorDescription binary-searches
 * it, so a new entry must go in at its sorted place, and the array's declared size must match the
 * entry count. The returned views point into string literals and stay valid for the whole run.
 */
#include "gantry/SocketErrors.h"

#include <algorithm>
#include <array>
#include <utility>

namespace gantry {

namespace {

// The socket-layer numbering of socket and name-resolution failures, with their usual descriptions.
constexpr std::array<std::pair<int, std::string_view>, 51> kDescriptions{{
    {10004, "Interrupted function call"},
    {10009, "Bad file descriptor"},
    {10013, "Permission denied"},
    {10014, "Bad address"},
    {10022, "Invalid argument"},
    {10024, "Too many open files"},
    {10035, "Resource temporarily unavailable"},
    {10036, "Operation now in progress"},
    {10037, "Operation already in progress"},
    {10038, "Socket operation on nonsocket"},
    {10039, "Destination address required"},
    {10040, "Message too long"},
    {10041, "Protocol wrong type for socket"},
    {10042, "Bad protocol option"},
    {10043, "Protocol not supported"},
    {10044, "Socket type not supported"},
    {10045, "Operation not supported"},
    {10046, "Protocol family not supported"},
    {10047, "Address family not supported by protocol family"},
    {10048, "Address already in use"},
    {10049, "Cannot assign requested address"},
    {10050, "Network is down"},
    {10051, "Network is unreachable"},
    {10052, "Network dropped connection on reset"},
    {10053, "Software caused connection abort"},
    {10054, "Connection reset by peer"},
    {10055, "No buffer space available"},
    {10056, "Socket is already connected"},
    {10057, "Socket is not connected"},
    {10058, "Cannot send after socket shutdown"},
    {10059, "Too many references"},
    {10060, "Connection timed out"},
    {10061, "Connection refused"},
    {10062, "Cannot translate name"},
    {10063, "Name too long"},
    {10064, "Host is down"},
    {10065, "No route to host"},
    {10066, "Directory not empty"},
    {10067, "Too many processes"},
    {10068, "User quota exceeded"},
    {10069, "Disk quota exceeded"},
    {10070, "Stale file handle reference"},
    {10071, "Item is remote"},
    {10091, "Network subsystem is unavailable"},
    {10092, "Winsock version out of range"},
    {10093, "Successful startup not yet performed"},
    {10101, "Graceful shutdown in progress"},
    {11001, "Host not found"},
    {11002, "Nonauthoritative host not found"},
    {11003, "This is a nonrecoverable error"},
    {11004, "Valid name, no data record of requested type"},
}};

}  // namespace

// Returns an empty view for a number not in the table, which lets callers test empty() and fall
// back to their own text.
std::string_view SocketErrorDescription(int code) {
  // Finds the first entry whose number is not below code. For 10010 that is 10013, which the check
  // below rejects.
  const auto* found = std::lower_bound(kDescriptions.begin(), kDescriptions.end(), code,
                                       [](const auto& entry, int value) { return entry.first < value; });
  // end() is reached for any code above 11004. A mismatch covers gaps in the numbering, such as
  // 10072 to 10090.
  if (found == kDescriptions.end() || found->first != code) {
    return {};
  }
  return found->second;
}

}  // namespace gantry
