// Fuzz target of a whole program: the input is the text of a program of SQL statements,
// run through the front end in this process as qensql would run it (host start, WORK,
// the four modules, the statement loop, termination). Each run works in a private
// temporary folder: the program file, WORK and every table live there, the current
// folder is that folder and TMPDIR points into it, so nothing is written elsewhere.
// A failed statement is an answer; a crash, a hang or a sanitizer report is a fault.
#include <dlfcn.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "tools/qensql/frontend.h"

namespace {

// The host unloads the modules at the end of every run; the fuzzer's coverage counters
// live inside them, so each module is held loaded here for the life of the process.
void hold_modules() {
  for (const char* name : {"libqensqx.so", "libqensqlp.so", "libqensqlu.so", "libqenesql.so"}) {
    const std::string path = std::string(QEN_MODULE_DIR) + "/" + name;
    if (dlopen(path.c_str(), RTLD_NOW | RTLD_NODELETE) == nullptr) std::abort();
  }
}

const std::string& private_folder() {
  static const std::string folder = [] {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/qen-fuzz-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    const std::string work = pattern + "/tmp";
    std::filesystem::create_directory(work);
    setenv("TMPDIR", work.c_str(), 1);
    if (chdir(pattern.c_str()) != 0) std::abort();
    hold_modules();
    return pattern;
  }();
  return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string program = private_folder() + "/program.sql";
  FILE* f = std::fopen(program.c_str(), "wb");
  if (f == nullptr) std::abort();
  if (size > 0 && std::fwrite(data, 1, size, f) != size) std::abort();
  std::fclose(f);

  qen::frontend::settings s;
  s.program = program;
  s.module_dir = QEN_MODULE_DIR;
  s.loop_limit = 200000;        // a runaway join stops with a note, not a hang
  s.output_row_limit = 10000;
  s.option_bits = 0;
  qen::frontend::run(s);

  // Whatever the program left behind (WORK is removed by the run itself) goes too.
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(private_folder() + "/tmp", ec))
    std::filesystem::remove_all(entry.path(), ec);
  return 0;
}
