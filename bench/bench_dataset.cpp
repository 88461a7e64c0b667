// Rows per second of the data set services: a sequential read of 10 million 64-byte
// records and the add of 1 million, each beside the same work in SQLite (one table of
// four REAL columns and one 32-character TEXT, a prepared statement, one transaction).
// QEN_BENCH_SCALE=N divides the row counts by N for a quick run.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "host/abi/m203_dataset.h"
#include "host/kernel/kernel.h"
#include "host/library/library.h"

#ifdef QEN_BENCH_SQLITE
#include <sqlite3.h>
#endif

namespace {

using namespace qen::ds;

// Divides a row count by QEN_BENCH_SCALE. An unset variable, text that is not a number (atoll
// gives 0) and values of 1 or less keep the full count. The division truncates: a scale of 3 turns
// 10,000,000 into 3,333,333.
int64_t scaled(int64_t rows) {
  const char* s = std::getenv("QEN_BENCH_SCALE");
  int64_t scale = s ? std::atoll(s) : 1;
  return scale > 1 ? rows / scale : rows;
}

// Both counts are fixed during static initialization, so the variable must be set before the
// process starts.
const int64_t kReadRows = scaled(10'000'000);
const int64_t kAddRows = scaled(1'000'000);

// A scratch folder removed at exit.
struct scratch {
  std::string dir;
  scratch() {
    // mkdtemp overwrites the X characters in place, so the template has to be a writable array and
    // not a pointer to a literal.
    char tmpl[] = "/tmp/qenbenchXXXXXX";
    if (mkdtemp(tmpl) == nullptr) std::abort();
    dir = tmpl;
  }
  ~scratch() {
    // The error_code overload reports a failed removal through ec instead of throwing out of a
    // destructor.
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
};

scratch& lmdb_dir() {
  static scratch s;
  return s;
}

void host_up() {
  // The lambda runs on the first call only, so the host starts once however many benchmarks call
  // this.
  static bool up = [] {
    qen::host::start();
    return qen::host::assign_library("B", lmdb_dir().dir) == 0;
  }();
  if (!up) std::abort();
}

open_request request(const std::string& name, uint32_t mode) {
  open_request r{};
  // The libref field is eight bytes padded with blanks; it names the library B that host_up
  // assigns.
  std::memcpy(r.libref, "B       ", 8);
  r.name_length = static_cast<int16_t>(name.size());
  std::memcpy(r.name, name.data(), name.size());
  r.open_flags = mode;
  return r;
}

// Four numbers and a 32-character text: 64 bytes a record.
void fill(const std::string& name, int64_t rows) {
  qen::host::begin_statement();
  open_request r = request(name, 0x2000002);
  handle* h = nullptr;
  if (xoopen(&r, &h) != 0) std::abort();
  static const char* names[5] = {"A", "B", "C", "D", "T"};
  var_desc d[5];
  for (int i = 0; i < 5; ++i) {
    xvnamei(&d[i]);
    d[i].name = names[i];
    d[i].name_length = 1;
    d[i].type = i < 4 ? 1 : 2;
    d[i].length = i < 4 ? 8 : 32;
  }
  // The variables are declared before the first add. Their order and lengths give the layout
  // filled below: numbers at bytes 0, 8, 16 and 24, text at 32 to 63.
  if (xvputt(h, 5, d) != 0) std::abort();
  record_request add{h, nullptr, nullptr, 0, 0, 0};
  for (int64_t i = 0; i < rows; ++i) {
    // Row 1500 holds 1500, 750, 500 and -1500.
    double v[4] = {double(i), double(i) * 0.5, double(i % 1000), -double(i)};
    std::memcpy(h->record, v, 32);
    std::memset(h->record + 32, 'x', 32);
    if (h->add(&add) != 0) std::abort();
  }
  if (xoclose(h, 0) != 0) std::abort();
  qen::host::end_statement(true);
}

void BM_DatasetSequentialRead(benchmark::State& state) {
  host_up();
  // The static initializer fills the table once, before the timed loop, so the writing is not
  // counted as reading.
  static bool filled = (fill("READ", kReadRows), true);
  (void)filled;
  for (auto _ : state) {
    open_request r = request("READ", 0x2000001);
    handle* h = nullptr;
    if (xoopen(&r, &h) != 0) std::abort();
    record_request next{h, nullptr, nullptr, 0, 0x40, 11};
    int64_t n = 0;
    double sum = 0;
    // Any nonzero return ends the loop, an error as well as the end of the data; the row count
    // check below tells a short read from a full one.
    while (h->read(&next) == 0) {
      double a;
      std::memcpy(&a, h->record, 8);
      sum += a;
      ++n;
    }
    benchmark::DoNotOptimize(sum);
    xoclose(h, 0);
    if (n != kReadRows) state.SkipWithError("short read");
  }
  // Three iterations at full scale count 30 million items, from which the library derives rows per
  // second.
  state.SetItemsProcessed(state.iterations() * kReadRows);
}
BENCHMARK(BM_DatasetSequentialRead)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_DatasetAdd(benchmark::State& state) {
  host_up();
  int64_t round = 0;
  // A new name each round (ADD0, ADD1, ADD2) makes every iteration fill its own table. Opening,
  // declaring and closing it are timed along with the adds.
  for (auto _ : state) fill("ADD" + std::to_string(round++), kAddRows);
  state.SetItemsProcessed(state.iterations() * kAddRows);
}
BENCHMARK(BM_DatasetAdd)->Unit(benchmark::kMillisecond)->Iterations(3);

#ifdef QEN_BENCH_SQLITE

sqlite3* sqlite_db() {
  static scratch s;
  static sqlite3* db = [] {
    sqlite3* d = nullptr;
    if (sqlite3_open((s.dir + "/bench.db").c_str(), &d) != SQLITE_OK) std::abort();
    sqlite3_exec(d, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;", nullptr, nullptr, nullptr);
    return d;
  }();
  return db;
}

void sqlite_fill(const std::string& name, int64_t rows) {
  sqlite3* db = sqlite_db();
  std::string create = "CREATE TABLE " + name + " (a REAL, b REAL, c REAL, d REAL, t TEXT)";
  if (sqlite3_exec(db, create.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) std::abort();
  // Without an explicit transaction SQLite would commit after each insert, and the commits would
  // dominate the time.
  sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
  sqlite3_stmt* st = nullptr;
  std::string insert = "INSERT INTO " + name + " VALUES (?, ?, ?, ?, ?)";
  sqlite3_prepare_v2(db, insert.c_str(), -1, &st, nullptr);
  const std::string text(32, 'x');
  for (int64_t i = 0; i < rows; ++i) {
    sqlite3_bind_double(st, 1, double(i));
    sqlite3_bind_double(st, 2, double(i) * 0.5);
    sqlite3_bind_double(st, 3, double(i % 1000));
    sqlite3_bind_double(st, 4, -double(i));
    // SQLITE_STATIC makes SQLite use the buffer without copying it, so text must stay alive and
    // unchanged while it is bound.
    sqlite3_bind_text(st, 5, text.data(), 32, SQLITE_STATIC);
    if (sqlite3_step(st) != SQLITE_DONE) std::abort();
    // A stepped statement must be reset before new values can be bound to it.
    sqlite3_reset(st);
  }
  sqlite3_finalize(st);
  if (sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) std::abort();
}

void BM_SqliteSequentialRead(benchmark::State& state) {
  static bool filled = (sqlite_fill("READ", kReadRows), true);
  (void)filled;
  sqlite3* db = sqlite_db();
  for (auto _ : state) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT a, b, c, d, t FROM READ", -1, &st, nullptr);
    int64_t n = 0;
    double sum = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
      sum += sqlite3_column_double(st, 0);
      // Fetching the text makes SQLite deliver that column too, although the sum uses only the
      // first.
      benchmark::DoNotOptimize(sqlite3_column_text(st, 4));
      ++n;
    }
    sqlite3_finalize(st);
    benchmark::DoNotOptimize(sum);
    if (n != kReadRows) state.SkipWithError("short read");
  }
  state.SetItemsProcessed(state.iterations() * kReadRows);
}
BENCHMARK(BM_SqliteSequentialRead)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SqliteAdd(benchmark::State& state) {
  int64_t round = 0;
  // The names must differ here, because CREATE TABLE fails on an existing table and sqlite_fill
  // then aborts.
  for (auto _ : state) sqlite_fill("ADD" + std::to_string(round++), kAddRows);
  state.SetItemsProcessed(state.iterations() * kAddRows);
}
BENCHMARK(BM_SqliteAdd)->Unit(benchmark::kMillisecond)->Iterations(3);

#endif

}  // namespace

BENCHMARK_MAIN();
