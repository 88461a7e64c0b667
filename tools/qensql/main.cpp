// qensql: runs a program of SQL statements as one procedure invocation.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/kernel/kernel.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: qensql [options] PROGRAM.sql\n");
    return 2;
  }
  qen::host::start();
  int rc = qen::host::load_all_modules();
  qen::host::stop();
  return rc < 0 ? 2 : 0;
}
