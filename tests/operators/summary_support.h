// Test support for the summary operators: a row source over a table of fixed-length
// rows, symbols and SYM leaves as the summary-function pass and buffer binding leave
// them, and AGGR steps with their result and argument lists.
#pragma once
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "driver/sqxinterp.h"
#include "operators/sqxsstat.h"
#include "records/sql_node.h"
#include "records/sql_symbol.h"
#include "tests/driver/exec_support.h"

namespace exec_test {

inline double missing_with(uint8_t code) {
  uint64_t bits = (uint64_t{0xFFFF} << 48) | (uint64_t{code} << 40);
  double d;
  std::memcpy(&d, &bits, sizeof d);
  return d;
}
// The host's ordinary missing value (code byte 0xFE).
inline const double M = missing_with(0xFE);

struct table_rows {
  std::vector<std::string> rows;
  size_t delivered = 0;
};

inline int32_t rows_open(sql_node* n, int32_t s) {
  static_cast<table_rows*>(qx_step(n)->op_state)->delivered = 0;
  return s;
}
inline int32_t rows_get_next(sql_node* n, int32_t s) {
  QxSt* st = qx_step(n);
  auto* t = static_cast<table_rows*>(st->op_state);
  if (t->delivered == t->rows.size()) {
    st->end_of_data = 1;
    return QX_EOF;
  }
  const std::string& r = t->rows[t->delivered++];
  if (st->produced_row != nullptr) std::memcpy(st->produced_row, r.data(), r.size());
  return s;
}

class SummaryFixture : public ExecFixture {
 protected:
  // A source of rows of `length` bytes; its produced columns are one per `columns` entry.
  sql_node* rows_source(int32_t length, std::vector<step_column> columns = {}) {
    sql_node* n = step_node(NK_SRC, "rows");
    QxSt* st = qx_step(n);
    qx_methods& m = st->m;
    m.init = &nothing_to_do;
    m.open = &rows_open;
    m.reopen = &rows_open;
    m.get_next = &rows_get_next;
    m.close = &nothing_to_do;
    m.term = &nothing_to_do;
    st->row_length = length;
    tables.push_back(new table_rows);
    st->op_state = tables.back();
    if (columns.empty()) columns.push_back(step_column{nullptr, 0, 0, static_cast<uint16_t>(length), 1, 0, nullptr});
    column_lists.push_back(columns);
    st->produced = column_lists.back().data();
    st->produced_count = static_cast<int32_t>(columns.size());
    return n;
  }
  table_rows* rows_of(sql_node* source) { return static_cast<table_rows*>(qx_step(source)->op_state); }
  static std::string number_row(std::initializer_list<double> values) {
    std::string r;
    for (double v : values) r.append(reinterpret_cast<const char*>(&v), sizeof v);
    return r;
  }
  void add_numbers(sql_node* source, std::initializer_list<double> column) {
    for (double v : column) rows_of(source)->rows.push_back(number_row({v}));
  }

  sql_symbol* symbol(uint16_t kind, const char* name, uint16_t type = 1, uint16_t length = 8) {
    symbols.push_back(new sql_symbol{});
    sql_symbol* s = symbols.back();
    s->kind = kind;
    s->type = type;
    s->length = length;
    std::strncpy(s->name, name, sizeof s->name - 1);
    s->name_length = static_cast<uint16_t>(std::strlen(s->name));
    return s;
  }
  sql_node* sym(sql_symbol* s, int32_t offset, int16_t row, uint16_t length, uint16_t type) {
    sql_node* n = holder(NK_SYM);
    leaf_sym* l = as_sym(n);
    l->symbol = s;
    l->offset = offset;
    l->row = row;
    l->length = length;
    l->type_code = type;
    return n;
  }
  sql_node* list(uint16_t kind, const std::vector<sql_node*>& items) {
    sql_node* n = holder(kind);
    for (size_t i = 0; i < items.size(); ++i) set_child(n, static_cast<int32_t>(i), items[i]);
    return n;
  }

  // One summary of an AGGR step: the statistic word, whether it is DISTINCT, and the
  // argument column (offset in the input row; none for COUNT(*)).
  struct summary {
    int32_t word;
    bool distinct = false;
    int32_t argument_offset = 0;
    uint16_t argument_type = 1;
    uint16_t argument_length = 8;
    bool star = false;
  };
  // Results go one after the other into the work area, 8 bytes each (character ones
  // take the argument's length).
  sql_node* aggr(const char* name, sql_node* input, const std::vector<summary>& summaries, uint32_t flags) {
    sql_node* n = step_node(NK_AGGR, name);
    QxSt* st = qx_step(n);
    st->planner_flags = flags;
    set_child(n, 1, input);
    std::vector<sql_node*> results, simple, distinct;
    std::vector<std::pair<sql_symbol*, sql_symbol*>> s_of;  // (argument, S symbol) per list
    int32_t at = 0;
    for (const summary& u : summaries) {
      sql_symbol* argument = nullptr;
      if (!u.star) {
        const std::string key = std::to_string(u.argument_offset) + (u.distinct ? "d" : "s");
        if (arguments.count(key) == 0) arguments[key] = symbol(SYMK_V, "x", u.argument_type, u.argument_length);
        argument = arguments[key];
      }
      const int32_t code = u.word & 0xFF;
      const bool distinct_flag = u.distinct && code != STAT_MAX && code != STAT_MIN;
      std::vector<sql_node*>& args = distinct_flag ? distinct : simple;
      sql_symbol* s = nullptr;
      for (sql_node* a : args)
        if (as_sym(a)->symbol->owner == argument) s = as_sym(a)->symbol;
      if (s == nullptr) {
        s = symbol(SYMK_S, "s");
        s->owner = argument;
        args.push_back(sym(s, u.argument_offset, 1, u.argument_length, u.star ? 0 : u.argument_type));
      }
      s->word2 = reinterpret_cast<void*>(reinterpret_cast<intptr_t>(s->word2) | sqlstss(u.word));
      sql_symbol* g = symbol(SYMK_G, "g");
      g->owner = argument;
      g->word1 = reinterpret_cast<void*>(static_cast<intptr_t>(u.word));
      if (distinct_flag) g->word3 = reinterpret_cast<void*>(intptr_t{1});
      const bool text = u.argument_type == 2 && (code == STAT_MAX || code == STAT_MIN);
      const uint16_t length = text ? u.argument_length : 8;
      results.push_back(sym(g, at, 0, length, text ? 2 : 1));
      at += length;
    }
    set_child(n, 8, list(NK_TLST, results));
    if (!simple.empty()) set_child(n, 9, list(NK_SLST, simple));
    if (!distinct.empty()) set_child(n, 10, list(NK_DLST, distinct));
    st->rows[QX_ROW_WORK] = sqlmem(gcb, at > 0 ? at : 1, 2);
    return n;
  }
  double result(sql_node* aggr_node, int i) {
    double v;
    std::memcpy(&v, static_cast<char*>(qx_step(aggr_node)->rows[QX_ROW_WORK]) + 8 * i, sizeof v);
    return v;
  }
  double input_value(sql_node* aggr_node) {
    double v;
    std::memcpy(&v, qx_step(aggr_node)->rows[QX_ROW_LEFT], sizeof v);
    return v;
  }
  // init and open as a parent does, giving the step a produced row.
  int32_t start(sql_node* aggr_node) {
    sql_node* top = step_node(NK_SLCT, "top");
    int32_t r = sqx_init(aggr_node, 0);
    if (r != 0) return r;
    return sqx_open_input(top, aggr_node, QX_ROW_LEFT, 0);
  }

  void TearDown() override {
    ExecFixture::TearDown();
    for (table_rows* t : tables) delete t;
    for (sql_symbol* s : symbols) delete s;
  }

  std::vector<table_rows*> tables;
  std::vector<std::vector<step_column>> column_lists;
  std::vector<sql_symbol*> symbols;
  std::map<std::string, sql_symbol*> arguments;
};

// Statistic words as the statistics table gives them (row index << 8 | code).
inline int32_t word_of(const char* name) {
  for (int32_t i = 0; stattab[i].code != -1; ++i)
    if (std::strncmp(stattab[i].name, name, std::strlen(name)) == 0 && stattab[i].name[std::strlen(name)] == ' ')
      return i == 0 ? 0 : (i << 8) | stattab[i].code;
  return -1;
}

}  // namespace exec_test
