#include "server/db_settings.h"

#include <unistd.h>

#include <string>

#include "core/log.h"
#include "server/env.h"

namespace kez {
namespace {

std::string FileSetting(const std::string& name) {
  std::string path = getEnv(name, "");
  if (!path.empty() && ::access(path.c_str(), R_OK) != 0) {
    Fatal("Invalid " + name + " \"" + path + "\": the file cannot be read");
  }
  return path;
}

}  // namespace

DbConfig DatabaseSettings() {
  DbConfig config;
  config.host = getEnv("DB_HOST", "localhost");
  config.port = getEnv("DB_PORT", "3306");
  config.user = getEnv("DB_USER", "kez");
  config.password = getEnv("DB_PASSWORD", "");
  config.database = getEnv("DB_NAME", "kez");
  // A database on another machine is reached over TLS: any of the files, or
  // DB_TLS=1 alone for a server whose certificate the system's CAs sign.
  config.tls.ca_file = FileSetting("DB_TLS_CA");
  config.tls.cert_file = FileSetting("DB_TLS_CERT");
  config.tls.key_file = FileSetting("DB_TLS_KEY");
  bool any_file =
      !config.tls.ca_file.empty() || !config.tls.cert_file.empty() || !config.tls.key_file.empty();
  config.tls.enabled = FlagSetting("DB_TLS", any_file);
  if (!config.tls.enabled && any_file) Fatal("DB_TLS=0 contradicts the DB_TLS_* files that are set");
  config.tls.verify_server = FlagSetting("DB_TLS_VERIFY", true);
  return config;
}

}  // namespace kez
