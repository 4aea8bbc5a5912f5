/*
 * Sends a Message through libcurl's SMTP client. Send checks its inputs, builds the envelope
 * recipient list, the header list and a MIME tree (a quoted-printable CRLF body plus one base64
 * part per attachment), then sets the curl options and performs the transfer. OnDebug fills a
 * Transcript with the relay's refusals while curl runs, and Failure turns the curl code and that
 * transcript into the user's message. Every handle is owned by a CurlPtr local to one call, so
 * nothing is shared between calls except the one-time global init.
 */
#include "mail/smtp.h"

#include <curl/curl.h>

#include <array>
#include <cstdio>
#include <ctime>
#include <memory>
#include <mutex>
#include <random>

namespace kez::mail {
namespace {

constexpr std::string_view kBase64 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string Base64(std::string_view in) {
  std::string out;
  out.reserve((in.size() + 2) / 3 * 4);
  size_t i = 0;
  // Encodes whole 3-byte groups into 4 characters each; any 1 or 2 bytes left over are handled
  // below with padding.
  for (; i + 2 < in.size(); i += 3) {
    uint32_t n = (static_cast<unsigned char>(in[i]) << 16) | (static_cast<unsigned char>(in[i + 1]) << 8) |
                 static_cast<unsigned char>(in[i + 2]);
    out += kBase64[(n >> 18) & 63];
    out += kBase64[(n >> 12) & 63];
    out += kBase64[(n >> 6) & 63];
    out += kBase64[n & 63];
  }
  // Encodes a tail of 1 or 2 bytes with '=' padding to 4 characters: "M" becomes "TQ==" and "Ma"
  // becomes "TWE=".
  if (i < in.size()) {
    uint32_t n = static_cast<unsigned char>(in[i]) << 16;
    if (i + 1 < in.size()) n |= static_cast<unsigned char>(in[i + 1]) << 8;
    out += kBase64[(n >> 18) & 63];
    out += kBase64[(n >> 12) & 63];
    out += i + 1 < in.size() ? kBase64[(n >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

// The text without CR and LF, so that it stays inside its header.
std::string OneLine(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) out += (c == '\r' || c == '\n') ? ' ' : c;
  return out;
}

void GlobalInit() {
  static std::once_flag once;
  // call_once runs curl_global_init exactly once, even when several Send calls start at the same
  // moment.
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// unique_ptr picks the overload that matches its pointer type, so one deleter frees easy handles,
// slists and MIME trees.
struct CurlDeleter {
  void operator()(CURL* c) const { curl_easy_cleanup(c); }
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
  void operator()(curl_mime* m) const { curl_mime_free(m); }
};
template <class T>
using CurlPtr = std::unique_ptr<T, CurlDeleter>;

// Appends `text` to the list, keeping the list when curl cannot.
bool Append(CurlPtr<curl_slist>& list, const std::string& text) {
  curl_slist* next = curl_slist_append(list.get(), text.c_str());
  if (next == nullptr) return false;
  (void)list.release();
  list.reset(next);
  return true;
}

// The relay's last refusal (a reply of class 4 or 5): the words the user
// sees. Replies after it (to QUIT) do not replace it.
struct Transcript {
  std::string last_refusal;
};

int OnDebug(CURL*, curl_infotype type, char* data, size_t size, void* user) {
  // Only lines the relay sent are looked at; curl's own informational text and the data it sends
  // are skipped.
  if (type != CURLINFO_HEADER_IN) return 0;
  std::string_view line(data, size);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  // Each 4xx or 5xx line replaces the previous one, so the transcript holds the latest refusal;
  // the 221 reply to QUIT leaves it as it is.
  if (!line.empty() && (line.front() == '4' || line.front() == '5')) {
    static_cast<Transcript*>(user)->last_refusal = OneLine(line);
  }
  return 0;
}

std::string DateHeader() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  // The time is broken down in UTC, which matches the fixed +0000 zone in the format.
  gmtime_r(&now, &tm);
  std::array<char, 64> text{};
  std::strftime(text.data(), text.size(), "%a, %d %b %Y %H:%M:%S +0000", &tm);
  return std::string("Date: ") + text.data();
}

std::string MessageIdHeader(const std::string& from) {
  std::random_device device;
  std::array<char, 40> id{};
  // Two random 32-bit values in hex, then the current time, make the local part; the sender's
  // domain follows '@', or "localhost" when the sender has none.
  std::snprintf(id.data(), id.size(), "%08x%08x.%lld", device(), device(),
                static_cast<long long>(std::time(nullptr)));
  size_t at = from.find('@');
  std::string domain = at == std::string::npos ? "localhost" : from.substr(at + 1);
  return "Message-ID: <" + std::string(id.data()) + "@" + domain + ">";
}

std::string JoinAddresses(const std::vector<std::string>& list) {
  std::string out;
  for (const std::string& a : list) {
    if (!out.empty()) out += ", ";
    out += OneLine(a);
  }
  return out;
}

std::string Url(const Relay& relay) {
  std::string host = relay.host;
  if (host.find(':') != std::string::npos && host.front() != '[') host = "[" + host + "]";
  return std::string(relay.security == Security::kTls ? "smtps://" : "smtp://") + host + ":" +
         std::to_string(relay.port);
}

// The words for a failure: the relay's own answer when it gave one.
Error Failure(CURLcode code, const Transcript& transcript, const char* detail, const Relay& relay) {
  const std::string where = relay.host + ":" + std::to_string(relay.port);
  const std::string& reply = transcript.last_refusal;
  const bool refused = !reply.empty();
  // Resolve, connect, timeout, login and STARTTLS failures get their own wording; only a login
  // failure adds the relay's reply.
  switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
      return Error("Could not reach the mail server " + where + ": no such host");
    case CURLE_COULDNT_CONNECT: return Error("Could not reach the mail server " + where + ": " + detail);
    case CURLE_OPERATION_TIMEDOUT:
      return Error("The mail server " + where + " did not answer in time: " + detail);
    case CURLE_LOGIN_DENIED:
      return Error("The mail server refused the user name or password" + (refused ? ": " + reply : ""));
    case CURLE_USE_SSL_FAILED:
      return Error("The mail server " + where + " does not offer STARTTLS, which the settings require");
    default: break;
  }
  // Any other code reports the relay's refusal when one was seen, and curl's detail text
  // otherwise.
  if (refused) return Error("The mail server refused: " + reply);
  return Error("Sending through " + where + " failed: " + detail);
}

}  // namespace

std::string EncodeHeaderText(std::string_view text) {
  std::string line = OneLine(text);
  bool plain = true;
  // Text that is all ASCII, after line breaks become spaces, is returned unencoded.
  for (char c : line) plain = plain && static_cast<unsigned char>(c) < 0x80;
  if (plain) return line;
  // Encoded words of at most 45 bytes each (60 in base64), never cutting a
  // UTF-8 sequence, folded onto lines of their own.
  std::string out;
  size_t start = 0;
  while (start < line.size()) {
    size_t end = std::min(line.size(), start + 45);
    // Steps back while the byte at end is a UTF-8 continuation byte (10xxxxxx), so each chunk
    // stops before a lead byte; end > start + 1 keeps every chunk at least one byte long, so the
    // loop always moves forward.
    while (end < line.size() && end > start + 1 && (static_cast<unsigned char>(line[end]) & 0xC0) == 0x80)
      --end;
    // Encoded words after the first go on a folded line (CRLF plus a space), so each one of up to
    // 72 characters stays on a line of its own.
    if (!out.empty()) out += "\r\n ";
    out += "=?UTF-8?B?" + Base64(std::string_view(line).substr(start, end - start)) + "?=";
    start = end;
  }
  return out;
}

Error Send(const Message& message, const Relay& relay) {
  if (relay.host.empty()) return Error("No mail server is set up: enter one on the settings page");
  if (message.to.empty()) return Error("The message has no recipient");
  GlobalInit();
  CurlPtr<CURL> curl(curl_easy_init());
  if (!curl) return Error("Could not start the mail client");
  CURL* c = curl.get();
  std::array<char, CURL_ERROR_SIZE> detail{};
  Transcript transcript;

  CurlPtr<curl_slist> recipients;
  // The envelope list takes every To and every Cc address in angle brackets; Cc addresses reach
  // the relay but are not in the To header.
  for (const std::string& a : message.to) Append(recipients, "<" + OneLine(a) + ">");
  for (const std::string& a : message.cc) Append(recipients, "<" + OneLine(a) + ">");

  CurlPtr<curl_slist> headers;
  std::string from = "<" + OneLine(message.from) + ">";
  if (!message.from_name.empty()) {
    // An encoded name starts with "=?" and is left bare; any other name is quoted, with '"' and
    // '\' escaped by a backslash.
    std::string name = EncodeHeaderText(message.from_name);
    // A plain name is quoted, so that a comma or a dot in it stays part of it.
    if (name.find("=?") != 0) {
      std::string quoted = "\"";
      for (char ch : name) {
        if (ch == '"' || ch == '\\') quoted += '\\';
        quoted += ch;
      }
      name = quoted + "\"";
    }
    from = name + " " + from;
  }
  // The && chain stops at the first Append that fails; the Cc header is added only when there is a
  // Cc address.
  bool listed = Append(headers, DateHeader()) && Append(headers, "From: " + from) &&
                Append(headers, "To: " + JoinAddresses(message.to)) &&
                (message.cc.empty() || Append(headers, "Cc: " + JoinAddresses(message.cc))) &&
                Append(headers, "Subject: " + EncodeHeaderText(message.subject)) &&
                Append(headers, MessageIdHeader(message.from));
  if (!listed) return Error("Could not build the message");

  // Lines end in CRLF, so quoted-printable keeps them as line breaks.
  std::string text;
  text.reserve(message.text.size() + message.text.size() / 32);
  for (size_t i = 0; i < message.text.size(); ++i) {
    const char ch = message.text[i];
    // Puts a CR before each LF that has none, so "a\nb\r\nc" becomes "a\r\nb\r\nc"; a CRLF already
    // in the text is left alone.
    if (ch == '\n' && (i == 0 || message.text[i - 1] != '\r')) text += '\r';
    text += ch;
  }
  CurlPtr<curl_mime> mime(curl_mime_init(c));
  curl_mimepart* body = curl_mime_addpart(mime.get());
  curl_mime_data(body, text.data(), text.size());
  curl_mime_type(body, "text/plain; charset=utf-8");
  curl_mime_encoder(body, "quoted-printable");
  for (const Attachment& a : message.attachments) {
    curl_mimepart* part = curl_mime_addpart(mime.get());
    curl_mime_data(part, a.data.data(), a.data.size());
    curl_mime_type(part, a.content_type.c_str());
    curl_mime_filename(part, a.file_name.c_str());
    curl_mime_encoder(part, "base64");
  }

  const std::string url = Url(relay);
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  // NOSIGNAL keeps curl from using signals for its time-outs, which would interfere when Send runs
  // on worker threads.
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, static_cast<long>(relay.connect_timeout.count()));
  curl_easy_setopt(c, CURLOPT_TIMEOUT, static_cast<long>(relay.timeout.count()));
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, detail.data());
  // CURLUSESSL_ALL makes curl fail with CURLE_USE_SSL_FAILED, rather than carry on in plain text,
  // when the relay does not offer STARTTLS.
  if (relay.security == Security::kStartTls)
    curl_easy_setopt(c, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
  if (!relay.user.empty()) {
    curl_easy_setopt(c, CURLOPT_USERNAME, relay.user.c_str());
    curl_easy_setopt(c, CURLOPT_PASSWORD, relay.password.c_str());
  }
  curl_easy_setopt(c, CURLOPT_MAIL_FROM, ("<" + OneLine(message.from) + ">").c_str());
  curl_easy_setopt(c, CURLOPT_MAIL_RCPT, recipients.get());
  // For SMTP, curl sends this list as the message's header lines, ahead of the MIME headers it
  // writes itself.
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(c, CURLOPT_MIMEPOST, mime.get());
  // The relay's replies are read for the error message; nothing is printed.
  curl_easy_setopt(c, CURLOPT_DEBUGFUNCTION, OnDebug);
  curl_easy_setopt(c, CURLOPT_DEBUGDATA, &transcript);
  // VERBOSE is what makes curl call OnDebug at all; with a debug function set, nothing is printed.
  curl_easy_setopt(c, CURLOPT_VERBOSE, 1L);

  CURLcode code = curl_easy_perform(c);
  if (code == CURLE_OK) return {};
  // curl does not always fill the error buffer, so its generic text for the code is used when the
  // buffer is empty.
  if (detail[0] == '\0') std::snprintf(detail.data(), detail.size(), "%s", curl_easy_strerror(code));
  return Failure(code, transcript, detail.data(), relay);
}

}  // namespace kez::mail
