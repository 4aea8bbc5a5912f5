#include "server/app.h"

#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <systemd/sd-daemon.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "core/log.h"
#include "db/driver/pool.h"
#include "db/migrations/migrator.h"
#include "db/statements/accounts.h"
#include "db/statements/list_counts.h"
#include "db/statements/list_exports.h"
#include "db/statements/queries.h"
#include "db/statements/record_links.h"
#include "db/statements/sales.h"
#include "http/router.h"
#include "http/server.h"
#include "pages/extra_pages.h"
#include "pages/template_manager.h"
#include "pricing/texts.h"
#include "secrets/secret_box.h"
#include "server/account_routes.h"
#include "server/contact_routes.h"
#include "server/db_settings.h"
#include "server/env.h"
#include "server/handlers_set.h"
#include "server/history_routes.h"
#include "server/list_routes.h"
#include "server/operations.h"
#include "server/record_page_routes.h"
#include "server/routes.h"
#include "server/sale_page_routes.h"
#include "server/settings_routes.h"

namespace kez {
namespace {

// A setting in whole seconds; start-up ends when it is not one.
unsigned SecondsSetting(const std::string& name, unsigned default_value, unsigned minimum) {
  std::string text = getEnv(name, "");
  if (text.empty()) return default_value;
  auto value = ParseSeconds(text);
  if (!value || *value < minimum) {
    Fatal("Invalid " + name + " \"" + text + "\": expected a whole number of seconds, at least " +
          std::to_string(minimum));
  }
  return *value;
}

// PDF_OUTPUT_DIR, unset or empty meaning webroot/pdf (the directory served
// under /pdf/). Unlike the other settings it is read at each use.
// GST_RATE: the percent of GST on documents that have it (default 10), until
// the settings page stores a rate of its own.
sales::DeskSettings SaleSettings() {
  sales::DeskSettings settings;
  std::string text = getEnv("GST_RATE", "");
  if (text.empty()) return settings;
  auto rate = pricing::ParsePercent(text);
  if (!rate) Fatal("Invalid GST_RATE \"" + text + "\": expected a percent from 0 to 100, such as 10 or 12.5");
  settings.gst_rate_hundredths = *rate;
  return settings;
}

// A whole-number setting from `minimum` to `maximum`; start-up ends when it
// is not one.
size_t CountSetting(const std::string& name, size_t default_value, size_t minimum, size_t maximum,
                    std::string_view unit) {
  std::string text = getEnv(name, "");
  if (text.empty()) return default_value;
  auto value = ParseCount(text, maximum);
  if (!value || *value < minimum) {
    Fatal("Invalid " + name + " \"" + text + "\": expected a whole number of " + std::string(unit) +
          " from " + std::to_string(minimum) + " to " + std::to_string(maximum));
  }
  return *value;
}

// The descriptors this process may open (its soft limit).
size_t DescriptorLimit() {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return 1 << 20;
  return static_cast<size_t>(limit.rlim_cur);
}

// Descriptors kept back from client connections: the database pool and its
// kills, uploads and PDFs being written, files served, the log.
constexpr size_t kReservedDescriptors = 128;

// MAX_CONNECTIONS, by default what the descriptor limit leaves after the
// reserve (at least 16).
size_t MaxConnectionsSetting() {
  size_t limit = DescriptorLimit();
  size_t fallback = limit > kReservedDescriptors + 16 ? limit - kReservedDescriptors : 16;
  size_t value = CountSetting("MAX_CONNECTIONS", fallback, 1, 1 << 24, "connections");
  if (value > fallback) {
    Log(LogLevel::kWarning, "MAX_CONNECTIONS " + std::to_string(value) + " leaves fewer than " +
                                std::to_string(kReservedDescriptors) + " of the " + std::to_string(limit) +
                                " descriptors this process may open for its database and files");
  }
  return value;
}

std::string PdfOutputDirSetting() { return getEnv("PDF_OUTPUT_DIR", "webroot/pdf"); }

// MAIL_KEY_FILE: the key that seals the mail relay's password, made on
// first use; outside the served folders, and the same file on every server
// of a cluster.
std::string MailKeyFileSetting() { return getEnv("MAIL_KEY_FILE", "webroot/mail.key"); }

// The company's details before the settings page first saves them.
CompanyDetails CompanyDefaults(const sales::DeskSettings& sale_settings) {
  CompanyDetails defaults;
  defaults.gst_rate_hundredths = sale_settings.gst_rate_hundredths;
  return defaults;
}

struct StopReport {
  unsigned timeout = 0;  // seconds
  int cut_short = 0;     // requests still running when the time was up
};

std::string StoppedLine(const StopReport& report) {
  if (report.cut_short == 0) return "Server stopped";
  return "Server stopped: " + std::to_string(report.cut_short) +
         (report.cut_short == 1 ? " request" : " requests") + " cut short after " +
         std::to_string(report.timeout) + "s";
}

// Applies the migrations the database lacks, logging each, on a connection
// of its own without the read time-out: changing a large table may take
// longer than a request is allowed to wait. Start-up ends when the database
// is newer than this server or a migration fails.
void MigrateDatabase(DbConfig config) {
  config.max_open = 1;
  config.read_timeout = 0;
  auto [pool, open_err] = Pool::Open(config);
  if (!open_err.ok()) Fatal("Failed to connect to database:" + open_err.message());
  auto [applied, err] = migrations::Migrate(*pool, Context::Background());
  for (const migrations::Applied& a : applied) {
    Log("Applied migration " + migrations::VersionText(a.version) + " " + a.name);
  }
  if (!err.ok()) Fatal("Failed to migrate database: " + err.message());
}

// Serves until a stop signal, and returns once the server, the handlers and
// the database pool have been closed (in that order).
StopReport Serve() {
  DbConfig config = DatabaseSettings();
  // Outages leave a line when they start and when they end.
  config.on_reachability = [](bool reachable, const std::string& message) {
    if (reachable) {
      Log(LogLevel::kNotice, "Database reachable again " + message);
    } else {
      Log(LogLevel::kError, "Database unreachable: " + message);
    }
  };
  metrics::Metrics metrics;
  config.read_timeout = SecondsSetting("DB_READ_TIMEOUT", 30, 1);
  config.write_timeout = SecondsSetting("DB_WRITE_TIMEOUT", 30, 1);
  config.acquire_timeout = std::chrono::seconds(SecondsSetting("DB_ACQUIRE_TIMEOUT", 5, 1));
  http::ServerOptions options;
  options.shutdown_timeout = std::chrono::seconds(SecondsSetting("SHUTDOWN_TIMEOUT", 10, 0));
  options.json_body_limit =
      CountSetting("MAX_JSON_BODY", options.json_body_limit, 1024, options.body_limit, "bytes");
  options.min_body_rate = CountSetting("MIN_BODY_RATE", options.min_body_rate, 1, 1 << 30, "bytes a second");
  options.max_connections = MaxConnectionsSetting();
  options.upload_limit = CountSetting("MAX_UPLOAD", 0, 0, SIZE_MAX, "bytes");
  options.log = [](std::string_view line) { Log(LogLevel::kWarning, line); };
  const bool access_log = FlagSetting("ACCESS_LOG", true);
  options.on_request = [&metrics, access_log](const http::RequestRecord& r) {
    RecordRequest(r, metrics, access_log);
  };
  std::string listen_address = getEnv("LISTEN_ADDRESS", "");

  auto [pool, open_err] = Pool::Open(config);
  if (!open_err.ok()) Fatal("Failed to connect to database:" + open_err.message());
  if (Error err = pool->Ping(Context::Background()); !err.ok()) {
    Fatal("Failed to ping database:" + err.message());
  }
  Log("Connected to database successfully");
  MigrateDatabase(config);

  Queries queries(*pool);
  auto [tmpl, tmpl_err] = NewTemplateManager("templates");
  if (!tmpl_err.ok()) Fatal("Failed to initialize templates:" + tmpl_err.message());
  const sales::DeskSettings sale_settings = SaleSettings();
  Handlers handlers = NewHandlers(queries, *pool, *tmpl, PdfOutputDirSetting, sale_settings);
  CheckAttachmentFiles(queries, Context::Background());

  http::Router router;
  RegisterRoutes(router, handlers);
  auto [extra_pages, extra_err] = ExtraPages::Load("templates", RecordPagesHandler::PageKeys());
  if (!extra_err.ok()) Fatal("Failed to initialize templates:" + extra_err.message());
  RecordLinks links(*pool);
  SaleStatements sale_statements(*pool);
  RecordPagesHandler record_pages(queries, links, sale_statements, *extra_pages);
  RegisterRecordPageRoutes(router, record_pages);
  ListCounts list_counts(*pool);
  ListExports list_exports(*pool);
  ListViews list_views(*pool);
  ListToolsHandler list_tools(list_counts, list_exports, list_views);
  ListViewsHandler list_view_pages(queries, list_views, *tmpl);
  RecordListViews record_list_views(*pool);
  RecordListViewsHandler record_list_pages(queries, record_list_views, *tmpl);
  PickerSearches picker_searches(*pool);
  PickerHandler pickers(picker_searches);
  RegisterRecordListRoutes(router, record_list_pages, list_tools);
  RegisterListRoutes(router, list_tools, list_view_pages, pickers);
  RegisterSalePageRoutes(router, *handlers.sale_pages);
  CustomerContacts customer_contacts(*pool);
  ContactsHandler contacts(queries, customer_contacts, *tmpl);
  RegisterContactRoutes(router, contacts);
  std::atomic<http::Server*> serving{nullptr};
  RegisterOperationsRoutes(router, {.pool = pool.get(),
                                    .metrics = &metrics,
                                    .connections_open = [&serving]() -> uint64_t {
                                      http::Server* s = serving.load();
                                      return s != nullptr ? s->open_connections() : 0;
                                    },
                                    .metrics_token = getEnv("METRICS_TOKEN", "")});
  auto [settings_pages, settings_err] = ExtraPages::Load("templates", SettingsHandler::PageKeys());
  if (!settings_err.ok()) Fatal("Failed to initialize templates:" + settings_err.message());
  secrets::SecretBox secret_box(MailKeyFileSetting());
  SettingsHandler settings(*pool, secret_box, *settings_pages, CompanyDefaults(sale_settings));
  // A sent document carries its paper, as the print route makes it.
  DocumentPdf paper_pdf = [print = handlers.document_print.get()](const Context& ctx,
                                                                  int32_t id) -> Result<std::string> {
    auto [rendered, err] = print->Render(ctx, id);
    return {std::move(rendered.pdf), err};
  };
  DocumentSendHandler sending(*handlers.sale_desk, queries, *pool, *tmpl, secret_box, std::move(paper_pdf),
                              CompanyDefaults(sale_settings));
  RegisterSettingsRoutes(router, settings, sending);
  ChangeHistory change_history(*pool);
  auto [history_pages, history_pages_err] = ExtraPages::Load("templates", HistoryHandler::PageKeys());
  if (!history_pages_err.ok()) Fatal("Failed to initialize templates:" + history_pages_err.message());
  HistoryHandler history(change_history, *history_pages);
  RegisterHistoryRoutes(router, history);
  AccountStatements accounts(*pool);
  SignInGate gate(accounts, SignInSettingsFromEnv());
  auto [account_pages, account_pages_err] = ExtraPages::Load("templates", AccountPagesHandler::PageKeys());
  if (!account_pages_err.ok()) Fatal("Failed to initialize templates:" + account_pages_err.message());
  AccountPagesHandler account_handler(accounts, gate, *account_pages, *tmpl);
  RegisterAccountRoutes(router, account_handler, gate);
  switch (gate.CurrentMode(Context::Background())) {
    case SignInGate::Mode::kOpen:
      Log("No sign-in is set up: anyone who can reach this server can change data "
          "(kez-admin create-user NAME --role administrator sets it up)");
      break;
    case SignInGate::Mode::kUnknown:
      Log("Could not read the accounts yet: requests are refused (503) until the database answers");
      break;
    case SignInGate::Mode::kSignIn: break;
  }

  // Under systemd's socket activation the listening socket is handed over
  // (and outlives this process, so a restart refuses no connection).
  const int activated = sd_listen_fds(1);
  if (activated < 0)
    Fatal("Failed to read the sockets systemd passed: " + std::string(std::strerror(-activated)));
  if (activated > 1) Fatal("systemd passed " + std::to_string(activated) + " sockets; kez listens on one");
  std::string port = getEnv("PORT", "8080");
  if (activated == 1) {
    Log("Using the listening socket systemd passed; PORT and LISTEN_ADDRESS are not used");
  } else {
    Log("Starting server on port " + port);
  }
  // SIGTERM and SIGINT are taken by a thread of their own; blocked here,
  // before the server starts its threads, so that they inherit the mask.
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGTERM);
  sigaddset(&stop_signals, SIGINT);
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
  http::Server server(router, options);
  serving = &server;
  if (activated == 1) {
    if (Error err = server.Adopt(SD_LISTEN_FDS_START); !err.ok())
      Fatal("Failed to start server:" + err.message());
    Log("Starting server on port " + std::to_string(server.port()));
  } else if (Error err = server.Listen(listen_address, port); !err.ok()) {
    Fatal("Failed to start server:" + err.message());
  }
  // The first signal stops gracefully, a second one at once. The thread is
  // left behind at the end: the process ends while it waits.
  std::thread([&server, stop_signals] {
    int sig = 0;
    sigwait(&stop_signals, &sig);
    server.Shutdown();
    sigwait(&stop_signals, &sig);
    Log("Stopping at once on a second signal");
    std::_Exit(1);
  }).detach();
  server.Run();

  StopReport report{static_cast<unsigned>(options.shutdown_timeout.count()), server.cut_short()};
  if (!server.workers_idle()) {
    // A handler did not return even with its connection closed (a database
    // that does not answer, say): do not wait for it.
    Log(LogLevel::kWarning, StoppedLine(report) + ", some still running");
    std::_Exit(0);
  }
  return report;
}

}  // namespace

void RunServer() {
  if (!LoadDotEnv(".env")) Log("No .env file found");
  StopReport report = Serve();
  Log(StoppedLine(report));
  std::exit(0);
}

}  // namespace kez
