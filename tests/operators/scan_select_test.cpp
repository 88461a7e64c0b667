// The table scan, the filter and the select result over a table made through the
// host's data-set services, with hand-built plan steps: WHERE installed in the table,
// the input- and output-row limits, labels and formats of the output columns, the "Row"
// column, the empty result, the INTO targets read back from the macro table, and keyed
// access by an index as an index join drives it.
#include <stdlib.h>
#include <strings.h>

#include <filesystem>
#include <map>

#include "host/abi/m037_nodes.h"
#include "host/abi/m040_macro.h"
#include "host/abi/m203_dataset.h"
#include "host/abi/m205_index.h"
#include "host/abi/m326_objects.h"
#include "host/library/library.h"
#include "driver/sqxinterp.h"
#include "host/output/objects.h"
#include "operators/sqxfil.h"
#include "operators/sqxslct.h"
#include "operators/sqxsrc.h"
#include "records/ds_ref.h"
#include "records/sql_node.h"
#include "records/sql_symbol.h"
#include "tests/driver/exec_support.h"
#include "tests/operators/people_table.h"

namespace exec_test {
namespace {

using namespace qen::ds;

// What the output objects were asked.
struct column_seen {
  std::string name, label, type, format;
  const void* value = nullptr;
  int64_t length = 0;
  bool numeric = false;
};
struct objects_seen {
  std::vector<int32_t> methods;
  std::vector<column_seen> columns;
  std::vector<std::vector<std::string>> rows;
};
objects_seen* g_objects = nullptr;
int g_table_object, g_manager_object, g_published;

std::string value_text(const column_seen& c) {
  if (c.numeric) {
    double v;
    std::memcpy(&v, c.value, 8);
    if (is_missing(v)) return ".";
    char b[32];
    std::snprintf(b, sizeof b, "%g", v);
    return b;
  }
  std::string s(static_cast<const char*>(c.value), static_cast<size_t>(c.length));
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

int32_t on_wobmth(void* object, void*, int32_t method, int32_t count, object_attribute* a) {
  if (g_objects == nullptr) return 0;
  g_objects->methods.push_back(method);
  if (method == 147) {
    for (int i = 0; i < count; ++i)
      if (a[i].id == 144) a[i].value.object = object == &g_manager_object ? &g_table_object : &g_manager_object;
  } else if (method == 422) {
    a[0].value.object = &g_published;
  } else if (method == 338) {
    column_seen c;
    for (int i = 0; i < count; ++i) {
      switch (a[i].id) {
        case 103: c.numeric = a[i].value.number == 5; break;
        case 138: c.name = qen::host::text_of(a[i].value.text); break;
        case 296: c.label = qen::host::text_of(a[i].value.text); break;
        case 339: c.type = qen::host::text_of(a[i].value.text); break;
        case 340: c.format = qen::host::text_of(a[i].value.text); break;
        case 289: c.length = a[i].value.number; break;
        case 285: c.value = a[i].value.address; break;
        default: break;
      }
    }
    if (c.numeric) c.length = 8;
    g_objects->columns.push_back(c);
  } else if (method == 329) {
    std::vector<std::string> row;
    for (const column_seen& c : g_objects->columns) row.push_back(value_text(c));
    g_objects->rows.push_back(row);
  }
  return 0;
}

double missing() {
  uint64_t bits = 0xFFFFFE0000000000ull;
  double d;
  std::memcpy(&d, &bits, 8);
  return d;
}

class ScanSelect : public ExecFixture {
 protected:
  void SetUp() override {
    ExecFixture::SetUp();
    g_objects = &objects;
    hook(326, 1, reinterpret_cast<void*>(&on_wobmth));
    // The input-row limit's note is built on the current line.
    hook(30, xpm_slot, reinterpret_cast<void*>(static_cast<xpm_fn>(&on_xpmlog)));
    char tmpl[] = "/tmp/qenscanXXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
    ASSERT_EQ(qen::host::assign_library("T", dir), 0);
    gcb->object_factory = &g_manager_object + 1;  // any object: the hook answers
    make_table();
  }
  void TearDown() override {
    if (table.handle != nullptr) xoclose(static_cast<handle*>(table.handle), 0);
    qen::host::end_statement(false);
    qen::host::deassign_library("T");
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    for (sql_symbol* s : symbols) std::free(s);
    g_objects = nullptr;
    gcb->output_manager = nullptr;  // the hooked manager is no host object
    ExecFixture::TearDown();
  }

  static open_request request(uint32_t mode) { return people_table::request(mode); }

  // PEOPLE: name $8, age 8; five rows, one age missing.
  void make_table() {
    people_table::make({{"Ann", 31}, {"Bob", 25}, {"Cy", missing()}, {"Dee", 40}, {"Eve", 30}});
  }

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

  // A table scan of PEOPLE producing (name, age) in a 16-byte row.
  sql_node* scan(sql_node* where = nullptr) {
    open_request r = request(0x2000001);
    handle* h = nullptr;
    EXPECT_EQ(xoopen(&r, &h), 0);
    table = ds_ref{};
    std::memcpy(table.libref, "T       ", 8);
    std::memcpy(table.name.name, "PEOPLE", 6);
    table.name.name_length = 6;
    table.handle = h;
    table.open_flags = 0x2000001;
    sql_node* leaf = holder(NK_TABL);
    as_tabl(leaf)->ref = &table;
    sql_node* n = step_node(NK_SRC, "sqxsrc");
    set_child(n, 1, leaf);
    if (where != nullptr) set_child(n, 2, where);
    QxSt* st = qx_step(n);
    name_sym = symbol("name", 1, 2);
    age_sym = symbol("age", 2, 1);
    columns[0] = step_column{name_sym, 0, 0, 8, 2, 0, nullptr};
    columns[1] = step_column{age_sym, 0, 0, 8, 1, 8, nullptr};
    st->produced = columns;
    st->produced_count = 2;
    st->row_length = 16;
    sqxsrc(n);
    return n;
  }

  sql_node* sym_leaf(sql_symbol* s) {
    sql_node* n = holder(NK_SYM);
    as_sym(n)->symbol = s;
    as_sym(n)->type_code = s->type;
    as_sym(n)->length = 8;
    return n;
  }
  sql_node* number(double v) {
    sql_node* n = holder(NK_LITN);
    as_litn(n)->value = v;
    n->type = -8;
    return n;
  }
  // age > v, the column named by its symbol once the scan has made it.
  sql_node* age_above(double v) {
    sql_node* n = holder(NK_CGT);
    pending_compare = n;
    set_child(n, 1, number(v));
    return n;
  }

  sql_node* select_over(sql_node* input) {
    if (pending_compare != nullptr) set_child(pending_compare, 0, sym_leaf(age_sym));
    sql_node* n = step_node(NK_SLCT, "sqxslct");
    set_child(n, 0, input);
    sqxslct(n);
    gcb->current_stmt = n;
    return n;
  }

  int32_t run(sql_node* root) { return sqx_call(root, &qx_methods::init, 0); }

  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& r : objects.rows) out.push_back(r[0]);
    return out;
  }

  std::string macro(const char* name) {
    const char* v = nullptr;
    int32_t n = 0;
    if (xjsymgc(nullptr, name, static_cast<int32_t>(std::strlen(name)), &v, &n, 78, 0) != 1) return "<unset>";
    std::string s(v, static_cast<size_t>(n));
    xjsymfr(nullptr, v);
    return s;
  }

  std::string dir;
  ds_ref table{};
  step_column columns[2];
  sql_symbol* name_sym = nullptr;
  sql_symbol* age_sym = nullptr;
  sql_node* pending_compare = nullptr;
  std::vector<sql_symbol*> symbols;
  objects_seen objects;
};

TEST_F(ScanSelect, WholeTableWithMissingValue) {
  sql_node* root = select_over(scan());
  EXPECT_EQ(run(root), QX_EOF);
  EXPECT_EQ(gcb->counters.rows_processed, 5);
  ASSERT_EQ(objects.rows.size(), 5u);
  EXPECT_EQ(objects.rows[2], (std::vector<std::string>{"Cy", "."}));
  ASSERT_EQ(objects.columns.size(), 2u);
  EXPECT_EQ(objects.columns[0].type, "character");
  EXPECT_EQ(objects.columns[1].type, "numeric");
  EXPECT_EQ(objects.columns[1].label, "age");
  EXPECT_EQ(record.count(717), 0);
  // Manager, table, columns, end of columns, publish, rows, then the end of the table.
  EXPECT_EQ(objects.methods.front(), 147);
  EXPECT_EQ(std::count(objects.methods.begin(), objects.methods.end(), 329), 5);
  EXPECT_EQ(objects.methods.back(), 438);
}

TEST_F(ScanSelect, WhereIsInstalledInTheTable) {
  sql_node* root = select_over(scan(age_above(30)));
  EXPECT_EQ(run(root), QX_EOF);
  EXPECT_EQ(names(), (std::vector<std::string>{"Ann", "Dee"}));
  // Close gives the table back without our WHERE.
  EXPECT_EQ(table.handle, nullptr);
}

TEST_F(ScanSelect, ConstantFalseWhereReadsNothing) {
  for (double v : {0.0, missing()}) {
    objects = objects_seen{};
    record.messages.clear();
    gcb->counters.rows_processed = 0;
    sql_node* root = select_over(scan(number(v)));
    EXPECT_EQ(run(root), QX_EOF);
    EXPECT_TRUE(objects.rows.empty());
    EXPECT_EQ(record.count(717), 1);
    // The columns are still defined.
    EXPECT_EQ(objects.columns.size(), 2u);
  }
}

TEST_F(ScanSelect, EmptyResultSaysSo) {
  sql_node* root = select_over(scan(age_above(100)));
  EXPECT_EQ(run(root), QX_EOF);
  EXPECT_EQ(gcb->counters.rows_processed, 0);
  EXPECT_EQ(record.count(717), 1);
}

TEST_F(ScanSelect, RowColumnComesFirst) {
  gcb->opts.option_bits |= OPT_NUMBER;
  sql_node* root = select_over(scan(age_above(30)));
  EXPECT_EQ(run(root), QX_EOF);
  ASSERT_EQ(objects.columns.size(), 3u);
  EXPECT_EQ(objects.columns[0].name, "Row");
  EXPECT_EQ(objects.columns[0].label, "Row");
  ASSERT_EQ(objects.rows.size(), 2u);
  EXPECT_EQ(objects.rows[0][0], "1");
  EXPECT_EQ(objects.rows[1][0], "2");
  EXPECT_EQ(objects.rows[1][1], "Dee");
}

TEST_F(ScanSelect, LabelAndFormatOfAColumn) {
  sql_node* src = scan();
  const char* label = "Age in years";
  age_sym->label = const_cast<char*>(label);
  age_sym->label_length = static_cast<int32_t>(std::strlen(label));
  std::memcpy(age_sym->format.name, "F", 1);
  age_sym->format.name_length = 1;
  age_sym->format.width = 5;
  age_sym->format.decimals = 1;
  sql_node* root = select_over(src);
  EXPECT_EQ(run(root), QX_EOF);
  ASSERT_EQ(objects.columns.size(), 2u);
  EXPECT_EQ(objects.columns[1].label, "Age in years");
  EXPECT_EQ(objects.columns[1].format, "F");
  EXPECT_EQ(objects.columns[0].format, "");  // default formats are not handed on
}

// An unknown format is reported once; the column falls back to the default.
TEST_F(ScanSelect, UnknownFormatFallsBack) {
  sql_node* src = scan();
  std::memcpy(age_sym->format.name, "NOSUCHF", 7);
  age_sym->format.name_length = 7;
  sql_node* root = select_over(src);
  EXPECT_EQ(run(root), QX_EOF);
  EXPECT_EQ(record.count(635), 1);
  ASSERT_EQ(objects.columns.size(), 2u);
  EXPECT_EQ(objects.columns[1].format, "");
  EXPECT_EQ(objects.rows.size(), 5u);
}

TEST_F(ScanSelect, LimitsStopWithTheirNotes) {
  const struct {
    int64_t input, output;
    size_t rows;
    int32_t note;
  } cases[] = {{2, -1, 2, 650}, {0, -1, 0, 650}, {-1, 3, 3, 634}, {-1, 0, 0, 634}, {-1, 9, 5, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input * 100 + c.output);
    objects = objects_seen{};
    record.messages.clear();
    gcb->counters.rows_processed = 0;
    gcb->status_flags = 0;
    gcb->opts.input_row_limit = c.input;
    gcb->opts.output_row_limit = c.output;
    sql_node* root = select_over(scan());
    int32_t r = run(root);
    EXPECT_FALSE(qx_passes_up(r)) << r;
    EXPECT_EQ(objects.rows.size(), c.rows);
    if (c.note != 0) {
      EXPECT_EQ(record.count(c.note), 1);
      EXPECT_NE(gcb->status_flags & SQ_NOTE, 0u);
    } else {
      EXPECT_EQ(record.count(650) + record.count(634), 0);
    }
    if (table.handle != nullptr) {
      xoclose(static_cast<handle*>(table.handle), 0);
      table.handle = nullptr;
    }
  }
}

// INTO: a range and a plain name with printing off (only the rows the range takes are
// read), and a separated list over every row.
TEST_F(ScanSelect, IntoRangeAndPlainReadOnlyWhatTheyTake) {
  xjsympc(nullptr, "N4", 2, "keep", 4, 70, 0);
  sql_node* root = select_over(scan());
  sql_node* into = holder(NK_INTO);
  sql_node* range = holder(NK_INTO);
  sql_node* a = holder(NK_HNAM);
  leaf_set_name(a, "n1", 2);
  sql_node* b = holder(NK_HNAM);
  leaf_set_name(b, "n3", 2);
  set_child(range, 0, a);
  set_child(range, 2, b);
  sql_node* plain = holder(NK_HNAM);
  leaf_set_name(plain, "first", 5);
  set_child(into, 0, range);
  set_child(into, 1, plain);
  set_child(root, 11, into);
  gcb->opts.option_bits |= OPT_NOPRINT;
  EXPECT_FALSE(qx_passes_up(run(root)));
  EXPECT_EQ(gcb->counters.rows_processed, 3);
  EXPECT_EQ(macro("n1"), "Ann");
  EXPECT_EQ(macro("n2"), "Bob");
  EXPECT_EQ(macro("n3"), "Cy");
  EXPECT_EQ(macro("N4"), "keep");
  // The plain target holds the first row's formatted value, untrimmed.
  std::string first = macro("first");
  EXPECT_EQ(first.size(), 8u);
  EXPECT_EQ(first.substr(first.find_first_not_of(' ')), "31");
  EXPECT_TRUE(objects.rows.empty());
}

TEST_F(ScanSelect, IntoSeparatedListGathersEveryRow) {
  sql_node* root = select_over(scan());
  sql_node* into = holder(NK_INTO);
  sql_node* item = holder(NK_INTO);
  sql_node* var = holder(NK_HNAM);
  leaf_set_name(var, "all", 3);
  sql_node* sep = holder(NK_LITC);
  static char comma[] = ",";
  as_text(sep)->text = comma;
  as_text(sep)->length = 1;
  set_child(item, 0, var);
  set_child(item, 1, sep);
  set_child(into, 0, item);
  set_child(root, 11, into);
  EXPECT_EQ(run(root), QX_EOF);
  EXPECT_EQ(macro("all"), "Ann,Bob,Cy,Dee,Eve");
  EXPECT_EQ(objects.rows.size(), 5u);
}

TEST_F(ScanSelect, InvalidRangeIsReported) {
  sql_node* root = select_over(scan());
  sql_node* into = holder(NK_INTO);
  sql_node* range = holder(NK_INTO);
  sql_node* a = holder(NK_HNAM);
  leaf_set_name(a, "x5", 2);
  sql_node* b = holder(NK_HNAM);
  leaf_set_name(b, "x2", 2);
  set_child(range, 0, a);
  set_child(range, 2, b);
  set_child(into, 0, range);
  set_child(root, 11, into);
  EXPECT_EQ(run(root), QX_EOF);
  EXPECT_EQ(record.count(642), 1);
  EXPECT_EQ(macro("x5"), "<unset>");
}

// A read that fails at the second record after moving past it.
record_method g_real_read = nullptr;
int32_t failing_read(record_request* r) {
  if (r->h->record_number == 1) {
    ++r->h->record_number;
    ++r->record_number;
    g_real_read(r);  // step over the record, then report it unreadable
    return kStoreFailed;
  }
  int32_t rc = g_real_read(r);
  if (rc == 0) ++r->record_number;
  return rc;
}

// Under undo policy NONE a change statement reads past a bad record, but the statement
// still fails (status 0x02, SQLRC not 0); otherwise the read error ends the statement.
TEST_F(ScanSelect, FailingReadIsNeverSkippedSilently) {
  const struct {
    int32_t undo;
    uint16_t statement;
    bool goes_on;
  } cases[] = {{1, NK_SDEL, true}, {1, NK_SSEL, false}, {3, NK_SDEL, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.undo * 1000 + c.statement);
    objects = objects_seen{};
    gcb->status_flags = 0;
    gcb->counters.rows_processed = 0;
    gcb->opts.undo_policy = c.undo;
    sql_node* root = select_over(scan());
    auto* h = static_cast<handle*>(table.handle);
    g_real_read = h->read;
    h->read = &failing_read;
    sql_node* stmt = holder(c.statement);
    gcb->current_stmt = stmt;
    int32_t r = run(root);
    if (c.goes_on) {
      EXPECT_EQ(r, QX_EOF);
      EXPECT_EQ(objects.rows.size(), 4u);
      EXPECT_NE(gcb->status_flags & SQ_ERROR, 0u);
      EXPECT_NE(stmt_rc(gcb->status_flags), 0);
    } else {
      EXPECT_EQ(r, QX_ERROR);
      EXPECT_EQ(objects.rows.size(), 1u);
    }
    sqx_call(root, &qx_methods::term, 0);
    if (table.handle != nullptr) {  // the error left the scan open
      h->read = g_real_read;
      xoclose(h, 0);
      table.handle = nullptr;
    }
  }
}

int32_t refusing_read(record_request*) { return kStoreFailed; }

// A query that failed before its first row did not run: its table is never ended, so
// nothing is printed; a query that ran prints its table, even an empty one.
TEST_F(ScanSelect, AQueryThatFailedBeforeItsFirstRowPrintsNoTable) {
  const struct {
    const char* what;
    bool refuse_reads;
    bool ends_table;
  } cases[] = {{"failed at the first read", true, false}, {"ran with rows", false, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    objects = objects_seen{};
    gcb->status_flags = 0;
    gcb->counters.rows_processed = 0;
    sql_node* root = select_over(scan());
    auto* h = static_cast<handle*>(table.handle);
    record_method real = h->read;
    if (c.refuse_reads) h->read = &refusing_read;
    int32_t r = run(root);
    // What execution does with a negative root result before the finish.
    if (r < 0) gcb->status_flags |= SQ_FATAL;
    sqx_call(root, &qx_methods::term, 0);
    EXPECT_EQ(std::count(objects.methods.begin(), objects.methods.end(), 299) == 1, c.ends_table);
    if (table.handle != nullptr) {
      h->read = real;
      xoclose(h, 0);
      table.handle = nullptr;
    }
  }
}

// The filter passes every row of its input and builds its own row from its columns.
TEST_F(ScanSelect, FilterPassesRowsAndBuildsItsRow) {
  sql_node* src = scan();
  sql_node* fil = step_node(NK_FIL, "sqxfil");
  set_child(fil, 1, src);
  static step_column out[1];
  out[0] = step_column{age_sym, 8, 1, 8, 1, 0, nullptr};  // age from the input row
  QxSt* st = qx_step(fil);
  st->produced = out;
  st->produced_count = 1;
  st->row_length = 8;
  sqxfil(fil);
  sql_node* root = select_over(fil);
  EXPECT_EQ(run(root), QX_EOF);
  ASSERT_EQ(objects.rows.size(), 5u);
  EXPECT_EQ(objects.rows[0], (std::vector<std::string>{"31"}));
  EXPECT_EQ(objects.rows[2], (std::vector<std::string>{"."}));
}

// A correlated WHERE is installed with the outer row's current value, each time anew.
TEST_F(ScanSelect, CorrelatedWhereTakesTheOuterValue) {
  sql_node* where = holder(NK_CGT);
  sql_node* subp = holder(NK_SUBP);
  as_subp(subp)->column = 1;
  set_child(where, 1, subp);
  pending_compare = where;
  sql_node* src = scan(where);
  sql_node* outer = step_node(NK_SLCT, "outer");
  static step_column correlation[1];
  correlation[0] = step_column{nullptr, 0, 0, 8, 1, 0, nullptr};
  double outer_row[1] = {35};
  QxSt* o = qx_step(outer);
  o->correlation = correlation;
  o->correlation_count = 1;
  o->rows[QX_ROW_CORRELATION] = outer_row;
  qx_step(src)->enclosing_subq = o;
  sql_node* root = select_over(src);
  EXPECT_EQ(run(root), QX_EOF);
  EXPECT_EQ(names(), (std::vector<std::string>{"Dee"}));
  // The tree itself keeps its parameter.
  EXPECT_EQ(subp->kind, NK_SUBP);
}

// A table claiming an order that has not been checked is checked as it is read.
TEST_F(ScanSelect, ClaimedOrderIsValidated) {
  const struct {
    int32_t key;  // variable number, negative descending
    bool holds;
  } cases[] = {{1, true}, {-1, false}, {2, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    objects = objects_seen{};
    record.messages.clear();
    gcb->counters.rows_processed = 0;
    {
      open_request r = request(0x2000008);
      handle* h = nullptr;
      ASSERT_EQ(xoopen(&r, &h), 0);
      sort_set order{};
      std::memset(order.head, ' ', 8);
      order.two = 2;
      order.count = 1;
      order.keys = &c.key;
      order.flags = 0x04;
      ASSERT_EQ(xoinfo(h, 57, &order), 0);
      ASSERT_EQ(xoclose(h, 0), 0);
    }
    sql_node* src = scan();
    table.flags |= DSREF_ORDER_USED | DSREF_ORDER_ASSERTED;
    sql_node* root = select_over(src);
    int32_t r = run(root);
    if (c.holds) {
      EXPECT_EQ(r, QX_EOF);
      EXPECT_EQ(objects.rows.size(), 5u);
    } else {
      EXPECT_EQ(r, QX_ERROR);
      EXPECT_EQ(objects.rows.size(), 1u);
      EXPECT_EQ(record.count(660), 1);
      sqx_call(root, &qx_methods::term, 0);
      xoclose(static_cast<handle*>(table.handle), 0);
      table.handle = nullptr;
    }
  }
}

}  // namespace
}  // namespace exec_test

namespace exec_test {
namespace {

// Keyed access over an index of PEOPLE, driven as an index join drives its inner scan:
// init, open, iopen once, then for each outer row a probe and reads to the end.
class ScanKeyed : public ScanSelect {
 protected:
  // Defines an index over one column and returns its number.
  int32_t make_index(const char* name, int32_t var) {
    open_request r = request(0x2000008);
    handle* h = nullptr;
    EXPECT_EQ(xoopen(&r, &h), 0);
    index_definition d{name, static_cast<int16_t>(std::strlen(name)), 5, 0, &var, 1};
    EXPECT_EQ(xikdef2(h, &d, 0), 0);
    index_entry* list = nullptr;
    EXPECT_EQ(xikobtn(h, &list), 0);
    int32_t number = -1;
    for (index_entry* e = list; e != nullptr; e = e->next)
      if (e->name_length == d.name_length && strncasecmp(e->name, name, e->name_length) == 0) number = e->number;
    EXPECT_EQ(xoclose(h, 0), 0);
    return number;
  }

  // Opens keyed access on a scan; the descriptor's key is `key` of `length` bytes.
  int32_t open_keyed(sql_node* n, int32_t index, int32_t kind, int32_t length, int32_t outer_length) {
    QxSt* st = qx_step(n);
    st->produced_row = row;
    outer_column[0] = step_column{nullptr, 0, 0, static_cast<uint16_t>(outer_length),
                                  static_cast<uint16_t>(kind), 0, nullptr};
    outer = QxSt{};
    outer.produced = outer_column;
    outer.produced_count = 1;
    values[0] = key;
    lengths[0] = length;
    kinds[0] = kind;
    columns_of_key[0] = 0;
    kd = qx_key_descriptor{table.handle, nullptr, nullptr, index, 1, key, columns_of_key, &outer,
                           nullptr, kind == 1 ? 1 : 0, values, lengths, kinds};
    access = qx_keyed_access{&kd, nullptr};
    st->keyed_access = &access;
    EXPECT_EQ(st->m.init(n, 0), 0);
    EXPECT_EQ(st->m.open(n, 0), 0);
    return st->m.iopen(n, 0);
  }

  // Probes and reads every matching row: the names.
  std::vector<std::string> probe(sql_node* n) {
    QxSt* st = qx_step(n);
    std::vector<std::string> out;
    EXPECT_EQ(st->m.ipoint(n, 0), 0);
    for (int guard = 0; guard < 10; ++guard) {
      int32_t r = st->m.get_next(n, 0);
      if (r != QX_ROW) {
        EXPECT_EQ(r, QX_EOF);
        break;
      }
      std::string s(row, 8);
      while (!s.empty() && s.back() == ' ') s.pop_back();
      out.push_back(s);
    }
    return out;
  }

  void finish(sql_node* n) {
    QxSt* st = qx_step(n);
    EXPECT_EQ(st->m.close(n, 0), 0);
    st->m.term(n, 0);
    EXPECT_EQ(st->keyed_access, nullptr);
  }

  char row[16] = {};
  char key[16] = {};
  step_column outer_column[1];
  QxSt outer{};
  void* values[1];
  int32_t lengths[1], kinds[1], columns_of_key[1];
  qx_key_descriptor kd{};
  qx_keyed_access access{};
};

// A character key longer than its outer column is blanked past the column before each
// probe, so what the outer row left there never spoils the match.
TEST_F(ScanKeyed, CharacterKeyIsFilledPastTheOuterColumn) {
  int32_t index = make_index("name", 1);
  ASSERT_GT(index, 0);
  sql_node* n = scan();
  ASSERT_EQ(open_keyed(n, index, 2, 8, 3), 0);
  ASSERT_NE(kd.fill_list, nullptr);
  EXPECT_EQ(kd.fill_list[0].length, 5);
  EXPECT_EQ(kd.fill_list[1].length, 0);
  std::memcpy(key, "Bobxxxxx", 8);
  EXPECT_EQ(probe(n), (std::vector<std::string>{"Bob"}));
  std::memcpy(key, "Zedxxxxx", 8);
  EXPECT_TRUE(probe(n).empty());
  std::memcpy(key, "Deexxxxx", 8);
  EXPECT_EQ(probe(n), (std::vector<std::string>{"Dee"}));
  finish(n);
}

// A numeric key under the pad flag: a missing key matches nothing, even a missing age.
TEST_F(ScanKeyed, MissingNumericKeyMatchesNothing) {
  int32_t index = make_index("age", 2);
  sql_node* n = scan();
  ASSERT_EQ(open_keyed(n, index, 1, 8, 8), 0);
  ASSERT_NE(kd.fill_list, nullptr);
  EXPECT_EQ(kd.fill_list[0].length, -8);
  const struct {
    double age;
    std::vector<std::string> names;
  } cases[] = {{25, {"Bob"}}, {missing(), {}}, {40, {"Dee"}}, {99, {}}};
  for (const auto& c : cases) {
    std::memcpy(key, &c.age, 8);
    EXPECT_EQ(probe(n), c.names);
  }
  finish(n);
}

// The scan's own WHERE still applies to the records read by key.
TEST_F(ScanKeyed, WhereAppliesToKeyedReads) {
  int32_t index = make_index("name", 1);
  sql_node* where = age_above(30);
  sql_node* n = scan(where);
  set_child(where, 0, sym_leaf(age_sym));
  ASSERT_EQ(open_keyed(n, index, 2, 8, 8), 0);
  EXPECT_EQ(kd.fill_list, nullptr);
  std::memcpy(key, "Ann     ", 8);
  EXPECT_EQ(probe(n), (std::vector<std::string>{"Ann"}));
  std::memcpy(key, "Eve     ", 8);
  EXPECT_TRUE(probe(n).empty());
  finish(n);
}

// A constantly false WHERE ends keyed access at iopen, and every probe finds nothing.
TEST_F(ScanKeyed, ConstantFalseWhereEndsAtOpen) {
  int32_t index = make_index("name", 1);
  sql_node* n = scan(number(0));
  EXPECT_EQ(open_keyed(n, index, 2, 8, 8), QX_EOF);
  EXPECT_EQ(qx_step(n)->m.ipoint(n, 0), QX_EOF);
  EXPECT_EQ(qx_step(n)->m.get_next(n, 0), QX_EOF);
  finish(n);
}

}  // namespace
}  // namespace exec_test

namespace exec_test {
namespace {

// Under a subquery with two inputs the table is made repositionable at open, and reopen
// goes back to the first record of the same open table.
TEST_F(ScanSelect, ReopenUnderSubqueryRepositions) {
  sql_node* n = scan();
  sql_node* subq = step_node(NK_SLCT, "subq");
  set_child(subq, 0, holder(NK_LITN));
  set_child(subq, 1, holder(NK_LITN));
  QxSt* st = qx_step(n);
  st->enclosing_subq = qx_step(subq);
  char row[16] = {};
  st->produced_row = row;
  auto* h = static_cast<handle*>(table.handle);
  ASSERT_EQ(st->m.init(n, 0), 0);
  ASSERT_EQ(st->m.open(n, 0), 0);
  EXPECT_NE(h->open_mode & 0x1000000u, 0u);
  EXPECT_EQ(h->open_mode & 0x2000000u, 0u);
  ASSERT_EQ(st->m.get_next(n, 0), QX_ROW);
  ASSERT_EQ(st->m.get_next(n, 0), QX_ROW);
  EXPECT_EQ(std::string(row, 3), "Bob");
  ASSERT_EQ(st->m.reopen(n, 0), 0);
  EXPECT_EQ(table.handle, h);
  ASSERT_EQ(st->m.get_next(n, 0), QX_ROW);
  EXPECT_EQ(std::string(row, 3), "Ann");
  EXPECT_EQ(st->m.close(n, 0), 0);
  st->m.term(n, 0);
}

}  // namespace
}  // namespace exec_test
