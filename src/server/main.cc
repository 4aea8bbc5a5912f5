// kez-server: the back office's HTTP server. It takes no arguments; settings
// come from the environment and an optional .env file (see README.md).
#include <malloc.h>

#include "server/app.h"

int main() {
  // A list reply builds a few blocks of a few hundred kilobytes (its rows, its
  // text) per request. By default such blocks are mapped fresh and returned
  // to the system each time, and the page faults of touching them again cost
  // more than building the reply: keep them in the heap and keep freed memory
  // up to this bound. (Measured on the 150-row enquiry list: 2.0 ms of CPU
  // per request before, 0.7 ms after; jemalloc 0.9 ms, mimalloc 2.4 ms.)
  mallopt(M_MMAP_THRESHOLD, 4 * 1024 * 1024);
  mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
  kez::RunServer();
}
