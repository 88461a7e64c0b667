// CREATE TABLE AS over hand-built plans writing into a library of the host's data-set
// services: the table appears only when the statement ends, with one variable per
// produced column; a failing input or a refused open keeps the old table; repeated names
// are left out with the order cut before them; the sort order handed to the new table;
// the output-row limit and the note on a table that the query also reads.
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "host/abi/m203_dataset.h"
#include "host/library/library.h"
#include "operators/sqxcrta.h"
#include "records/ds_ref.h"
#include "records/sql_node.h"
#include "records/sql_symbol.h"
#include "tests/operators/people_table.h"
#include "tests/driver/exec_support.h"

namespace exec_test {
namespace {

using namespace qen::ds;

using xoinfo_fn = int32_t (*)(handle*, int32_t, void*);
xoinfo_fn g_real_xoinfo = nullptr;
// What the operator handed as item 57, and how often.
std::vector<int32_t> g_sort_keys;
int16_t g_sort_flags = 0;
int g_sort_calls = 0;
int32_t sort_seen_xoinfo(handle* h, int32_t item, void* area) {
  if (item == 57) {
    const auto* s = static_cast<const sort_set*>(area);
    g_sort_keys.assign(s->keys, s->keys + s->count);
    g_sort_flags = s->flags;
    ++g_sort_calls;
  }
  return g_real_xoinfo(h, item, area);
}

class CreateAs : public ExecFixture {
 protected:
  void SetUp() override {
    ExecFixture::SetUp();
    char tmpl[] = "/tmp/qenctasXXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
    ASSERT_EQ(qen::host::assign_library("T", dir), 0);
    g_real_xoinfo = reinterpret_cast<xoinfo_fn>(qen::host::lookup(203, 4));
    hook(203, 4, reinterpret_cast<void*>(&sort_seen_xoinfo));
    g_sort_keys.clear();
    g_sort_calls = 0;
    g_sort_flags = 0;
    gcb->opts.output_row_limit = -1;
    gcb->opts.undo_policy = 3;
  }
  void TearDown() override {
    qen::host::end_statement(false);
    qen::host::deassign_library("T");
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    for (sql_symbol* s : symbols) std::free(s);
    ExecFixture::TearDown();
  }

  static open_request request(uint32_t mode) { return people_table::request(mode, "NEW"); }
  // An existing T.NEW with one character column and one row.
  void make_old_table() {
    open_request r = request(0x2000002);
    handle* h = nullptr;
    ASSERT_EQ(xoopen(&r, &h), 0);
    var_desc d;
    xvnamei(&d);
    d.name = "old";
    d.name_length = 3;
    d.type = 2;
    d.length = 4;
    ASSERT_EQ(xvputt(h, 1, &d), 0);
    xvmiss(h, 0);
    xvput1(h, 1, "keep", 4);
    record_request rq{h, nullptr, nullptr, 0, 0, 0};
    ASSERT_EQ(h->add(&rq), 0);
    ASSERT_EQ(xoclose(h, 0), 0);
  }
  struct table_seen {
    bool exists = false;
    std::vector<std::string> names;
    std::vector<int32_t> lengths;
    std::vector<std::string> records;
    int32_t sort_count = 0;
  };
  table_seen contents() {
    table_seen t;
    open_request r = request(0x2000001);
    handle* h = nullptr;
    if (xoopen(&r, &h) < 0 || h == nullptr) return t;
    t.exists = true;
    var_list* list = nullptr;
    int32_t n = xvallvr(h, &list);
    for (int32_t i = 0; i < n; ++i) {
      t.names.emplace_back(list->vars[i].name, list->vars[i].name_length);
      t.lengths.push_back(list->vars[i].length);
    }
    xvnamfr(h, 2);
    for (int kind = 1;; kind = 11) {
      record_request rq{h, nullptr, nullptr, 0, 0x40, kind};
      if (h->read(&rq) != 0) break;
      t.records.emplace_back(reinterpret_cast<const char*>(h->record), static_cast<size_t>(h->record_length));
    }
    qen::ds::sort_info si{};
    if (g_real_xoinfo(h, 56, &si) == 0) t.sort_count = si.count;
    xoclose(h, 0);
    return t;
  }

  sql_symbol* symbol(const char* name, int32_t number, uint16_t type, uint16_t length) {
    auto* s = static_cast<sql_symbol*>(std::calloc(1, sizeof(sql_symbol)));
    symbols.push_back(s);
    s->kind = SYMK_V;
    s->number = number;
    s->type = type;
    s->length = length;
    s->name_length = static_cast<uint16_t>(std::strlen(name));
    std::memcpy(s->name, name, s->name_length);
    return s;
  }
  // The input: a source of `rows` numbers whose produced columns are `columns` laid end
  // to end (the source writes its number into the first 8 bytes).
  sql_node* input(int32_t rows, const std::vector<sql_symbol*>& columns) {
    sql_node* src = source(rows);
    QxSt* in = qx_step(src);
    produced.assign(columns.size(), step_column{});
    int32_t at = 0;
    for (size_t i = 0; i < columns.size(); ++i) {
      const sql_symbol* s = columns[i];
      const uint16_t length = s->type == 1 ? 8 : s->length;
      produced[i] = step_column{columns[i], at, 1, length, s->type, at, nullptr};
      at += length;
    }
    in->produced = produced.data();
    in->produced_count = static_cast<int32_t>(produced.size());
    in->row_length = at > 8 ? at : 8;
    return src;
  }
  // Order information {symbol, direction} on the input step.
  void order(sql_node* src, uint32_t flags, const std::vector<std::pair<sql_symbol*, int32_t>>& keys) {
    QxSt* in = qx_step(src);
    order_keys.assign(keys.size(), crta_order_key{});
    order_links.assign(keys.size(), crta_order_link{});
    for (size_t i = 0; i < keys.size(); ++i) {
      order_keys[i] = crta_order_key{keys[i].first, keys[i].second, static_cast<int32_t>(i + 1)};
      order_links[i].element = &order_keys[i];
      order_links[i].next = i + 1 < keys.size() ? &order_links[i + 1] : nullptr;
    }
    std::memset(in->order.sortseq, ' ', 8);
    in->order.flags = flags;
    in->order.key_count = static_cast<int32_t>(keys.size());
    in->order.keys = keys.empty() ? nullptr : order_links.data();
  }
  sql_node* statement(sql_node* src) {
    sql_node* n = step_node(NK_SSEL, "sqxcrta");
    set_child(n, 0, src);
    target = crta_target{};
    std::memcpy(target.libref, "T       ", 8);
    std::memcpy(target.name, "NEW", 3);
    target.name_length = 3;
    qx_step(n)->op_state = &target;
    sqxcrta(n);
    gcb->current_stmt = n;
    return n;
  }
  int32_t run(sql_node* root) { return sqx_call(root, &qx_methods::init, 0); }
  int32_t term(sql_node* root) { return sqx_call(root, &qx_methods::term, 0); }

  std::string dir;
  crta_target target{};
  std::vector<sql_symbol*> symbols;
  std::vector<step_column> produced;
  std::vector<crta_order_key> order_keys;
  std::vector<crta_order_link> order_links;
};

double number_at(const std::string& record, size_t at) {
  double v;
  std::memcpy(&v, record.data() + at, sizeof v);
  return v;
}

TEST_F(CreateAs, RowsBecomeATableWhenTheStatementEnds) {
  make_old_table();
  sql_symbol* k = symbol("k", 1, 1, 8);
  sql_symbol* e = symbol("e", 2, 2, 0);  // a character column of length 0
  sql_node* n = statement(input(3, {k, e}));
  EXPECT_EQ(run(n), QX_EOF);
  EXPECT_EQ(gcb->counters.rows_processed, 3);
  // Until term the old table is the one the library holds.
  EXPECT_EQ(contents().names, (std::vector<std::string>{"old"}));
  EXPECT_EQ(term(n), 0);
  table_seen t = contents();
  ASSERT_TRUE(t.exists);
  EXPECT_EQ(t.names, (std::vector<std::string>{"k", "e"}));
  EXPECT_EQ(t.lengths, (std::vector<int32_t>{8, 1}));
  ASSERT_EQ(t.records.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(number_at(t.records[i], 0), static_cast<double>(i + 1));
    EXPECT_EQ(t.records[i][8], ' ');
  }
  // A second term finds nothing open and leaves the table alone.
  EXPECT_EQ(term(n), 0);
  EXPECT_EQ(contents().records.size(), 3u);
}

TEST_F(CreateAs, AnEmptyResultMakesATableWithoutRows) {
  sql_node* n = statement(input(0, {symbol("k", 1, 1, 8)}));
  EXPECT_EQ(run(n), QX_EOF);
  term(n);
  table_seen t = contents();
  ASSERT_TRUE(t.exists);
  EXPECT_EQ(t.names, (std::vector<std::string>{"k"}));
  EXPECT_TRUE(t.records.empty());
}

// A failure at any point leaves the old table whole and no part of the new one.
TEST_F(CreateAs, AFailureKeepsTheOldTable) {
  const struct {
    const char* what;
    int32_t fail_with;
  } cases[] = {{"input error", QX_ERROR}, {"user stop", QX_USER_STOP}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    make_old_table();
    sql_node* src = input(5, {symbol("k", 1, 1, 8)});
    source_of(src)->fail_at = 3;
    source_of(src)->fail_with = c.fail_with;
    sql_node* n = statement(src);
    EXPECT_EQ(run(n), QX_ERROR);
    term(n);
    table_seen t = contents();
    EXPECT_EQ(t.names, (std::vector<std::string>{"old"}));
    ASSERT_EQ(t.records.size(), 1u);
    EXPECT_EQ(t.records[0].substr(0, 4), "keep");
  }
}

// A stop (interrupt or a limit) is no failure: the stop result goes up unchanged and the
// new table replaces the old one with the rows written before the stop.
TEST_F(CreateAs, AStopKeepsTheRowsWrittenBeforeIt) {
  make_old_table();
  sql_node* src = input(5, {symbol("k", 1, 1, 8)});
  source_of(src)->fail_at = 3;
  source_of(src)->fail_with = QX_STOP;
  sql_node* n = statement(src);
  EXPECT_EQ(run(n), QX_STOP);
  term(n);
  table_seen t = contents();
  ASSERT_TRUE(t.exists);
  EXPECT_EQ(t.names, (std::vector<std::string>{"k"}));
  EXPECT_EQ(t.records.size(), 2u);
  EXPECT_EQ(gcb->counters.rows_processed, 2);
}

TEST_F(CreateAs, ARefusedOpenFailsBeforeAnyRow) {
  sql_node* src = input(2, {symbol("k", 1, 1, 8)});
  sql_node* n = statement(src);
  std::memcpy(target.libref, "NOLIB   ", 8);
  EXPECT_EQ(run(n), QX_ERROR);
  EXPECT_EQ(source_of(src)->delivered, 0);
  EXPECT_EQ(term(n), 0);
}

TEST_F(CreateAs, ARepeatedNameIsLeftOutAndCutsTheOrder) {
  sql_symbol* k = symbol("k", 1, 1, 8);
  sql_symbol* again = symbol("K", 2, 1, 8);
  sql_symbol* v = symbol("v", 3, 1, 8);
  sql_node* src = input(2, {k, again, v});
  order(src, 0x12, {{k, 1}, {v, 1}, {again, 2}});
  sql_node* n = statement(src);
  EXPECT_EQ(run(n), QX_EOF);
  EXPECT_EQ(gcb->status_flags & SQ_NOTE, SQ_NOTE);
  EXPECT_EQ(qx_step(src)->order.key_count, 2);  // cut before the key on the dropped column
  term(n);
  table_seen t = contents();
  EXPECT_EQ(t.names, (std::vector<std::string>{"k", "v"}));
  EXPECT_EQ(g_sort_keys, (std::vector<int32_t>{1, 2}));
  EXPECT_EQ(t.sort_count, 2);
}

// The keys handed to the new table: variable numbers, negative when descending, up to
// the first repeat; the flag word from the order's flags.
TEST_F(CreateAs, SortOrderHandedToTheNewTable) {
  struct Case {
    const char* what;
    uint32_t flags;
    std::vector<std::pair<int, int32_t>> keys;  // column index, direction
    int calls;
    std::vector<int32_t> stored;
    int16_t flag_word;
  };
  const Case cases[] = {
      {"planned order", 0x12, {{0, 1}, {1, 2}}, 1, {1, -2}, 2},
      {"order not planned", 0x02, {{1, 1}}, 1, {2}, 1},
      {"a repeat ends the keys", 0x12, {{0, 1}, {1, 1}, {0, 1}, {2, 1}}, 1, {1, 2}, 2},
      {"unique, every key stored", 0x13, {{2, 1}, {0, 1}}, 1, {3, 1}, 0x82},
      {"unique, a key repeated", 0x13, {{2, 1}, {2, 1}}, 1, {3}, 2},
      {"unique, a key not in the table", 0x13, {{1, 1}, {3, 1}}, 1, {2}, 2},
      {"not sorted", 0x10, {{0, 1}}, 0, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g_sort_calls = 0;
    g_sort_keys.clear();
    std::vector<sql_symbol*> cols = {symbol("a", 1, 1, 8), symbol("b", 2, 1, 8), symbol("c", 3, 1, 8),
                                     symbol("gone", 4, 1, 8)};
    sql_node* src = input(2, {cols[0], cols[1], cols[2]});
    std::vector<std::pair<sql_symbol*, int32_t>> keys;
    for (const auto& k : c.keys) keys.push_back({cols[static_cast<size_t>(k.first)], k.second});
    order(src, c.flags, keys);
    sql_node* n = statement(src);
    EXPECT_EQ(run(n), QX_EOF);
    term(n);
    EXPECT_EQ(g_sort_calls, c.calls);
    if (c.calls == 0) continue;
    EXPECT_EQ(g_sort_keys, c.stored);
    EXPECT_EQ(g_sort_flags, c.flag_word);
    EXPECT_EQ(contents().sort_count, static_cast<int32_t>(c.stored.size()));
  }
}

TEST_F(CreateAs, AtMost127SortKeys) {
  std::vector<sql_symbol*> cols;
  std::vector<std::pair<sql_symbol*, int32_t>> keys;
  for (int i = 1; i <= 200; ++i) {
    std::string name = "c" + std::to_string(i);
    cols.push_back(symbol(name.c_str(), i, 1, 8));
    keys.push_back({cols.back(), 1});
  }
  sql_node* src = input(1, cols);
  order(src, 0x12, keys);
  sql_node* n = statement(src);
  EXPECT_EQ(run(n), QX_EOF);
  term(n);
  ASSERT_EQ(g_sort_keys.size(), 127u);
  EXPECT_EQ(g_sort_keys.back(), 127);
  EXPECT_EQ(contents().names.size(), 200u);
}

TEST_F(CreateAs, OutputRowLimitWritesNRowsAndReadsOneMore) {
  gcb->opts.output_row_limit = 2;
  sql_node* src = input(5, {symbol("k", 1, 1, 8)});
  sql_node* n = statement(src);
  EXPECT_FALSE(qx_passes_up(run(n)));
  EXPECT_EQ(record.count(514), 1);
  EXPECT_EQ(source_of(src)->delivered, 3);
  EXPECT_EQ(gcb->counters.rows_processed, 2);
  EXPECT_EQ(gcb->status_flags & SQ_NOTE, SQ_NOTE);
  term(n);
  EXPECT_EQ(contents().records.size(), 2u);
}

// The new table read by its own query: a note, unless the undo policy is NONE.
TEST_F(CreateAs, TheTargetAlsoReadIsNoted) {
  const struct {
    const char* name;
    int32_t undo;
    int notes;
  } cases[] = {{"new", 3, 1}, {"NEWER", 3, 0}, {"NEW", 1, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    record.messages.clear();
    gcb->status_flags = 0;
    gcb->opts.undo_policy = c.undo;
    ds_ref read{};
    std::memcpy(read.libref, "T       ", 8);
    read.name.name_length = static_cast<int16_t>(std::strlen(c.name));
    std::memcpy(read.name.name, c.name, std::strlen(c.name));
    gcb->ds_list_head = &read;
    sql_node* n = statement(input(1, {symbol("k", 1, 1, 8)}));
    EXPECT_EQ(run(n), QX_EOF);
    term(n);
    gcb->ds_list_head = nullptr;
    EXPECT_EQ(record.count(341), c.notes);
    EXPECT_EQ(gcb->status_flags & SQ_NOTE, c.notes ? SQ_NOTE : 0u);
  }
}

}  // namespace
}  // namespace exec_test
