#pragma once
// What one running request owns: its URL, body, settings, credentials and the answer as it arrives. The
// client's own fields may change while it runs (the host's pump can call in); the transfer never reads them.
#include <curl/curl.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "gantry/FormPostClient.h"

namespace gantry {

struct SlistDeleter {
  void operator()(curl_slist* list) const noexcept { curl_slist_free_all(list); }
};
using SlistPtr = std::unique_ptr<curl_slist, SlistDeleter>;

struct FormPostClient::Transfer {
  std::string url;   // without user information
  std::string host;  // lower-case host and port the request goes to
  std::string body;
  std::vector<std::pair<std::string, std::string>> fields;  // for the debug log
  ConnectionSettings settings;
  std::string user;      // URL credentials, only when they belong to `host`
  std::string password;
  SlistPtr headers;
  std::string answer;
  std::size_t cap = kMaxAnswerBytes;
  bool tooLarge = false;
  bool outOfMemory = false;
  std::string statusLine;
  std::string answerHeaders;
  char errorBuffer[CURL_ERROR_SIZE] = {};
};

// Overwrites a secret's bytes before the text is emptied.
inline void WipeSecret(std::string& text) noexcept {
  volatile char* p = text.data();
  for (std::size_t i = 0; i < text.size(); ++i) p[i] = 0;
  text.clear();
}

}  // namespace gantry
