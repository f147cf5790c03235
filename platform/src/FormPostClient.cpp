/*
 * Posts URL-encoded form fields over https with libcurl, reusing one easy handle run through a
 * multi handle so that the wait can poll, time out and call a pump hook. PostForm builds the body
 * and a Transfer holding copied fields and settings. TakeUrlCredentials checks the URL and strips
 * its user information, RunTransfer attaches the handle, WaitForTransfer drives it, and
 * FinishTransfer turns curl's result and the HTTP status into a code. m_busy refuses a second post
 * while one runs; the URL password is wiped on Reset, and every stored password is wiped on
 * destruction.
 */
#include "gantry/FormPostClient.h"

#include <curl/curl.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <new>

#include "FormPostClientTransfer.h"

namespace gantry {

// Implemented in FormPostClientCurl.cpp.
[[nodiscard]] int ApplyTransferOptions(CURL* easy, FormPostClient::Transfer& transfer, std::string& error);
struct CurlFailure {
  int code;
  std::string text;
};
[[nodiscard]] CurlFailure MapCurlFailure(CURLcode result, long osErrno, const char* errorBuffer);

namespace {

constexpr std::string_view kBusyText = "Busy performing current action.";
// This is the longest single poll in WaitForTransfer, so the pump hook runs about every 20 ms
// while curl is idle.
constexpr auto kPollInterval = std::chrono::milliseconds(20);

std::mutex g_hookMutex;
PumpHook g_processHook;  // guarded by g_hookMutex

struct EasyDeleter {
  void operator()(CURL* easy) const noexcept { curl_easy_cleanup(easy); }
};
struct MultiDeleter {
  void operator()(CURLM* multi) const noexcept { curl_multi_cleanup(multi); }
};
struct UrlDeleter {
  void operator()(CURLU* url) const noexcept { curl_url_cleanup(url); }
};
using UrlPtr = std::unique_ptr<CURLU, UrlDeleter>;

// curl_global_init runs once per process, when the first client is built and before that client
// makes any handle.
void GlobalInitOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// One part of a parsed URL, or empty.
std::string UrlPart(CURLU* url, CURLUPart part, unsigned flags = 0) {
  char* value = nullptr;
  if (curl_url_get(url, part, &value, flags) != CURLUE_OK || value == nullptr) return {};
  std::string text(value);
  curl_free(value);
  return text;
}

std::string Lowered(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

struct FormPostClient::CurlHandles {
  std::unique_ptr<CURLM, MultiDeleter> multi;
  std::unique_ptr<CURL, EasyDeleter> easy;
};

void SetProcessPumpHook(PumpHook hook) {
  std::lock_guard lock(g_hookMutex);
  g_processHook = std::move(hook);
}

FormPostClient::FormPostClient() : m_curl(std::make_unique<CurlHandles>()) { GlobalInitOnce(); }

FormPostClient::~FormPostClient() {
  WipeSecret(m_urlPassword);
  WipeSecret(m_settings.proxyPassword);
  WipeSecret(m_settings.firewallPassword);
  WipeSecret(m_settings.sslCertStorePassword);
  if (m_curl->easy && m_curl->multi) curl_multi_remove_handle(m_curl->multi.get(), m_curl->easy.get());
  m_curl->easy.reset();
  m_curl->multi.reset();
}

void FormPostClient::ClearFormFields() { m_fields.clear(); }

void FormPostClient::AddFormField(std::string_view name, std::string_view value) {
  m_fields.emplace_back(std::string(name), std::string(value));
}

// Keeps letters, digits and - . _ *, turns a space into + and escapes every other byte as %XX in
// upper-case hex; e.g. "a b&c" becomes "a+b%26c".
std::string FormPostClient::FormEncode(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size() * 3);
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (std::isalnum(c) != 0 || c == '-' || c == '.' || c == '_' || c == '*') {
      out += ch;
    } else if (c == ' ') {
      out += '+';
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0x0F];
    }
  }
  return out;
}

// Clears the fields, the last request and answer details, and the URL credentials; m_settings and
// the client's pump hook stay as they are.
int FormPostClient::Reset() {
  m_fields.clear();
  m_fullRequest.clear();
  m_statusLine.clear();
  m_answerHeaders.clear();
  m_serverCert.clear();
  m_urlUser.clear();
  WipeSecret(m_urlPassword);
  m_urlHost.clear();
  ClearLastError();
  return kOk;
}

// The client's own hook wins over the process hook. The process hook is copied under the lock, so
// it is called without the lock held. With no hook at all, the wait simply continues.
PumpAction FormPostClient::Pump() {
  PumpHook hook = m_pumpHook;
  if (!hook) {
    std::lock_guard lock(g_hookMutex);
    hook = g_processHook;
  }
  if (!hook) return PumpAction::GoOn;
  try {
    return hook();
  } catch (...) {
    return PumpAction::Stop;  // a hook that fails cannot keep the wait going
  }
}

// Parses the URL: https only; user information is taken out, kept by the client until its reset and handed to
// the transfer only for the host it came with.
int FormPostClient::TakeUrlCredentials(std::string_view url, Transfer& transfer) {
  UrlPtr parsed(curl_url());
  if (!parsed) return FailWith(kErrOutOfMemory, "Out of memory.");
  const std::string text(url);
  if (curl_url_set(parsed.get(), CURLUPART_URL, text.c_str(), 0) != CURLUE_OK) {
    return FailWith(kErrBadUrl, "Invalid URL.");
  }
  if (Lowered(UrlPart(parsed.get(), CURLUPART_SCHEME)) != "https") {
    return FailWith(kErrBadUrl, "Only https URLs are allowed.");
  }
  transfer.host = Lowered(UrlPart(parsed.get(), CURLUPART_HOST)) + ":" +
                  UrlPart(parsed.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT);
  std::string user = UrlPart(parsed.get(), CURLUPART_USER, CURLU_URLDECODE);
  std::string password = UrlPart(parsed.get(), CURLUPART_PASSWORD, CURLU_URLDECODE);
  // New credentials replace the stored ones and record their host. A URL without credentials keeps
  // the stored pair, which the transfer gets only when its host:port equals the stored one.
  if (!user.empty() || !password.empty()) {
    m_urlUser = std::move(user);
    WipeSecret(m_urlPassword);
    m_urlPassword = std::move(password);
    m_urlHost = transfer.host;
    curl_url_set(parsed.get(), CURLUPART_USER, nullptr, 0);
    curl_url_set(parsed.get(), CURLUPART_PASSWORD, nullptr, 0);
  }
  transfer.url = UrlPart(parsed.get(), CURLUPART_URL);
  if (transfer.url.empty()) return FailWith(kErrBadUrl, "Invalid URL.");
  if (!m_urlHost.empty() && m_urlHost == transfer.host) {
    transfer.user = m_urlUser;
    transfer.password = m_urlPassword;
  }
  return kOk;
}

int FormPostClient::PostForm(std::string_view url, std::string& answer) {
  // Refused while a post is running, for instance when a pump hook posts again from inside the
  // wait.
  if (m_busy) return FailWith(kErrBusy, kBusyText);
  try {
    Transfer transfer;
    if (const int code = TakeUrlCredentials(url, transfer); code != kOk) return code;
    for (const auto& [name, value] : m_fields) {
      if (!transfer.body.empty()) transfer.body += '&';
      transfer.body += FormEncode(name);
      transfer.body += '=';
      transfer.body += FormEncode(value);
    }
    // The transfer works on copies, so fields or settings changed from a pump hook during the wait
    // do not affect the running post.
    transfer.fields = m_fields;
    transfer.settings = m_settings;
    m_fullRequest = transfer.body;
    m_busy = true;
    const int code = RunTransfer(transfer, answer);
    m_busy = false;
    // The copied password is wiped once the transfer ends; m_urlPassword stays until Reset or
    // destruction.
    WipeSecret(transfer.password);
    return code;
  } catch (const std::bad_alloc&) {
    m_busy = false;
    return FailWith(kErrOutOfMemory, "Out of memory.");
  }
}

int FormPostClient::RunTransfer(Transfer& transfer, std::string& answer) {
  answer.clear();
  if (!m_curl->multi) m_curl->multi.reset(curl_multi_init());
  if (!m_curl->easy) m_curl->easy.reset(curl_easy_init());
  if (!m_curl->multi || !m_curl->easy) return FailWith(kErrOutOfMemory, "Out of memory.");
  CURL* easy = m_curl->easy.get();
  CURLM* multi = m_curl->multi.get();
  curl_easy_reset(easy);  // options come fresh from this transfer's copies; live connections stay cached
  std::string optionError;
  if (const int code = ApplyTransferOptions(easy, transfer, optionError); code != kOk) {
    curl_easy_reset(easy);
    return FailWith(code, optionError);
  }
  if (curl_multi_add_handle(multi, easy) != CURLM_OK) {
    curl_easy_reset(easy);
    return FailWith(kErrTransfer, "The request could not be started.");
  }
  // The handle leaves the multi handle, and forgets this transfer's buffers, however the wait ends.
  struct Detach {
    CURLM* multi;
    CURL* easy;
    ~Detach() {
      curl_multi_remove_handle(multi, easy);
      curl_easy_reset(easy);
    }
  };
  int code = kOk;
  {
    Detach detach{multi, easy};
    const int waitResult = WaitForTransfer(transfer);
    // The handle is taken off the multi as soon as the wait ends, so Detach's later removal finds
    // it already out. Detach's reset still waits until FinishTransfer has read the handle's info.
    curl_multi_remove_handle(multi, easy);
    // A negative result carries the curl code: -1 gives CURLE_OK, and -29 gives code 28.
    if (waitResult < 0) {
      code = FinishTransfer(transfer, -1 - waitResult, answer);
    } else {
      code = waitResult;
      WriteDebugLog(transfer, code, {});
    }
  }
  return code;
}

// Drives the transfer until curl finishes (returns -1 - CURLcode) or the wait ends (returns 301 with the text
// kept, or another failure code).
int FormPostClient::WaitForTransfer(Transfer& transfer) {
  using Clock = std::chrono::steady_clock;
  // Zero or negative seconds means no deadline, so only the pump hook can end a stalled wait.
  const int seconds = transfer.settings.timeoutSeconds;
  const bool limited = seconds > 0;
  const auto deadline = Clock::now() + std::chrono::seconds(limited ? seconds : 0);
  CURLM* multi = m_curl->multi.get();
  for (;;) {
    int running = 0;
    if (curl_multi_perform(multi, &running) != CURLM_OK) {
      return FailWith(kErrTransfer, "The transfer failed inside the connection layer.");
    }
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
      // Encoded as -1 - result, so even CURLE_OK (0) is negative and stays apart from the
      // non-negative codes RunTransfer expects from FailWith.
      if (message->msg == CURLMSG_DONE) return -1 - static_cast<int>(message->data.result);
    }
    // The deadline is checked after messages are read, so a transfer finishing right at the
    // deadline still counts as done.
    if (limited && Clock::now() >= deadline) return FailWith(kErrTimeout, "Timeout.");
    if (Pump() == PumpAction::Stop) return FailWith(kErrTimeout, "Interrupted.");
    auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(kPollInterval);
    if (limited) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
      // The poll never outlasts the deadline: with 7 ms left it waits 7 ms, and once the deadline
      // has passed it waits 0 ms.
      if (left < wait) wait = std::max(left, std::chrono::milliseconds(0));
    }
    curl_multi_poll(multi, nullptr, 0, static_cast<int>(wait.count()), nullptr);
  }
}

int FormPostClient::FinishTransfer(Transfer& transfer, int curlCode, std::string& answer) {
  CURL* easy = m_curl->easy.get();
  const auto result = static_cast<CURLcode>(curlCode);
  m_statusLine = transfer.statusLine;
  m_answerHeaders = transfer.answerHeaders;
  curl_certinfo* certs = nullptr;
  if (curl_easy_getinfo(easy, CURLINFO_CERTINFO, &certs) == CURLE_OK && certs != nullptr &&
      certs->num_of_certs > 0) {
    // Only the first certificate in the chain is read; its Cert: line holds the certificate text
    // after that five-character prefix.
    for (curl_slist* item = certs->certinfo[0]; item != nullptr; item = item->next) {
      const std::string_view line(item->data);
      if (line.rfind("Cert:", 0) == 0) m_serverCert.assign(line.substr(5));
    }
  }
  int code = kOk;
  // The order matters: a memory failure wins over the size cap, which wins over curl's own error,
  // which wins over the HTTP status.
  if (transfer.outOfMemory) {
    code = FailWith(kErrOutOfMemory, "Out of memory.");
  } else if (transfer.tooLarge || result == CURLE_FILESIZE_EXCEEDED) {
    code = FailWith(kErrAnswerTooLarge, "The answer is larger than the client accepts (" +
                                            std::to_string(transfer.cap) + " bytes).");
  } else if (result != CURLE_OK) {
    long osErrno = 0;
    curl_easy_getinfo(easy, CURLINFO_OS_ERRNO, &osErrno);
    const CurlFailure failure = MapCurlFailure(result, osErrno, transfer.errorBuffer);
    code = FailWith(failure.code, failure.text);
  } else {
    long status = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    // Any status outside 200 to 299 fails, e.g. 302 or 404; the server's status line is the
    // message when present.
    if (status < 200 || status > 299) {
      code = FailWith(kErrHttpStatus, transfer.statusLine.empty() ? "HTTP status " + std::to_string(status)
                                                                  : transfer.statusLine);
    }
  }
  WriteDebugLog(transfer, code, transfer.answer);
  if (code == kOk) {
    answer = std::move(transfer.answer);
  } else {
    transfer.answer.clear();
    transfer.answer.shrink_to_fit();
  }
  return code;
}

}  // namespace gantry
