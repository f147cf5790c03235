// The debug log of requests and answers, written while the LogDebugFile setting names a file. The file is
// created readable by its owner alone, and passwords never reach it: PASSWORD attribute values, URL
// passwords and the proxy and firewall passwords are written as "***".
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "FormPostClientTransfer.h"
#include "gantry/FormPostClient.h"

namespace gantry {

namespace {

constexpr std::string_view kMask = "***";

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// PASSWORD="..." / PASSWORD='...' in any case, with blanks around the "=": the value becomes "***".
std::string MaskPasswords(std::string_view text) {
  static constexpr std::string_view kName = "password";
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    bool match = i + kName.size() <= text.size();
    for (std::size_t k = 0; match && k < kName.size(); ++k) {
      match = (text[i + k] | 0x20) == kName[k];
    }
    if (!match) {
      out += text[i++];
      continue;
    }
    std::size_t j = i + kName.size();
    while (j < text.size() && IsBlank(text[j])) ++j;
    if (j < text.size() && text[j] == '=') {
      ++j;
      while (j < text.size() && IsBlank(text[j])) ++j;
      if (j < text.size() && (text[j] == '"' || text[j] == '\'')) {
        const std::size_t close = text.find(text[j], j + 1);
        out.append(text.substr(i, j + 1 - i));
        out.append(kMask);
        if (close == std::string_view::npos) return out;
        out += text[close];
        i = close + 1;
        continue;
      }
    }
    out.append(text.substr(i, j - i));
    i = j;
  }
  return out;
}

void WriteAll(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t written = ::write(fd, text.data(), text.size());
    if (written <= 0) return;
    text.remove_prefix(static_cast<std::size_t>(written));
  }
}

}  // namespace

void FormPostClient::WriteDebugLog(const Transfer& transfer, int code, std::string_view answer) const {
  if (LogDebugFile().empty()) return;
  try {
    const int fd = ::open(LogDebugFile().c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return;
    struct stat info {};
    // A log that others may read gets nothing: it will hold the requests' contents.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || (info.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
      ::close(fd);
      return;
    }
    const ConnectionSettings& s = transfer.settings;
    std::string entry = "POST " + transfer.url + "\n";
    if (!transfer.user.empty()) entry += "URL user: " + transfer.user + ", password: " + std::string(kMask) + "\n";
    if (!s.proxyServer.empty()) {
      entry += "Proxy: " + s.proxyServer + ":" + std::to_string(s.proxyPort) + " user " + s.proxyUser +
               " password " + std::string(s.proxyPassword.empty() ? "" : kMask) + "\n";
    }
    if (s.firewallType != kFirewallNone) {
      entry += "Firewall: type " + std::to_string(s.firewallType) + " " + s.firewallHost + ":" +
               std::to_string(s.firewallPort) + " user " + s.firewallUser + " password " +
               std::string(s.firewallPassword.empty() ? "" : kMask) + "\n";
    }
    for (const auto& [name, value] : transfer.fields) entry += name + "=" + MaskPasswords(value) + "\n";
    entry += "Result: " + std::to_string(code) + (code == kOk ? "" : " " + LastErrorText()) + "\n";
    if (!transfer.statusLine.empty()) entry += transfer.statusLine + "\n";
    entry += MaskPasswords(answer);
    entry += "\n\n";
    WriteAll(fd, entry);
    ::close(fd);
  } catch (...) {
    // Logging never changes a request's outcome.
  }
}

}  // namespace gantry
