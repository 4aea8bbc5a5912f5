#include "server/app.h"

#include "db/pool.h"
#include "db/queries.h"
#include "db/record_links.h"
#include "handlers/log.h"
#include "http/router.h"
#include "http/server.h"
#include "server/env.h"
#include "server/handlers_set.h"
#include "server/record_page_routes.h"
#include "server/routes.h"
#include "templates/extra_pages.h"
#include "templates/template_manager.h"

namespace kez {

void RunServer() {
  if (!LoadDotEnv(".env")) Log("No .env file found");

  DbConfig config;
  config.host = getEnv("DB_HOST", "localhost");
  config.port = getEnv("DB_PORT", "3306");
  config.user = getEnv("DB_USER", "kez");
  config.password = getEnv("DB_PASSWORD", "");
  config.database = getEnv("DB_NAME", "kez");

  auto [pool, open_err] = Pool::Open(config);
  if (!open_err.ok()) Fatal("Failed to connect to database:" + open_err.message());
  if (Error err = pool->Ping(Context::Background()); !err.ok()) {
    Fatal("Failed to ping database:" + err.message());
  }
  Log("Connected to database successfully");

  Queries queries(*pool);
  auto [tmpl, tmpl_err] = NewTemplateManager("templates");
  if (!tmpl_err.ok()) Fatal("Failed to initialize templates:" + tmpl_err.message());
  Handlers handlers = NewHandlers(queries, *tmpl);

  http::Router router;
  RegisterRoutes(router, handlers);
  auto [extra_pages, extra_err] = ExtraPages::Load("templates", RecordPagesHandler::PageKeys());
  if (!extra_err.ok()) Fatal("Failed to initialize templates:" + extra_err.message());
  RecordLinks links(*pool);
  RecordPagesHandler record_pages(queries, links, *extra_pages);
  RegisterRecordPageRoutes(router, record_pages);

  std::string port = getEnv("PORT", "8080");
  Log("Starting server on port " + port);
  http::Server server(router);
  if (std::string err = server.Listen(port); !err.empty()) Fatal("Failed to start server:" + err);
  server.Run();  // serves until the process is ended from outside
  Fatal("Failed to start server:server stopped");
}

}  // namespace kez
