// The set operators over hand-built steps: two inputs that deliver given rows, the
// result column built the way planning lays it out (an assignment of the input switch's
// choice between the two inputs' columns into the work area, moved into the produced
// row), and the merge of INTERSECT and EXCEPT over sorted inputs as a table of cases.
#include <deque>
#include <initializer_list>
#include <string>
#include <vector>

#include "driver/sqxinterp.h"
#include "operators/sqxsetop.h"
#include "records/sql_node.h"
#include "tests/driver/exec_support.h"

namespace exec_test {
namespace {

constexpr double kMissing = -1;  // stands for the missing value in the tables below

// An input that delivers given rows, each `length` bytes.
struct rows_state {
  std::vector<std::string> rows;
  size_t at = 0;
  int32_t fail_at = -1;  // get_next of this row (from 1) returns fail_with
  int32_t fail_with = QX_ERROR;
};

rows_state* rows_of(sql_node* n) { return static_cast<rows_state*>(qx_step(n)->op_state); }

int32_t rows_open(sql_node* n, int32_t s) {
  rows_of(n)->at = 0;
  return note(n, "open"), s;
}
int32_t rows_reopen(sql_node* n, int32_t s) {
  rows_of(n)->at = 0;
  qx_step(n)->end_of_data = 0;
  return note(n, "reopen"), s;
}
int32_t rows_get_next(sql_node* n, int32_t) {
  QxSt* st = qx_step(n);
  rows_state* s = rows_of(n);
  if (s->fail_at == static_cast<int32_t>(s->at) + 1) return s->fail_with;
  if (s->at == s->rows.size()) return QX_EOF;
  const std::string& row = s->rows[s->at++];
  std::memcpy(st->produced_row, row.data(), row.size());
  return QX_ROW;
}

std::string number_row(double v) {
  if (v == kMissing) v = standard_missing();
  return std::string(reinterpret_cast<const char*>(&v), sizeof v);
}

std::string text_row(const std::string& text, size_t length) {
  std::string row = text;
  row.resize(length, ' ');
  return row;
}

class SetOperators : public ExecFixture {
 protected:
  sql_node* node(int32_t kind, int16_t type = 0) {
    sql_node* n = holder(kind);
    n->type = type;
    return n;
  }
  sql_node* op(int32_t kind, std::initializer_list<sql_node*> children, int16_t type = 0) {
    sql_node* n = node(kind, type);
    for (sql_node* c : children) {
      set_child(n, n->count, c);
      if (c != nullptr) c->link = n;
    }
    return n;
  }
  // A column `length` bytes long (8: a number) at `offset` of row `row`.
  sql_node* column(int16_t row, int32_t offset, int32_t length, bool text) {
    sql_node* n = node(NK_SYM, static_cast<int16_t>(text ? length : -8));
    leaf_sym* s = as_sym(n);
    s->row = row;
    s->offset = offset;
    s->length = static_cast<uint16_t>(length);
    s->type_code = text ? 2 : 1;
    return n;
  }
  sql_node* number(double v) {
    sql_node* n = node(NK_LITN, -8);
    as_litn(n)->value = v;
    return n;
  }

  sql_node* input(const char* name, std::vector<std::string> rows, int32_t length) {
    sql_node* n = step_node(NK_SRC, name);
    qx_methods& m = qx_step(n)->m;
    m.init = m.close = m.term = &nothing_to_do;
    m.open = &rows_open;
    m.reopen = &rows_reopen;
    m.get_next = &rows_get_next;
    qx_step(n)->row_length = length;
    states.push_back(rows_state{});
    states.back().rows = std::move(rows);
    qx_step(n)->op_state = &states.back();
    return n;
  }
  sql_node* numbers(const char* name, const std::vector<double>& values) {
    std::vector<std::string> rows;
    for (double v : values) rows.push_back(number_row(v));
    return input(name, rows, 8);
  }
  sql_node* texts(const char* name, const std::vector<std::string>& values, size_t length) {
    std::vector<std::string> rows;
    for (const std::string& v : values) rows.push_back(text_row(v, length));
    return input(name, rows, static_cast<int32_t>(length));
  }

  // A set-operation step of `kind` over `left` and `right` producing one column, `length`
  // bytes long, that takes each input's first column through the input switch.
  sql_node* setop(int32_t kind, void (*installer)(sql_node*), sql_node* left, sql_node* right, int32_t length,
                  bool text) {
    sql_node* n = step_node(kind, "setop");
    sql_node* inputs = holder(NK_FROM);
    set_child(inputs, 0, left);
    set_child(inputs, 1, right);
    set_child(n, 1, inputs);
    sql_node* swit = op(NK_SWIT, {column(1, 0, length, text), column(2, 0, length, text)}, text ? length : -8);
    set_child(n, 6, op(NK_OBJE, {op(NK_ASGN, {column(0, 0, length, text), swit})}));
    QxSt* st = qx_step(n);
    st->rows[QX_ROW_WORK] = sqlmem(gcb, length, 2);
    auto* cols = static_cast<step_column*>(sqlmem(gcb, 2 * sizeof(step_column), 2));
    cols[0] = step_column{nullptr, 0, 0, static_cast<uint16_t>(length), static_cast<uint16_t>(text ? 2 : 1), 0, nullptr};
    cols[1] = cols[0];
    st->produced = &cols[0];
    st->produced_count = 1;
    st->computed = &cols[1];
    st->computed_count = 1;
    st->row_length = length;
    installer(n);
    return n;
  }
  sql_node* number_setop(int32_t kind, void (*installer)(sql_node*), const std::vector<double>& left,
                         const std::vector<double>& right) {
    return setop(kind, installer, numbers("left", left), numbers("right", right), 8, false);
  }

  // Reads every row of an operator into text: numbers as %g, missing as ".", texts
  // without their trailing blanks; the last result is kept.
  std::vector<std::string> run(sql_node* n, bool init = true) {
    if (init) {
      last = sqx_init(n, 0);
      if (last != 0) return {};
      last = sqx_open_input(top(), n, QX_ROW_LEFT, 0);
      if (last != 0) return {};
    }
    std::vector<std::string> got;
    while ((last = sqx_get_next(n, 0)) == QX_ROW) got.push_back(row_text(n));
    return got;
  }
  std::string row_text(sql_node* n) {
    QxSt* st = qx_step(n);
    const char* row = static_cast<const char*>(st->produced_row);
    std::string out;
    for (int32_t i = 0; i < st->produced_count; ++i) {
      const step_column& c = st->produced[i];
      if (i > 0) out += ",";
      if (c.type == 1) {
        double v;
        std::memcpy(&v, row + c.offset, 8);
        char b[32];
        std::snprintf(b, sizeof b, "%g", v);
        out += is_missing(v) ? "." : b;
      } else {
        std::string t(row + c.offset, c.length);
        while (!t.empty() && t.back() == ' ') t.pop_back();
        out += t;
      }
    }
    return out;
  }
  sql_node* top() {
    if (top_node == nullptr) top_node = step_node(NK_SLCT, "top");
    return top_node;
  }
  static std::vector<std::string> expect(const std::vector<double>& values) {
    std::vector<std::string> out;
    for (double v : values) {
      char b[32];
      std::snprintf(b, sizeof b, "%g", v);
      out.push_back(v == kMissing ? "." : b);
    }
    return out;
  }

  std::deque<rows_state> states;
  sql_node* top_node = nullptr;
  int32_t last = 0;
};

// The merge of the two sorted inputs: each right row matches (INTERSECT) or cancels
// (EXCEPT) at most one left row. The distinct forms run the same merge over inputs
// without duplicates.
TEST_F(SetOperators, MergeOfSortedInputs) {
  const struct {
    const char* what;
    std::vector<double> left, right, intersect, except;
  } cases[] = {
      {"duplicates on both sides", {1, 1, 2}, {1, 2, 2}, {1, 2}, {1}},
      {"one right row cancels one left row", {1, 1, 2}, {1}, {1}, {1, 2}},
      {"empty right", {1, 2, 3}, {}, {}, {1, 2, 3}},
      {"empty left", {}, {1, 2}, {}, {}},
      {"both empty", {}, {}, {}, {}},
      {"interleaved, nothing in common", {1, 3, 5}, {2, 4, 6}, {}, {1, 3, 5}},
      {"right extends on both ends", {2, 4, 6}, {1, 3, 5, 7}, {}, {2, 4, 6}},
      {"more left duplicates than right", {1, 1, 1}, {1, 1}, {1, 1}, {1}},
      {"more right duplicates than left", {1, 1}, {1, 1, 1}, {1, 1}, {}},
      {"equal inputs", {1, 2, 3}, {1, 2, 3}, {1, 2, 3}, {}},
      {"runs of duplicates", {1, 2, 2, 2, 5}, {0, 2, 2, 4, 5, 5}, {2, 2, 5}, {1, 2}},
      {"distinct inputs", {1, 2, 3, 4}, {2, 4, 5}, {2, 4}, {1, 3}},
      {"last left row matches the last right row", {5}, {1, 2, 3, 4, 5}, {5}, {}},
      {"left rows after the right has ended", {1, 2, 3, 9}, {3}, {3}, {1, 2, 9}},
      {"missing values sort first", {kMissing, 1}, {kMissing, 2}, {kMissing}, {1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(run(number_setop(NK_NALL, &sqxnall, c.left, c.right)), expect(c.intersect));
    EXPECT_EQ(last, QX_EOF);
    EXPECT_EQ(run(number_setop(NK_XALL, &sqxxall, c.left, c.right)), expect(c.except));
    EXPECT_EQ(last, QX_EOF);
  }
}

TEST_F(SetOperators, UnionAllDeliversLeftRowsThenRightRows) {
  const struct {
    std::vector<double> left, right, got;
  } cases[] = {
      {{1, 2}, {3, 1}, {1, 2, 3, 1}},
      {{}, {4, 5}, {4, 5}},
      {{6}, {}, {6}},
      {{}, {}, {}},
  };
  for (const auto& c : cases) {
    sql_node* n = number_setop(NK_UALL, &sqxuall, c.left, c.right);
    EXPECT_EQ(run(n), expect(c.got));
    EXPECT_EQ(last, QX_EOF);
    EXPECT_EQ(qx_step(n)->end_of_data, 1u);
  }
}

// With both inputs empty, the first read answers end of data; the right input is read
// once the left has ended, never before.
TEST_F(SetOperators, UnionAllReadsTheRightInputOnlyAfterTheLeft) {
  sql_node* left = numbers("left", {1});
  sql_node* right = numbers("right", {2});
  sql_node* n = setop(NK_UALL, &sqxuall, left, right, 8, false);
  ASSERT_EQ(sqx_init(n, 0), 0);
  ASSERT_EQ(sqx_open_input(top(), n, QX_ROW_LEFT, 0), 0);
  EXPECT_EQ(events, (std::vector<std::string>{"left.open", "right.open"}));
  ASSERT_EQ(sqx_get_next(n, 0), QX_ROW);
  EXPECT_EQ(rows_of(right)->at, 0u);
  EXPECT_EQ(qx_step(n)->switch_value, 0);
  ASSERT_EQ(sqx_get_next(n, 0), QX_ROW);
  EXPECT_EQ(row_text(n), "2");
  EXPECT_EQ(qx_step(n)->switch_value, 1);
}

// OUTER UNION keeps the columns of both inputs side by side: a left row comes with the
// right input's columns missing, a right row with the left's; a second pass after
// reopen starts again with the right columns missing.
TEST_F(SetOperators, OuterUnionSetsTheOtherInputsColumnsMissing) {
  sql_node* left = input("left", {number_row(1) + text_row("ab", 4), number_row(2) + text_row("cd", 4)}, 12);
  sql_node* right = input("right", {text_row("xyz", 3) + number_row(3)}, 11);
  sql_node* n = step_node(NK_OTRU, "sqxotru");
  sql_node* inputs = holder(NK_FROM);
  set_child(inputs, 0, left);
  set_child(inputs, 1, right);
  set_child(n, 1, inputs);
  auto list = [&](std::initializer_list<step_column> cols) {
    auto* out = static_cast<step_column*>(sqlmem(gcb, static_cast<int32_t>(cols.size() * sizeof(step_column)), 2));
    int i = 0;
    for (const step_column& c : cols) out[i++] = c;
    return out;
  };
  QxSt* l = qx_step(left);
  l->produced = list({{nullptr, 0, 0, 8, 1, 0, nullptr}, {nullptr, 0, 0, 4, 2, 8, nullptr}});
  l->produced_count = 2;
  QxSt* r = qx_step(right);
  r->produced = list({{nullptr, 0, 0, 3, 2, 0, nullptr}, {nullptr, 0, 0, 8, 1, 3, nullptr}});
  r->produced_count = 2;
  QxSt* st = qx_step(n);
  // Output: left number, left text, right text, right number.
  st->produced = list({{nullptr, 0, 1, 8, 1, 0, nullptr},
                       {nullptr, 8, 1, 4, 2, 8, nullptr},
                       {nullptr, 0, 2, 3, 2, 12, nullptr},
                       {nullptr, 3, 2, 8, 1, 15, nullptr}});
  st->produced_count = 4;
  st->row_length = 23;
  sqxotru(n);
  const std::vector<std::string> want = {"1,ab,,.", "2,cd,,.", ".,,xyz,3"};
  EXPECT_EQ(run(n), want);
  EXPECT_EQ(last, QX_EOF);
  ASSERT_EQ(sqx_reopen(n, 0), 0);
  EXPECT_EQ(st->end_of_data, 0u);
  EXPECT_EQ(run(n, false), want);
}

// The step's WHERE refuses rows of either input before they are matched.
TEST_F(SetOperators, WhereRemovesRowsOfEitherInputBeforeTheMatch) {
  const struct {
    int32_t kind;
    void (*installer)(sql_node*);
    std::vector<double> got;
  } cases[] = {
      {NK_UALL, &sqxuall, {1, 3, 3}},
      {NK_NALL, &sqxnall, {3}},
      {NK_XALL, &sqxxall, {1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    // Left 1 2 3, right 2 3; WHERE drops the 2 on both sides.
    sql_node* n = number_setop(c.kind, c.installer, {1, 2, 3}, {2, 3});
    sql_node* swit = op(NK_SWIT, {column(1, 0, 8, false), column(2, 0, 8, false)}, -8);
    set_child(n, 2, op(NK_CNE, {swit, number(2)}, -8));
    EXPECT_EQ(run(n), expect(c.got));
  }
}

// Texts that the collating sequence in force makes equal match; without it they differ.
TEST_F(SetOperators, CollatingSequenceDecidesWhichTextsMatch) {
  static uint8_t upper[512];
  for (int i = 0; i < 256; ++i) upper[i] = upper[256 + i] = static_cast<uint8_t>(i >= 'a' && i <= 'z' ? i - 32 : i);
  for (bool folded : {false, true}) {
    SCOPED_TRACE(folded);
    gcb->opts.sortseq_tables = folded ? upper : nullptr;
    sql_node* n = setop(NK_NALL, &sqxnall, texts("left", {"ABC", "x"}, 5), texts("right", {"abc", "x"}, 5), 5, true);
    EXPECT_EQ(run(n), folded ? (std::vector<std::string>{"ABC", "x"}) : (std::vector<std::string>{"x"}));
    n = setop(NK_XALL, &sqxxall, texts("left", {"ABC", "x"}, 5), texts("right", {"abc", "x"}, 5), 5, true);
    EXPECT_EQ(run(n), folded ? (std::vector<std::string>{}) : (std::vector<std::string>{"ABC"}));
  }
  gcb->opts.sortseq_tables = nullptr;
}

// Reopen restarts both inputs and the merge: the second pass delivers the same rows.
TEST_F(SetOperators, ReopenDeliversTheRowsAgain) {
  const struct {
    int32_t kind;
    void (*installer)(sql_node*);
    std::vector<double> got;
  } cases[] = {
      {NK_UALL, &sqxuall, {1, 1, 2, 1, 2, 2}},
      {NK_NALL, &sqxnall, {1, 2}},
      {NK_XALL, &sqxxall, {1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    sql_node* n = number_setop(c.kind, c.installer, {1, 1, 2}, {1, 2, 2});
    EXPECT_EQ(run(n), expect(c.got));
    ASSERT_EQ(sqx_reopen(n, 0), 0);
    EXPECT_EQ(qx_step(n)->end_of_data, 0u);
    EXPECT_EQ(qx_step(n)->switch_value, 0);
    EXPECT_EQ(run(n, false), expect(c.got));
  }
}

// A stop or an error of either input ends the operator's read at once, unchanged.
TEST_F(SetOperators, StopsAndErrorsOfTheInputsPassUp) {
  const struct {
    int32_t kind;
    void (*installer)(sql_node*);
    bool right;
    int32_t fail_with;
    size_t rows_before;
  } cases[] = {
      {NK_UALL, &sqxuall, true, QX_STOP, 3},
      {NK_UALL, &sqxuall, false, QX_ERROR, 1},
      {NK_NALL, &sqxnall, true, QX_USER_STOP, 0},
      {NK_XALL, &sqxxall, true, QX_NO_MEMORY, 1},
      {NK_XALL, &sqxxall, false, QX_INTERNAL, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    sql_node* left = numbers("left", {1, 3});
    sql_node* right = numbers("right", {2, 4});
    rows_of(c.right ? right : left)->fail_at = 2;
    rows_of(c.right ? right : left)->fail_with = c.fail_with;
    sql_node* n = setop(c.kind, c.installer, left, right, 8, false);
    EXPECT_EQ(run(n).size(), c.rows_before);
    EXPECT_EQ(last, c.fail_with);
  }
}

TEST_F(SetOperators, InstallersFillInitToTerm) {
  for (void (*installer)(sql_node*) : {&sqxuall, &sqxotru, &sqxnall, &sqxxall}) {
    sql_node* n = step_node(NK_UALL, "s");
    installer(n);
    const QxSt* st = qx_step(n);
    for (size_t i = 0; i < 34; ++i) EXPECT_EQ(st->m.*kQxSlots[i] != nullptr, i < 6) << i;
  }
}

}  // namespace
}  // namespace exec_test
