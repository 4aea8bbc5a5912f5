// kez-server: the back office's HTTP server. It takes no arguments; settings
// come from the environment and an optional .env file (see README.md).
#include "server/app.h"

int main() { kez::RunServer(); }
