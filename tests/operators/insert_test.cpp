// INSERT over a table made through the host's data-set services, with hand-built plans:
// VALUES rows, refused values and rows counted once, the failure summary without undo,
// undo by the engine and by the operator, SET clauses, rows of a query added directly or
// staged (spilling through the procedure's page memory), and the output-row limit.
#include <stdlib.h>

#include <filesystem>

#include "driver/sqzmem.h"
#include "driver/sqxinterp.h"
#include "host/abi/m203_dataset.h"
#include "host/library/library.h"
#include "operators/sqxins.h"
#include "operators/sqxundo.h"
#include "records/ds_ref.h"
#include "records/sql_node.h"
#include "records/sql_symbol.h"
#include "tests/driver/exec_support.h"
#include "tests/operators/people_table.h"

namespace exec_test {
namespace {

using namespace qen::ds;

using xoinfo_fn = int32_t (*)(handle*, int32_t, void*);
// Holds the genuine information service, which the replacement below forwards to.
xoinfo_fn g_real_xoinfo = nullptr;
bool g_no_engine_undo = false;
int32_t no_engine_undo_xoinfo(handle* h, int32_t item, void* area) {
  // Only item 61 is answered differently, and only while the flag is set. The insert then sees an
  // engine without undo and has to remove its rows itself.
  if (item == 61 && g_no_engine_undo) return -1;
  return g_real_xoinfo(h, item, area);
}

// The name is kept without trailing blanks, so a missing character value reads as an empty string.
struct row_seen {
  std::string name;
  double age;
};

class Insert : public ExecFixture {
 protected:
  void SetUp() override {
    ExecFixture::SetUp();
    char tmpl[] = "/tmp/qeninsXXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
    ASSERT_EQ(qen::host::assign_library("T", dir), 0);
    // The genuine service must be looked up before the hook goes in; afterwards the lookup could
    // return the replacement, which would then call itself without end.
    g_real_xoinfo = reinterpret_cast<xoinfo_fn>(qen::host::lookup(203, 4));
    hook(203, 4, reinterpret_cast<void*>(&no_engine_undo_xoinfo));
    // The flag is a global that one test sets, so it is cleared here for the next one.
    g_no_engine_undo = false;
    make_table();
    gcb->opts.output_row_limit = -1;
  }
  // The handle is closed before the statement ends and the library is released, and the directory
  // goes only after that. The symbols are freed here because the nodes merely point to them.
  void TearDown() override {
    close_target();
    qen::host::end_statement(false);
    qen::host::deassign_library("T");
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    for (sql_symbol* s : symbols) std::free(s);
    ExecFixture::TearDown();
  }
  // Clearing the handle makes a second call harmless: contents() closes the target and TearDown
  // does so again. A handle the operator has already given up is null and is skipped too.
  void close_target() {
    if (target.handle != nullptr) xoclose(static_cast<handle*>(target.handle), 0);
    target.handle = nullptr;
  }

  static open_request request(uint32_t mode) { return people_table::request(mode); }
  // PEOPLE: name $8, age 8; two rows.
  void make_table() { people_table::make({{"Ann", 31}, {"Bob", 25}}); }
  // Every row of PEOPLE, in order.
  std::vector<row_seen> contents() {
    // The inserting handle is closed before the table is opened for reading, so a test calls this
    // only after its run.
    close_target();
    open_request r = request(0x2000001);
    handle* h = nullptr;
    EXPECT_EQ(xoopen(&r, &h), 0);
    std::vector<row_seen> out;
    // The first read uses kind 1 and the later ones kind 11. Any nonzero result ends the loop, so
    // a read error looks like the end of the table and shows up as a wrong row count.
    for (int kind = 1;; kind = 11) {
      record_request rq{h, nullptr, nullptr, 0, 0x40, kind};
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

  // The zeroed symbol is entered in the symbols list, which is what gets it freed in TearDown. The
  // length is 8 for both columns, numeric and character.
  sql_symbol* symbol(const char* name, int32_t number, uint16_t type) {
    auto* s = static_cast<sql_symbol*>(std::calloc(1, sizeof(sql_symbol)));
    symbols.push_back(s);
    s->kind = SYMK_V;
    s->number = number;
    s->type = type;
    s->length = 8;
    s->name_length = static_cast<uint16_t>(std::strlen(name));
    std::memcpy(s->name, name, s->name_length);
    return s;
  }
  sql_node* sym_leaf(sql_symbol* s) {
    sql_node* n = holder(NK_SYM);
    as_sym(n)->symbol = s;
    return n;
  }
  sql_node* num(double v) {
    sql_node* n = holder(NK_LITN);
    as_litn(n)->value = v;
    return n;
  }
  // The text lives inside the leaf and text points at it, so the leaf must stay where it is. Only
  // the length marks the end, as no terminator is copied.
  sql_node* chr(const char* t) {
    sql_node* n = holder(NK_LITC);
    leaf_text* p = as_text(n);
    p->length = static_cast<int16_t>(std::strlen(t));
    std::memcpy(p->inline_text, t, static_cast<size_t>(p->length));
    p->text = p->inline_text;
    return n;
  }
  // The INSERT step over T.PEOPLE with the columns (name, age) or (age).
  sql_node* insert_node(bool both, sql_node* source) {
    open_request r = request(0x11000008);
    handle* h = nullptr;
    EXPECT_EQ(xoopen(&r, &h), 0);
    target = ds_ref{};
    std::memcpy(target.libref, "T       ", 8);
    std::memcpy(target.name.name, "PEOPLE", 6);
    target.name.name_length = 6;
    target.handle = h;
    target.open_flags = 0x11000008;
    // The list must start at this entry, because query_insert hangs a second reference to the same
    // table behind it.
    gcb->ds_list_head = &target;
    name_sym = symbol("name", 1, 2);
    age_sym = symbol("age", 2, 1);
    sql_node* cols = holder(NK_OBJ);
    if (both) set_child(cols, 0, sym_leaf(name_sym));
    // Age is child 1 after name, or child 0 when it stands alone. A VALUES row must list its
    // values in this same order.
    set_child(cols, both ? 1 : 0, sym_leaf(age_sym));
    sql_node* leaf = holder(NK_TABL);
    as_tabl(leaf)->ref = &target;
    sql_node* n = step_node(NK_SINS, "sqxins");
    set_child(n, 0, cols);
    set_child(n, 1, leaf);
    set_child(n, 2, source);
    // The installer runs once columns, target and source hang at children 0, 1 and 2.
    sqxins(n);
    return n;
  }
  sql_node* values(std::initializer_list<std::vector<sql_node*>> rows) {
    sql_node* v = holder(NK_IVAL);
    int i = 0;
    for (const auto& row : rows) {
      sql_node* r = holder(NK_OBJ);
      for (size_t k = 0; k < row.size(); ++k) set_child(r, static_cast<int32_t>(k), row[k]);
      set_child(v, i++, r);
    }
    return v;
  }
  // The query form: the test source's numbers go to age.
  sql_node* query_insert(int32_t rows, bool reads_target) {
    sql_node* src = source(rows);
    QxSt* in = qx_step(src);
    // The column arrays are members of the fixture because the steps keep only pointers to them,
    // which are still used in run() after this function returns.
    produced[0] = step_column{nullptr, 0, 0, 8, 1, 0, nullptr};
    in->produced = produced;
    in->produced_count = 1;
    sql_node* n = insert_node(false, src);
    computed[0] = step_column{age_sym, 0, 0, 8, 1, 0, nullptr};
    qx_step(n)->computed = computed;
    qx_step(n)->computed_count = 1;
    // A second reference to the same table makes the query look as if it reads the table being
    // filled, the case where rows are staged first. It carries no handle, so the one open handle
    // has a single owner, and its next is null to end the list.
    if (reads_target) {
      again = target;
      again.handle = nullptr;
      again.next = nullptr;
      target.next = &again;
    }
    return n;
  }
  // The whole insert happens inside the init call. The tests expect 0 from the VALUES form and
  // QX_EOF from the query form when all goes well.
  int32_t run(sql_node* root) { return sqx_call(root, &qx_methods::init, 0); }

  std::string dir;
  ds_ref target{}, again{};
  sql_symbol *name_sym = nullptr, *age_sym = nullptr;
  std::vector<sql_symbol*> symbols;
  step_column produced[1], computed[2];
};

TEST_F(Insert, ValuesRowsAreAdded) {
  gcb->opts.undo_policy = 1;
  sql_node* n = insert_node(true, values({{chr("Cy"), num(40)}, {chr("Dee"), num(22)}, {chr("Eve"), num(30)}}));
  EXPECT_EQ(run(n), 0);
  EXPECT_EQ(gcb->counters.rows_processed, 3);
  EXPECT_EQ(record.count(760), 1);
  auto rows = contents();
  // Two rows were there before, so the added ones start at index 2.
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_EQ(rows[2].name, "Cy");
  EXPECT_EQ(rows[4].age, 30);
}

TEST_F(Insert, ARefusedRowIsCountedOnceAndSummarised) {
  gcb->opts.undo_policy = 1;
  gcb->error_limit = 100;
  // The second row has two values the table refuses: too long for $8, and text for a number.
  sql_node* n = insert_node(true, values({{chr("Cy"), num(40)}, {chr("MUCHTOOLONG"), chr("x")}, {chr("Eve"), num(30)}}));
  EXPECT_EQ(run(n), 0);
  // Two refused values in one row still cost one row: 3 - 1 = 2 processed and a single summary
  // message.
  EXPECT_EQ(gcb->counters.rows_processed, 2);
  EXPECT_EQ(record.count(740), 1);
  EXPECT_NE(gcb->status_flags & SQ_ERROR, 0u);
  auto rows = contents();
  ASSERT_EQ(rows.size(), 5u);  // the refused row is added with its values missing
  EXPECT_EQ(rows[3].name, "");
}

// The table's add refuses its second call.
record_method g_real_add = nullptr;
int g_adds = 0;
// The counter rises before the comparison, so exactly the second call fails and the others reach
// the table. It has to be reset before each run.
int32_t second_add_fails(record_request* r) { return ++g_adds == 2 ? kBadArgument : g_real_add(r); }

TEST_F(Insert, ARowWithARefusedValueAndAFailedAddCountsOnce) {
  gcb->opts.undo_policy = 1;
  gcb->error_limit = 100;
  sql_node* n = insert_node(true, values({{chr("Cy"), num(40)}, {chr("MUCHTOOLONG"), chr("x")}, {chr("Eve"), num(30)}}));
  auto* h = static_cast<handle*>(target.handle);
  g_real_add = h->add;
  g_adds = 0;
  h->add = &second_add_fails;
  EXPECT_EQ(run(n), 0);
  // The genuine method goes back before contents() closes the handle.
  h->add = g_real_add;
  // The second row fails twice, first on its values and then on the add, yet it is taken off once.
  // Unlike in the test before, it never reaches the table, which ends with 2 + 2 = 4 rows.
  EXPECT_EQ(gcb->counters.rows_processed, 2);
  EXPECT_EQ(record.count(563), 1);
  EXPECT_EQ(record.count(740), 1);
  EXPECT_EQ(contents().size(), 4u);
}

TEST_F(Insert, RequiredWithEngineUndoLeavesTheTable) {
  gcb->opts.undo_policy = 3;
  // The statement is opened before the insert opens the table, so that the engine can take back
  // the first row, already added when the second one is refused.
  ASSERT_EQ(qen::host::begin_statement(), 0);
  sql_node* n = insert_node(true, values({{chr("Cy"), num(40)}, {chr("MUCHTOOLONG"), num(1)}, {chr("Eve"), num(30)}}));
  EXPECT_EQ(run(n), QX_ERROR);
  EXPECT_EQ(target.handle, nullptr);  // abandoned to the engine
  // Ending the statement with false drops the added row, so it must come before the table is read
  // again.
  qen::host::end_statement(false);
  auto rows = contents();
  EXPECT_EQ(rows.size(), 2u);
}

TEST_F(Insert, RequiredWithOperatorUndoRemovesTheAddedRows) {
  gcb->opts.undo_policy = 3;
  g_no_engine_undo = true;
  // The refused value stands in the last row, so two rows are already in the table and the
  // operator has to delete both of them.
  sql_node* n = insert_node(true, values({{chr("Cy"), num(40)}, {chr("Dee"), num(41)}, {chr("MUCHTOOLONG"), num(1)}}));
  EXPECT_EQ(run(n), QX_ERROR);
  EXPECT_EQ(record.count(558), 1);
  EXPECT_EQ(record.count(560), 0);
  auto rows = contents();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[1].name, "Bob");
}

TEST_F(Insert, QueryRowsDirect) {
  gcb->opts.undo_policy = 1;
  sql_node* n = query_insert(50, false);
  EXPECT_EQ(run(n), QX_EOF);
  EXPECT_EQ(gcb->counters.rows_processed, 50);
  auto rows = contents();
  ASSERT_EQ(rows.size(), 52u);
  double sum = 0;
  for (size_t i = 2; i < rows.size(); ++i) sum += rows[i].age;
  // The source delivers 1 to 50, so the ages after the two original rows add up to 50 * 51 / 2 =
  // 1275.
  EXPECT_EQ(sum, 50 * 51 / 2);
}

TEST_F(Insert, QueryRowsStagedThroughASmallBudgetArriveOnce) {
  gcb->opts.undo_policy = 2;
  gcb->opts.page_size = 256;
  static char debug[200];
  std::memset(debug, ' ', sizeof debug);
  std::memcpy(debug, "zmempages=1", 11);
  gcb->debug_text = debug;
  // The page memory is shut down and set up again so that it takes the new page size and the
  // one-page budget from the debug text.
  sqzmend(gcb);
  sqzmini(gcb);
  sql_node* n = query_insert(3000, true);
  EXPECT_EQ(run(n), QX_EOF);
  EXPECT_EQ(gcb->counters.rows_processed, 3000);
  EXPECT_EQ(gcb->zmem_budget, 1);  // every page came back
  gcb->debug_text = nullptr;
  auto rows = contents();
  ASSERT_EQ(rows.size(), 3002u);
  // One counter per age, with index 0 unused. A row lost in staging leaves a 0 and one added twice
  // leaves a 2, which the row total alone could hide if both happened.
  std::vector<int> seen(3001, 0);
  for (size_t i = 2; i < rows.size(); ++i) seen[static_cast<size_t>(rows[i].age)] += 1;
  for (int v = 1; v <= 3000; ++v) ASSERT_EQ(seen[static_cast<size_t>(v)], 1) << v;
}

TEST_F(Insert, OutputRowLimitStopsTheRows) {
  gcb->opts.undo_policy = 1;
  gcb->opts.output_row_limit = 2;
  sql_node* n = query_insert(5, false);
  run(n);
  // The source offers five rows and the limit lets two in, so the table ends with 2 + 2 = 4 and
  // the limit message appears once.
  EXPECT_EQ(gcb->counters.rows_processed, 2);
  EXPECT_EQ(record.count(557), 1);
  EXPECT_EQ(contents().size(), 4u);
}

}  // namespace
}  // namespace exec_test
