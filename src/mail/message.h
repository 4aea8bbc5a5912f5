// A message as this program sends it: plain text with files attached, from
// one address to several, and the relay it goes through. Plain values: the
// mail layer knows nothing of documents, settings or where a password was
// kept.
#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace kez::mail {

struct Attachment {
  std::string file_name;     // as the recipient sees it
  std::string content_type;  // "application/pdf"
  std::string data;          // the bytes
};

struct Message {
  std::string from;       // the envelope sender and the From address
  std::string from_name;  // shown beside it; may be empty
  std::vector<std::string> to, cc;
  std::string subject;
  std::string text;  // the body, UTF-8
  std::vector<Attachment> attachments;
};

enum class Security {
  kStartTls,  // smtp:// that must switch to TLS before anything is sent
  kTls,       // smtps://, TLS from the first byte
  kNone,      // plain SMTP: only for a relay on a trusted network
};

struct Relay {
  std::string host;
  int port = 587;
  Security security = Security::kStartTls;
  std::string user;      // empty: no authentication
  std::string password;  // never logged nor put into an error
  std::chrono::seconds connect_timeout{10};
  std::chrono::seconds timeout{60};  // the whole conversation
};

}  // namespace kez::mail
