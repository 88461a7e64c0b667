// UPDATE and DELETE over a table made through the host's data-set services, fed by a
// hand-built input that reads the target and delivers the record id with new values:
// staging and before-images under undo by the operator (restored last changed first, the
// tenth failure stopping the undo), a staged row changed since it was read on a re-read
// engine, a column the table will not change, an input without a leading record id, the
// output-row limit, and DELETE's check that the row is the current record, with and
// without an engine that answers for pending changes.
#include <stdlib.h>

#include <filesystem>

#include "driver/sqzmem.h"
#include "host/abi/m039_members.h"
#include "host/abi/m203_dataset.h"
#include "host/abi/m205_index.h"
#include "host/library/library.h"
#include "operators/sqxdlt.h"
#include "operators/sqxupd.h"
#include "records/ds_ref.h"
#include "records/sql_node.h"
#include "records/sql_symbol.h"
#include "tests/driver/exec_support.h"
#include "tests/operators/people_table.h"

namespace exec_test {
namespace {

using namespace qen::ds;

// Host services as the tests bend them.
using xoinfo_fn = int32_t (*)(handle*, int32_t, void*);
using xoupd_fn = int32_t (*)(record_request*);
using xvname_fn = int32_t (*)(handle*, int32_t, var_desc*);
xoinfo_fn g_real_xoinfo = nullptr;
xoupd_fn g_real_xoupd = nullptr;
xvname_fn g_real_xvname = nullptr;
bool g_no_engine_undo = false;
int g_rewrites = 0;
int g_fail_from = 0;  // rewrites from this one on (counted from 1) fail; 0 none
int g_fail_until = 0;  // ... up to this one (0: all later ones)
int32_t g_fixed_var = 0;  // this variable cannot be changed
std::vector<int> g_rewritten;  // the last byte of the record id of every rewrite

int32_t bent_xoinfo(handle* h, int32_t item, void* area) {
  if (item == 61 && g_no_engine_undo) return -1;
  return g_real_xoinfo(h, item, area);
}
int32_t bent_xoupd(record_request* r) {
  ++g_rewrites;
  g_rewritten.push_back(r->rid != nullptr ? r->rid[7] : 0);
  if (g_fail_from != 0 && g_rewrites >= g_fail_from && (g_fail_until == 0 || g_rewrites <= g_fail_until))
    return kCheckFailed;
  return g_real_xoupd(r);
}
int32_t bent_xvname(handle* h, int32_t var, var_desc* d) {
  int32_t rc = g_real_xvname(h, var, d);
  if (rc == 0 && var == g_fixed_var) d->flags |= 0x4;
  return rc;
}

// The input: reads the target through its handle and delivers the record id, then (for
// UPDATE) a new name and the age plus `add`. A changer may touch the table at the end.
struct reader_state {
  ds_ref* target = nullptr;
  double add = 0;
  bool with_name = false;
  int32_t wrong_id_at = 0;      // this row (from 1) names the record before it
  void (*at_end)(handle*) = nullptr;
  int32_t delivered = 0;
  uint8_t previous_id[8] = {};
};

int32_t reader_nothing(sql_node*, int32_t s) { return s; }
int32_t reader_get_next(sql_node* n, int32_t) {
  QxSt* st = qx_step(n);
  auto* r = static_cast<reader_state*>(st->op_state);
  auto* h = static_cast<handle*>(r->target->handle);
  record_request rq{h, nullptr, nullptr, 0, 0x40, 11};
  int32_t rc = h->read(&rq);
  if (rc == kEnd) {
    if (r->at_end != nullptr) r->at_end(h);
    return QX_EOF;
  }
  if (rc < 0) return QX_ERROR;
  ++r->delivered;
  auto* row = static_cast<uint8_t*>(st->produced_row);
  std::memcpy(row, r->delivered == r->wrong_id_at ? r->previous_id : h->rid, 8);
  std::memcpy(r->previous_id, h->rid, 8);
  int32_t at = 8;
  if (r->with_name) {
    std::memcpy(row + at, "Renamed ", 8);
    at += 8;
  }
  double age;
  std::memcpy(&age, h->record + 8, 8);
  age += r->add;
  if (st->produced_count > 1) std::memcpy(row + at, &age, 8);
  return QX_ROW;
}

struct person {
  std::string name;
  double age;
  bool operator==(const person&) const = default;
};

class UpdateDelete : public ExecFixture {
 protected:
  void SetUp() override {
    ExecFixture::SetUp();
    char tmpl[] = "/tmp/qenupdXXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
    ASSERT_EQ(qen::host::assign_library("T", dir), 0);
    g_real_xoinfo = reinterpret_cast<xoinfo_fn>(qen::host::lookup(203, 4));
    g_real_xoupd = reinterpret_cast<xoupd_fn>(qen::host::lookup(205, 1));
    g_real_xvname = reinterpret_cast<xvname_fn>(qen::host::lookup(39, 42));
    hook(203, 4, reinterpret_cast<void*>(&bent_xoinfo));
    hook(205, 1, reinterpret_cast<void*>(&bent_xoupd));
    hook(39, 42, reinterpret_cast<void*>(&bent_xvname));
    hook(30, xpmout_slot, reinterpret_cast<void*>(static_cast<xpm_fn>(&on_xpmlog)));
    g_no_engine_undo = false;
    g_rewrites = g_fail_from = g_fail_until = 0;
    g_fixed_var = 0;
    gcb->opts.output_row_limit = -1;
    gcb->error_limit = 100;
  }
  void TearDown() override {
    close_target();
    qen::host::end_statement(false);
    qen::host::deassign_library("T");
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    ExecFixture::TearDown();
  }
  // An empty library T for the next case.
  void fresh_library() {
    close_target();
    qen::host::end_statement(false);
    qen::host::deassign_library("T");
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    std::filesystem::create_directories(dir);
    ASSERT_EQ(qen::host::assign_library("T", dir), 0);
  }
  void close_target() {
    if (target.handle != nullptr) xoclose(static_cast<handle*>(target.handle), 0);
    target.handle = nullptr;
  }
  static open_request request(uint32_t mode) { return people_table::request(mode); }
  // PEOPLE: name $8, age 8; `rows` rows P1, P2, ... aged 10, 20, ...
  void make_table(int32_t rows) {
    std::vector<people_table::row> people;
    for (int32_t i = 1; i <= rows; ++i) people.push_back({"P" + std::to_string(i), 10.0 * i});
    people_table::make(people);
  }
  std::vector<person> contents() {
    close_target();
    open_request r = request(0x2000001);
    handle* h = nullptr;
    EXPECT_EQ(xoopen(&r, &h), 0);
    std::vector<person> out;
    for (;;) {
      record_request rq{h, nullptr, nullptr, 0, 0x40, 11};
      if (h->read(&rq) != 0) break;
      std::string name(reinterpret_cast<const char*>(h->record), 8);
      while (!name.empty() && name.back() == ' ') name.pop_back();
      double age;
      std::memcpy(&age, h->record + 8, 8);
      out.push_back({name, age});
    }
    xoclose(h, 0);
    return out;
  }
  std::vector<person> expected(int32_t rows, double add) {
    std::vector<person> out;
    for (int32_t i = 1; i <= rows; ++i) out.push_back({"P" + std::to_string(i), 10.0 * i + add});
    return out;
  }
  void open_target() {
    open_request r = request(0x11000008);
    handle* h = nullptr;
    ASSERT_EQ(xoopen(&r, &h), 0);
    target = ds_ref{};
    std::memcpy(target.libref, "T       ", 8);
    std::memcpy(target.name.name, "PEOPLE", 6);
    target.name.name_length = 6;
    target.handle = h;
    target.open_flags = 0x11000008;
    gcb->ds_list_head = &target;
  }
  // The statement also reads its target: rows are staged.
  void read_twice() {
    again = target;
    again.handle = nullptr;
    again.next = nullptr;
    target.next = &again;
  }
  sql_symbol* symbol(uint16_t kind, int32_t number, uint16_t type, uint16_t length) {
    auto* s = static_cast<sql_symbol*>(sqlmem(gcb, sizeof(sql_symbol), 2));
    std::memset(s, 0, sizeof *s);
    s->kind = kind;
    s->number = number;
    s->type = type;
    s->length = length;
    s->owner = kind == SYMK_R ? &target : nullptr;
    return s;
  }
  // The input: the record id (or, with `no_id`, a plain column), the name when asked, the age.
  sql_node* reader(double add, bool with_name, bool with_age = true, bool no_id = false) {
    sql_node* n = step_node(NK_FIL, "reader");
    qx_methods& m = qx_step(n)->m;
    m.init = m.open = m.close = m.term = &reader_nothing;
    m.get_next = &reader_get_next;
    QxSt* st = qx_step(n);
    auto* r = static_cast<reader_state*>(sqlmem(gcb, sizeof(reader_state), 2));
    *r = reader_state{};
    r->target = &target;
    r->add = add;
    r->with_name = with_name;
    st->op_state = r;
    int32_t at = 0, count = 0;
    const uint16_t id_type = no_id ? 2 : 0;
    columns[count++] = step_column{no_id ? symbol(SYMK_V, 1, 2, 8) : symbol(SYMK_R, 0, 0, 8), 0, 1, 8, id_type, 0, nullptr};
    at = 8;
    if (with_name) {
      columns[count++] = step_column{symbol(SYMK_U, 1, 2, 8), 0, 0, 8, 2, at, nullptr};
      at += 8;
    }
    if (with_age) {
      columns[count++] = step_column{symbol(SYMK_U, 2, 1, 8), 0, 0, 8, 1, at, nullptr};
      at += 8;
    }
    st->produced = columns;
    st->produced_count = count;
    st->row_length = at;
    return n;
  }
  reader_state* reader_of(sql_node* n) { return static_cast<reader_state*>(qx_step(n)->op_state); }
  sql_node* statement_node(int32_t kind, sql_node* input) {
    sql_node* n = step_node(kind, kind == NK_SUPD ? "sqxupd" : "sqxdlt");
    set_child(n, 0, input);
    if (kind == NK_SUPD) sqxupd(n);
    else sqxdlt(n);
    gcb->current_stmt = n;
    return n;
  }
  // Runs the statement the way execution does: init, then term.
  int32_t run(sql_node* root) {
    int32_t r = sqx_call(root, &qx_methods::init, 0);
    sqx_call(root, &qx_methods::term, 0);
    return r;
  }

  std::string dir;
  ds_ref target{}, again{};
  step_column columns[3];
};

TEST_F(UpdateDelete, OperatorUndoStagesAndRewritesEveryRowOnce) {
  gcb->opts.undo_policy = 3;
  g_no_engine_undo = true;
  make_table(4);
  open_target();
  sql_node* n = statement_node(NK_SUPD, reader(100, false));
  EXPECT_EQ(run(n), QX_ROW);
  EXPECT_EQ(g_rewrites, 4);
  EXPECT_EQ(gcb->counters.rows_processed, 4);
  EXPECT_EQ(record.count(714), 1);
  EXPECT_EQ(contents(), expected(4, 100));
}

struct undo_case {
  const char* what;
  int32_t rows, fail_from, fail_until;
  int32_t restored_rewrites;  // rewrites the undo tries
  bool gives_up;              // message 712
  std::vector<int> order;     // records rewritten, in order (when given)
};

TEST_F(UpdateDelete, OperatorUndoRestoresTheOldValues) {
  const undo_case cases[] = {
      // The third row fails: the images of all three are written back, last first.
      {"failure on the third staged row", 4, 3, 3, 3, false, {1, 2, 3, 3, 2, 1}},
      {"failure on the first staged row", 4, 1, 1, 1, false, {1, 1}},
      // Every rewrite from the twelfth fails: the undo gives up at the tenth failure.
      {"the undo fails ten times", 12, 12, 0, 10, true},
  };
  for (const undo_case& c : cases) {
    SCOPED_TRACE(c.what);
    fresh_library();
    make_table(c.rows);
    gcb->opts.undo_policy = 3;
    g_no_engine_undo = true;
    g_rewrites = 0;
    g_rewritten.clear();
    g_fail_from = c.fail_from;
    g_fail_until = c.fail_until;
    record.messages.clear();
    gcb->counters.rows_processed = 0;
    open_target();
    sql_node* n = statement_node(NK_SUPD, reader(100, false));
    EXPECT_EQ(run(n), QX_ERROR);
    EXPECT_EQ(record.count(709), 1);
    EXPECT_EQ(record.count(712), c.gives_up ? 1 : 0);
    EXPECT_EQ(g_rewrites, c.fail_from + c.restored_rewrites);
    if (!c.order.empty()) {
      EXPECT_EQ(g_rewritten, c.order);
    }
    g_fail_from = 0;
    if (!c.gives_up) {
      EXPECT_EQ(contents(), expected(c.rows, 0));
    }
  }
}

TEST_F(UpdateDelete, StagedRowsSpillThroughASmallBudget) {
  gcb->opts.undo_policy = 3;
  g_no_engine_undo = true;
  gcb->opts.page_size = 256;
  static char debug[200];
  std::memset(debug, ' ', sizeof debug);
  std::memcpy(debug, "zmempages=2", 11);  // one frame for each stream
  gcb->debug_text = debug;
  sqzmend(gcb);
  sqzmini(gcb);
  make_table(600);
  open_target();
  sql_node* n = statement_node(NK_SUPD, reader(1, false));
  EXPECT_EQ(run(n), QX_ROW);
  EXPECT_EQ(gcb->zmem_budget, 2);  // every page came back
  gcb->debug_text = nullptr;
  EXPECT_EQ(contents(), expected(600, 1));
}

// A re-read engine: another user changes the second row between staging and rewriting.
void someone_else_changes_row_2(handle* h) {
  uint8_t id[8] = {0, 0, 0, 0, 0, 0, 0, 2};
  record_request rq{h, id, nullptr, 0, 0, 2};
  ASSERT_EQ(xopnt(&rq), 0);
  rq.kind = 11;
  ASSERT_EQ(xoget(&rq), 0);
  double age = 99;
  std::memcpy(h->record + 8, &age, 8);
  ASSERT_EQ(g_real_xoupd(&rq), 0);
}

TEST_F(UpdateDelete, AStagedRowChangedSinceItWasReadIsSkipped) {
  for (int32_t policy : {1, 3}) {
    SCOPED_TRACE(policy == 1 ? "without undo" : "with undo");
    fresh_library();
    make_table(3);
    ASSERT_EQ(qen::host::begin_statement(), 0);
    gcb->opts.undo_policy = policy;
    gcb->status_flags = 0;
    gcb->counters.rows_processed = 0;
    record.messages.clear();
    open_target();
    static_cast<handle*>(target.handle)->engine_flag = 0x40;
    read_twice();
    sql_node* input = reader(100, false);
    reader_of(input)->at_end = &someone_else_changes_row_2;
    sql_node* n = statement_node(NK_SUPD, input);
    if (policy == 1) {
      EXPECT_EQ(run(n), QX_ROW);
      EXPECT_EQ(record.count(740), 1);
      EXPECT_NE(gcb->status_flags & SQ_ERROR, 0u);
      qen::host::end_statement(true);
      EXPECT_EQ(contents(), (std::vector<person>{{"P1", 110}, {"P2", 99}, {"P3", 130}}));
    } else {
      EXPECT_EQ(run(n), QX_ERROR);
      EXPECT_EQ(record.count(716), 1);
      EXPECT_EQ(target.handle, nullptr);  // abandoned to the engine
      qen::host::end_statement(true);
      EXPECT_EQ(contents(), expected(3, 0));
    }
  }
}

TEST_F(UpdateDelete, AColumnThatCannotBeChangedIsSkipped) {
  gcb->opts.undo_policy = 1;
  g_fixed_var = 1;
  make_table(2);
  open_target();
  sql_node* n = statement_node(NK_SUPD, reader(5, true));
  EXPECT_EQ(run(n), QX_ROW);
  EXPECT_EQ(record.count(715), 1);
  EXPECT_NE(gcb->status_flags & SQ_NOTE, 0u);
  EXPECT_EQ(contents(), expected(2, 5));  // names as they were, ages changed
}

TEST_F(UpdateDelete, NoColumnThatCanBeChangedUpdatesNothing) {
  gcb->opts.undo_policy = 1;
  g_fixed_var = 1;
  make_table(2);
  open_target();
  sql_node* n = statement_node(NK_SUPD, reader(5, true, false));
  run(n);
  EXPECT_EQ(record.count(715), 1);
  EXPECT_EQ(record.count(720), 1);
  EXPECT_EQ(g_rewrites, 0);
  EXPECT_EQ(contents(), expected(2, 0));
}

TEST_F(UpdateDelete, AnInputWithoutALeadingRecordIdIsRefused) {
  gcb->opts.undo_policy = 1;
  make_table(2);
  open_target();
  EXPECT_EQ(run(statement_node(NK_SUPD, reader(5, false, true, true))), QX_INTERNAL);
  EXPECT_EQ(run(statement_node(NK_SDEL, reader(0, false, false, true))), QX_INTERNAL);
  EXPECT_EQ(record.count(517), 1);
  EXPECT_EQ(g_rewrites, 0);
  EXPECT_EQ(contents(), expected(2, 0));
}

TEST_F(UpdateDelete, OutputRowLimitStopsTheRewrites) {
  gcb->opts.undo_policy = 1;
  gcb->opts.output_row_limit = 2;
  make_table(5);
  open_target();
  run(statement_node(NK_SUPD, reader(1, false)));
  EXPECT_EQ(g_rewrites, 2);
  EXPECT_EQ(record.count(708), 1);
  auto rows = contents();
  EXPECT_EQ(rows[1].age, 21);
  EXPECT_EQ(rows[2].age, 30);
}

TEST_F(UpdateDelete, DeleteRemovesEveryRowRead) {
  make_table(3);
  open_target();
  EXPECT_EQ(run(statement_node(NK_SDEL, reader(0, false, false))), QX_EOF);
  EXPECT_EQ(gcb->counters.rows_processed, 3);
  EXPECT_EQ(record.count(521), 1);
  EXPECT_TRUE(contents().empty());
}

TEST_F(UpdateDelete, DeleteOfARecordThatIsNotCurrentFails) {
  for (bool pending : {true, false}) {
    SCOPED_TRACE(pending ? "the engine answers for pending changes" : "changes stay");
    fresh_library();
    make_table(3);
    ASSERT_EQ(qen::host::begin_statement(), 0);
    g_no_engine_undo = !pending;
    record.messages.clear();
    record.debug.clear();
    gcb->counters.rows_processed = 0;
    open_target();
    sql_node* input = reader(0, false, false);
    reader_of(input)->wrong_id_at = 2;
    EXPECT_EQ(run(statement_node(NK_SDEL, input)), QX_ERROR);
    ASSERT_EQ(record.debug.size(), 1u);
    EXPECT_EQ(record.debug[0], "SQXDLT: record to be deleted is not current.");
    EXPECT_EQ(record.count(519), pending ? 1 : 0);
    EXPECT_EQ(target.handle == nullptr, pending);
    qen::host::end_statement(true);
    EXPECT_EQ(contents().size(), pending ? 3u : 2u);
  }
}

}  // namespace
}  // namespace exec_test
