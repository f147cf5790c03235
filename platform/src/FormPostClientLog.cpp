// The debug log of requests and answers, written while the LogDebugFile setting names a file. The file is
// created readable by its owner alone, and passwords never reach it (DebugLogMask.h).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "FormPostClientTransfer.h"
#include "gantry/DebugLogMask.h"
#include "gantry/FormPostClient.h"

namespace gantry {

namespace {

void WriteAll(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t written = ::write(fd, text.data(), text.size());
    if (written <= 0) return;
    text.remove_prefix(static_cast<std::size_t>(written));
  }
}

// The log file, or -1. A request never waits on its log: the file is opened without blocking (a FIFO without
// a reader fails at once) and without following a link, and only a regular file of this user's that no one
// else can read or write is used.
int OpenLog(const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
  if (fd < 0) return -1;
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid() ||
      (info.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

void FormPostClient::WriteDebugLog(const Transfer& transfer, int code, std::string_view answer) const {
  if (LogDebugFile().empty()) return;
  try {
    // Anything but a regular file is left alone before it is opened: opening a device may do things of its own.
    struct stat info {};
    if (::lstat(LogDebugFile().c_str(), &info) == 0 && !S_ISREG(info.st_mode)) return;
    DebugLogRecord record;
    record.url = transfer.url;
    record.urlUser = transfer.user;
    record.urlPassword = transfer.password;
    record.settings = &transfer.settings;
    record.fields = &transfer.fields;
    record.code = code;
    record.errorText = LastErrorText();
    record.statusLine = transfer.statusLine;
    record.answer = answer;
    record.codePage = CodePage();
    const std::string entry = FormatDebugLogEntry(record);
    const int fd = OpenLog(LogDebugFile());
    if (fd < 0) return;
    WriteAll(fd, entry);
    ::close(fd);
  } catch (...) {
    // Logging never changes a request's outcome.
  }
}

}  // namespace gantry
