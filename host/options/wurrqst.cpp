// The prompt service: asks the user whether to go on. Without a terminal on standard
// input the answer is "no", so scripts never wait.
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <string>

#include "host/abi/m030_supervisor.h"
#include "host/kernel/kernel.h"
#include "host/print/print.h"

namespace qen::host {
namespace {

int32_t h_wurrqst(const char* prompt, const char*) {
  print_flush(destination::log);
  if (!isatty(STDIN_FILENO)) return 0;
  std::fprintf(stderr, "%s (yes/no) ", prompt ? prompt : "Continue?");
  std::fflush(stderr);
  char line[64];
  if (std::fgets(line, sizeof line, stdin) == nullptr) return 0;
  std::string a;
  for (char* p = line; *p && *p != '\n'; ++p) a += static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
  return (a == "y" || a == "yes") ? 1 : 0;
}

registrar r([] { QEN_PROVIDE(wurrqst, &h_wurrqst); });

}  // namespace
}  // namespace qen::host
