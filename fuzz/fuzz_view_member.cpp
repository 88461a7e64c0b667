// Fuzz target of stored view members: the input is the whole byte image of a view member
// (header, version, body length and the stored tree). It is written as the member of a
// view, which is then read through a statement and opened through the view engine. A
// damaged member must fail with a message (or run, when it still reads as a tree), and
// the next statement must run; a crash, a hang or a sanitizer report is a fault.
//
// With QEN_FUZZ_WRITE_SEEDS=DIR set, the target writes its seed corpus into DIR and
// stops: a real member of a view and damaged copies of it (lengths that cannot be right,
// bodies cut short), made by this host so that the seeds always match its member format.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "host/abi/esql_engine.h"
#include "host/kernel/kernel.h"
#include "host/library/library.h"
#include "host/macro/macro.h"
#include "records/global.h"
#include "tools/host_client/host_client.h"

namespace {

using namespace qen::esql;
using qen::host_client::submit;

constexpr size_t kHeader = 64;
constexpr size_t kVersion = 200;

engine_vector* g_vector = nullptr;

// The host with WORK, the four modules, a table and a view; the view engine set up as
// the host's engine loader does. Held for the life of the process.
void start() {
  if (g_vector != nullptr) return;
  const char* base = std::getenv("TMPDIR");
  std::string folder = std::string(base && *base ? base : "/tmp") + "/qen-fuzz-view-XXXXXX";
  if (mkdtemp(folder.data()) == nullptr) std::abort();
  setenv("TMPDIR", folder.c_str(), 1);
  if (chdir(folder.c_str()) != 0) std::abort();
  qen::host::start({QEN_MODULE_DIR});
  if (qen::host::make_work_library() != 0 || qen::host::load_all_modules() != 0) std::abort();
  if (submit("create table e (id num, dept char(4));\n"
             "insert into e values (1, 'A') values (2, 'B');\n"
             "create view good as select id, dept from e where dept = 'A' order by id;\n") != 0)
    std::abort();
  g_vector = qen::host_client::engine(QEN_MODULE_DIR);
  if (g_vector == nullptr) std::abort();
}

void write_seeds(const char* dir) {
  const std::string good = qen::host_client::read_member("good");
  if (good.size() <= kHeader + kVersion + 4) std::abort();
  const std::string head = good.substr(0, kHeader + kVersion);
  const std::string body = good.substr(kHeader + kVersion + 4);
  auto word = [](uint32_t n) { return std::string(reinterpret_cast<const char*>(&n), 4); };
  const std::string seeds[] = {
      good,
      head + word(0) + body,
      head + word(3) + body,
      head + word(0x80000010u) + body,
      head + word(static_cast<uint32_t>(body.size())) + body.substr(0, body.size() / 2),
      good.substr(0, kHeader + 10),
  };
  std::filesystem::create_directories(dir);
  int n = 0;
  for (const std::string& s : seeds) {
    std::ofstream f(std::string(dir) + "/member" + std::to_string(++n), std::ios::binary);
    f.write(s.data(), static_cast<std::streamsize>(s.size()));
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  start();
  if (const char* dir = std::getenv("QEN_FUZZ_WRITE_SEEDS")) {
    write_seeds(dir);
    std::exit(0);
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!qen::host_client::write_member("bad", data, size)) std::abort();
  submit("select * from bad;\n");
  open_request request{};
  open_record record{};
  if (qen::host_client::open_view(g_vector, "bad", 0x1 | 0x5800000, &request, &record) >= 0) {
    row_request r{};
    r.open = &record;
    r.kind = kReqFirst;
    for (int i = 0; i < 100 && reinterpret_cast<esorow_fn>(g_vector->words[kEsoget])(&r) == 0; ++i) r.kind = kReqNext;
    reinterpret_cast<esoclos_fn>(g_vector->words[kEsoclos])(&record, 0);
  } else if (record.esdcb != nullptr) {
    std::abort();  // a failed open leaves nothing open
  }
  // Whatever the member held, the next statement runs.
  if (submit("select count(*) from e;\n") != 0 || qen::host::macro_get("SQLRC").value_or("") != "0") std::abort();
  return 0;
}
