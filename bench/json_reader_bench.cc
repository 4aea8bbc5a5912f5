// Cost of the JSON reader on hostile bodies: objects of N distinct keys that
// name no field (N doubling up to 320,000), the same keys inside a member
// that names a field (a NullableString, whose object is built before its
// members are looked at), many spellings of one field's key, and a body of empty objects.
// Prints the CPU and wall time of each decode and the keys decoded per
// CPU-second; a cost that grows with N² shows as times that quadruple while
// N doubles. Asserts nothing.
//
//   json_reader_bench [MAX_KEYS] [EMPTY_MIB]     (default 320000 and 64)
#include <time.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "json/reader.h"
#include "records/models.h"

namespace {

using Clock = std::chrono::steady_clock;

// {"k0":0,"k1":1,...}, `keys` members.
std::string ManyKeys(size_t keys) {
  std::string body = "{";
  for (size_t i = 0; i < keys; ++i) {
    if (i > 0) body += ',';
    body += "\"k" + std::to_string(i) + "\":" + std::to_string(i);
  }
  return body + "}";
}

// {"name":"x","abn":{...keys...}}: the keys inside a member the record has.
std::string KeysInAField(size_t keys) { return "{\"name\":\"x\",\"abn\":" + ManyKeys(keys) + "}"; }

// "name" spelt in many cases: NAME, nAME, NaME, ... each a distinct key that
// names the field; `keys` members, cycling through the spellings of
// "discount_pricing_policies" (2^23 of them).
std::string Spellings(size_t keys) {
  const std::string base = "discount_pricing_policies";
  std::string body = "{";
  for (size_t i = 0; i < keys; ++i) {
    std::string key = base;
    size_t bits = i;
    for (char& c : key) {
      if (c >= 'a' && c <= 'z') {
        if (bits & 1) c = static_cast<char>(c - 'a' + 'A');
        bits >>= 1;
      }
    }
    if (i > 0) body += ',';
    body += "\"" + key + "\":\"v\"";
  }
  return body + "}";
}

// {"a0":{},"a1":{},...} of about `bytes` bytes; *keys gets their number.
std::string EmptyObjects(size_t bytes, size_t* keys) {
  std::string body = "{";
  size_t i = 0;
  for (; body.size() < bytes; ++i) {
    if (i > 0) body += ',';
    body += "\"a" + std::to_string(i) + "\":{}";
  }
  *keys = i;
  return body + "}";
}

// CPU seconds of this thread: on a shared machine the wall clock says more
// about the neighbours than about the reader.
double CpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

void Run(const char* what, size_t keys, const std::string& body) {
  kez::Customer customer;
  auto start = Clock::now();
  double cpu_start = CpuSeconds();
  kez::Error err = kez::json::Decode(body, &customer);
  double cpu = CpuSeconds() - cpu_start;
  double wall = std::chrono::duration<double>(Clock::now() - start).count();
  std::printf("%-32s %8zu keys %7.2f MB %10.1f ms CPU %10.1f ms wall %11.0f keys/CPU-s  %s\n", what, keys,
              static_cast<double>(body.size()) / 1e6, cpu * 1e3, wall * 1e3, static_cast<double>(keys) / cpu,
              err.ok() ? "ok" : err.message().substr(0, 50).c_str());
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  size_t max_keys = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 320000;
  size_t empty_mib = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 64;
  for (size_t n = 10000; n <= max_keys; n *= 2) Run("distinct unknown keys", n, ManyKeys(n));
  for (size_t n = 10000; n <= max_keys; n *= 2) Run("distinct keys inside a field", n, KeysInAField(n));
  for (size_t n = 10000; n <= max_keys; n *= 2) Run("spellings of one field's key", n, Spellings(n));
  size_t keys = 0;
  std::string empty = EmptyObjects(empty_mib << 20, &keys);
  Run(("empty objects, " + std::to_string(empty_mib) + " MiB").c_str(), keys, empty);
  return 0;
}
