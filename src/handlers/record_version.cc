/*
 * Implements the version checks that guarded saves rely on. A row's version is the 16-hex-digit
 * digest of its JSON record, and an ETag is that digest in quotes. ReadSeenVersion first looks at
 * every If-Match header. Only when there is none does it read the `version` key of a JSON body or
 * the `version` field of a form, so a header always outranks the body. The refusal writers then
 * answer in the same style the version came in: a plain-text 412 for If-Match, or a 409 JSON reply
 * for a page. All of them keep no state between calls.
 */
#include "handlers/record_version.h"

#include <optional>

#include "core/text.h"
#include "handlers/reply.h"
#include "http/form.h"
#include "json/reader.h"

namespace kez {

// The field list is given once to both KEZ_RECORD and KEZ_DESCRIBE, so the struct and its
// described JSON key cannot drift apart. Because the field is optional, a missing key can be told
// apart from a present one.
#define KEZ_VERSION_INPUT_FIELDS(X) X(std::optional<std::string>, version, "Version")
// The one key of a JSON body that a guarded save reads besides the record's.
struct VersionInput {
  KEZ_RECORD(VersionInput, KEZ_VERSION_INPUT_FIELDS)
};
KEZ_DESCRIBE(VersionInput, KEZ_VERSION_INPUT_FIELDS)

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t'; }

// `"a", W/"b", c` -> a, c (weak tags never match a save's strong comparison).
void ParseIfMatch(std::string_view value, SeenVersion* seen) {
  size_t start = 0;
  // Looping while start <= size makes a trailing comma yield one last empty item, which is then
  // skipped. Worked example: `"a", W/"b", c` splits into `"a"`, `W/"b"` and `c`, which give the
  // tokens a and c.
  while (start <= value.size()) {
    size_t comma = value.find(',', start);
    std::string_view item =
        value.substr(start, comma == std::string_view::npos ? value.size() - start : comma - start);
    while (!item.empty() && IsSpace(item.front())) item.remove_prefix(1);
    while (!item.empty() && IsSpace(item.back())) item.remove_suffix(1);
    // "*" sets any, which makes Matches accept every current version whatever tokens were also
    // listed.
    if (item == "*") {
      seen->any = true;
    } else if (!item.empty() && !item.starts_with("W/")) {
      if (item.size() >= 2 && item.front() == '"' && item.back() == '"')
        item = item.substr(1, item.size() - 2);
      seen->tokens.emplace_back(item);
    }
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
}

}  // namespace

std::string DigestOf(std::string_view text) {
  // FNV-1a, 64 bits: not a secret, only a fingerprint of the stored values.
  uint64_t h = 14695981039346656037ULL;
  for (unsigned char c : text) {
    h ^= c;
    h *= 1099511628211ULL;
  }
  static constexpr char kHex[] = "0123456789abcdef";
  // Digits are filled from index 15 down to 0, taking the lowest four bits each time. The most
  // significant digit therefore comes first, and leading zeros are kept, so the result is always
  // 16 characters long.
  std::string out(16, '0');
  for (int i = 15; i >= 0; --i) {
    out[i] = kHex[h & 0xF];
    h >>= 4;
  }
  return out;
}

std::string ETagOf(const std::string& version) { return "\"" + version + "\""; }

bool SeenVersion::Matches(const std::string& current) const {
  if (any) return true;
  for (const std::string& t : tokens) {
    if (t == current) return true;
  }
  return false;
}

SeenVersion ReadSeenVersion(const http::Request& req) {
  SeenVersion seen;
  bool if_match = false;
  // The header name is compared case-insensitively, and tokens gather across repeated If-Match
  // headers. if_match is set even when every tag is weak, so `W/"x"` alone gives kIfMatch with no
  // tokens; Matches then never succeeds and the save is refused with 412.
  for (const auto& [name, value] : req.headers.fields()) {
    if (!EqualsIgnoreCase(name, "If-Match")) continue;
    if_match = true;
    ParseIfMatch(value, &seen);
  }
  if (if_match) {
    seen.from = SeenVersion::From::kIfMatch;
    return seen;
  }
  std::string token;
  if (IsJSONBody(req)) {
    VersionInput in;
    // A body that fails to decode or parse leaves token empty, which turns the save into an
    // unguarded one rather than an error.
    if (json::Decode(req.body, &in, req.context()).ok() && in.version) token = *in.version;
  } else {
    http::Form form;
    if (form.Parse(req).ok()) token = form.Get("version");
  }
  // An empty version counts as none, so From stays kNothing.
  if (token.empty()) return seen;
  seen.from = SeenVersion::From::kPage;
  seen.tokens.push_back(std::move(token));
  return seen;
}

std::string SeenPageVersion(const http::Request& req) {
  SeenVersion seen = ReadSeenVersion(req);
  // front() is safe here because kPage is set only after exactly one token has been pushed.
  return seen.from == SeenVersion::From::kPage ? seen.tokens.front() : std::string();
}

std::string StaleMessage(std::string_view noun) {
  return "Someone else changed this " + std::string(noun) +
         " after you opened it. Their version is below; yours is kept in the form.";
}

void WriteStale(http::ResponseWriter& w, const SeenVersion& seen, std::string_view noun,
                const std::string& current, std::string theirs_json) {
  std::string what(noun);
  // The ETag is set before branching, so the 412 and the 409 both carry the current version for a
  // retry.
  w.header().Set("ETag", ETagOf(current));
  if (seen.from == SeenVersion::From::kIfMatch) {
    return WriteError(w, 412,
                      "Precondition Failed: this " + what +
                          " was changed after the version that If-Match names; read it again and retry.");
  }
  json::Object reply;
  reply.SetString("message", StaleMessage(noun));
  reply.SetString("version", current);
  // SetRaw takes theirs_json as it stands, so the caller must pass text that is already JSON, such
  // as a marshalled row.
  reply.SetRaw("theirs", std::move(theirs_json));
  WriteJSONText(w, 409, reply.ToJson());
}

void WriteGone(http::ResponseWriter& w, const SeenVersion& seen, std::string_view noun) {
  std::string what(noun);
  // No ETag is set here because no row remains to name one.
  if (seen.from == SeenVersion::From::kIfMatch) {
    return WriteError(w, 412, "Precondition Failed: there is no such " + what + " for If-Match to match.");
  }
  json::Object reply;
  reply.SetString("message",
                  "Someone else removed this " + what + " after you opened it, so it cannot be saved.");
  WriteJSONText(w, 409, reply.ToJson());
}

// These are the two error codes treated as lock conflicts. SaveGuarded in the header restarts its
// transaction on either, for at most four attempts.
bool IsLockConflict(const Error& err) { return err.code() == 1213 || err.code() == 1205; }

}  // namespace kez
