// Timed program: rows read through the view engine's row requests, as another host
// component reads a view. A table of ROWS rows (default 1048576) and a view over it are
// made in WORK; the view is opened through the engine and read to the end with "next"
// requests, once keeping the rows for positioning (random access) and once forward
// only, then the same rows are read through the same view opened for update (the stash
// keeps record ids and every row is read again through the plan only when asked for by
// number). Prints rows per second for each. Not run by the tests.
//   build/bench/bench_view_engine [ROWS]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "host/library/library.h"
#include "tools/host_client/host_client.h"

namespace {

using namespace qen::esql;
using qen::host_client::submit;

double read_view(engine_vector* vector, uint32_t mode, long long* rows) {
  open_request request{};
  open_record record{};
  if (qen::host_client::open_view(vector, "v", mode, &request, &record) != 0) {
    std::fprintf(stderr, "bench_view_engine: the view does not open\n");
    std::exit(1);
  }
  auto get = reinterpret_cast<esorow_fn>(vector->words[kEsoget]);
  const auto start = std::chrono::steady_clock::now();
  row_request r{};
  r.open = &record;
  r.kind = kReqFirst;
  long long n = 0;
  double sum = 0;
  while (get(&r) == 0) {
    double v = 0;
    std::memcpy(&v, r.row, sizeof v);
    sum += v;
    ++n;
    r.kind = kReqNext;
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  reinterpret_cast<esoclos_fn>(vector->words[kEsoclos])(&record, 0);
  *rows = n;
  if (sum < 0) std::printf("%f\n", sum);  // keeps the reads
  return seconds;
}

}  // namespace

int main(int argc, char** argv) {
  const long long wanted = argc > 1 ? std::atoll(argv[1]) : 1048576;
  long long n = 4;
  int doublings = 0;
  while (n < wanted) {
    n *= 2;
    ++doublings;
  }
  qen::host::start({QEN_MODULE_DIR});
  if (qen::host::make_work_library() != 0 || qen::host::load_all_modules() != 0) return 1;
  std::string setup =
      "create table t (id num, name char(20), x num);\n"
      "insert into t values (1, 'alpha', 1.5) values (2, 'beta', 2.5) values (3, 'gamma', 3.5) values (4, 'delta', 4.5);\n";
  for (int i = 0; i < doublings; ++i) setup += "insert into t select id, name, x from t;\n";
  setup += "create view v as select id, name, x from t where x > 0;\n";
  // Notes (the table read while it is written) are no failure.
  if (const int32_t rc = submit(setup); rc < 0 || rc >= 8) return 1;
  engine_vector* vector = qen::host_client::engine(QEN_MODULE_DIR);
  if (vector == nullptr) return 1;
  struct run {
    const char* what;
    uint32_t mode;
  };
  const run runs[] = {{"random access", 0x1 | 0x5800000}, {"forward only", 0x1}, {"for update", 0x8 | 0x5800000}};
  for (const run& r : runs) {
    long long rows = 0;
    const double seconds = read_view(vector, r.mode, &rows);
    std::printf("view engine, %s: %lld rows in %.3f s, %.0f rows/s\n", r.what, rows, seconds, rows / seconds);
  }
  reinterpret_cast<eshterm_fn>(vector->words[kEshterm])(vector);
  qen::host::remove_work_library();
  return 0;
}
