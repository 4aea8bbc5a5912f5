// kez-admin: administration commands beside the server (see admin/commands.h).
#include <iostream>
#include <string>
#include <vector>

#include "admin/commands.h"
#include "server/env.h"

int main(int argc, char** argv) {
  // Settings as the server reads them; a missing .env is normal.
  kez::LoadDotEnv(".env");
  std::vector<std::string> args(argv + 1, argv + argc);
  return kez::admin::Run(args, std::cin, std::cout, std::cerr);
}
