// Column demand of the data-flow pass: one column is demanded from a step's input by
// marking the input's select-list item that delivers it, or by appending one. Here are
// the demand of plain columns and summary results, of constant aliases in joins, the
// whole-list demand of a context's top step and of a dictionary-object step, and the
// summary-result tests that the alias decision asks.
#include "records/sqlgcb.h"
#include "host/abi/m037_nodes.h"
#include "host/abi/m037_services.h"
#include "planner/dfl_tests.h"
#include "planner/dfr_demand.h"
#include "runtime/wzstcmp.h"
#include "semantic/sqlrewr.h"
#include "semantic/sqlsym.h"
#include "semantic/sqltrav.h"

using namespace dfr_lists;

sql_node* dfr_lists::select_list(SQLGCB* gcb, sql_node* step) {
  if (!is_step(step)) return nullptr;
  sql_node* list = type_child(step, 0);
  if (list == nullptr) {
    list = sqlaloc(gcb, NK_OBJ);
    sqlset(gcb, step, 0, list);
  }
  return list;
}

sql_node* dfr_lists::new_sym_leaf(SQLGCB* gcb, const sql_symbol* symbol) {
  sql_node* n = sqlaloc(gcb, NK_SYM);
  sqlsymx(n, const_cast<sql_symbol*>(symbol));
  return n;
}

void dfr_lists::append_item(SQLGCB* gcb, sql_node* list, sql_node* item) {
  sqlset(gcb, list, -1, item);
  xowxtgu(&list->tags, &item->tags);
  insert_into_assoc_array(gcb, list, item);
}

bool dfr_lists::temporary_name(const sql_symbol* s) {
  return s != nullptr && s->name_length >= 4 && wzbcup(s->name, "#TEM", 4) == 0;
}

namespace {

int32_t trimmed(const char* text, int32_t length) {
  while (length > 0 && text[length - 1] == ' ') --length;
  return length;
}

// Names of a reference and of an M item agree: equal ignoring case, also once trailing
// blanks are set aside.
bool names_agree(const sql_symbol* a, const sql_symbol* b) {
  if (wzsteqn(a->name, a->name_length, b->name, b->name_length)) return true;
  const int32_t n = trimmed(a->name, a->name_length);
  return n == trimmed(b->name, b->name_length) && wzbcup(a->name, b->name, n) == 0;
}

// The symbol an M reference demands: itself, or the column that it modifies.
sql_symbol* modified_column_demand(SQLGCB* gcb, sql_node* sym_node, sql_symbol* m, sql_node* input,
                                   sql_node* step, int32_t top_flag) {
  auto* column = static_cast<sql_node*>(m->word3);
  sql_symbol* c = sym_of(column);
  if (c == nullptr || scattered_find_sym(gcb, m, input) != nullptr) return m;
  if (scattered_find_sym(gcb, c, input) != nullptr) {
    demand(sym_node);
    const bool modified_item = sym_node != nullptr && (as_sym(sym_node)->flags & kSymModifiedItem) != 0;
    if ((top_flag == 0 || modified_item) && isAliasOnWhereOrErlyAtLowerLevel(gcb, sym_node, input) == 0) return c;
    return m;
  }
  sql_symbol* wanted = m;
  for (int32_t k = 2; k < type_child_count(step); ++k)
    if (isaCorrSym(gcb, type_child(step, k), column)) {
      wanted = c;
      break;
    }
  if (top_flag == 0 && cntMatchingVarInObj(c, input) == 0 && is_kind(input, NK_SRC) && is_kind(step, NK_UNIQ))
    wanted = c;
  return wanted;
}

// Delivered by the node's select list, down its chain of inputs, or in a nested FROM list.
bool delivers_constant(SQLGCB* gcb, const sql_symbol* alias, sql_node* node) {
  while (node != nullptr) {
    if (node->kind == NK_FROM) {
      for (int32_t i = 0; i < type_child_count(node); ++i)
        if (delivers_constant(gcb, alias, type_child(node, i))) return true;
      return false;
    }
    if (!is_step(node)) return false;
    if (find_sym(gcb, alias, type_child(node, 0)) != nullptr) return true;
    node = type_child(node, 1);
  }
  return false;
}

// The item of `list` delivering the symbol, appended when there is none, and marked.
void demand_in(SQLGCB* gcb, sql_node* list, sql_symbol* symbol) {
  sql_node* hit = find_sym(gcb, symbol, list);
  if (hit == nullptr) {
    hit = new_sym_leaf(gcb, symbol);
    append_item(gcb, list, hit);
  }
  demand(hit);
}

}  // namespace

sql_node* get_obj(SQLGCB* gcb, const tagset_bits* tags, sql_node* input, int32_t* scan_flag) {
  if (scan_flag != nullptr) *scan_flag = 0;
  if (input == nullptr || tags == nullptr) return nullptr;
  sql_node* source = nullptr;
  if (input->kind == NK_FROM) {
    for (int32_t i = 0; i < type_child_count(input) && source == nullptr; ++i)
      if (sql_node* member = type_child(input, i); member != nullptr && xowxtgc(&member->tags, tags))
        source = member;
  } else if (xowxtgc(&input->tags, tags)) {
    source = input;
  }
  if (!is_step(source)) return nullptr;
  if (scan_flag != nullptr) *scan_flag = source->kind == NK_SRC ? 1 : 0;
  return select_list(gcb, source);
}

void push_sym(SQLGCB* gcb, sql_node* sym_node, sql_symbol* symbol, sql_node* input, sql_node* step,
              int32_t top_flag) {
  if (symbol == nullptr) return;
  int32_t scan = 0;
  sql_node* list = get_obj(gcb, &symbol->tags, input, &scan);
  sql_symbol* wanted = symbol;
  switch (symbol->kind) {
    case SYMK_V: case SYMK_R: case SYMK_N:
      break;
    case SYMK_M:
      wanted = modified_column_demand(gcb, sym_node, symbol, input, step, top_flag);
      break;
    default:
      // A table scan delivers table columns only.
      if (scan != 0) return;
      break;
  }
  if (list == nullptr) return;
  sql_node* hit = find_sym(gcb, wanted, list);
  if (hit == nullptr) {
    sql_node* modifier = find_modifier(gcb, wanted, list, nullptr);
    const sql_symbol* own = sym_of(sym_node);
    if (modifier != nullptr && (own == nullptr || own->kind != SYMK_M || names_agree(own, sym_of(modifier))))
      hit = modifier;
  }
  if (hit == nullptr) {
    hit = new_sym_leaf(gcb, wanted);
    append_item(gcb, list, hit);
  }
  demand(hit);
}

void push_stat(SQLGCB* gcb, sql_node* sym_node, sql_symbol* statistic, sql_node* input, sql_node* step,
               int32_t top_flag) {
  if (statistic == nullptr) return;
  if (find_stat(step, statistic) == 0) return push_sym(gcb, sym_node, statistic, input, step, top_flag);
  // Computed here: its argument comes from below (a count of rows counts the row symbol).
  auto* argument = static_cast<sql_symbol*>(statistic->owner);
  if (argument == nullptr) argument = sqlsymn(gcb);
  push_sym(gcb, nullptr, argument, input, step, top_flag);
}

void push_constant(SQLGCB* gcb, sql_symbol* alias, sql_node* from) {
  if (alias == nullptr || from == nullptr) return;
  for (int32_t i = 0; i < type_child_count(from); ++i) {
    sql_node* member = type_child(from, i);
    if (!delivers_constant(gcb, alias, member)) continue;
    if (sql_node* list = select_list(gcb, member)) demand_in(gcb, list, alias);
    return;
  }
}

int32_t push_join_sym(SQLGCB* gcb, sql_node* sym_node, sql_symbol* alias, sql_node* from) {
  if (alias == nullptr || !is_kind(from, NK_FROM) || type_child_count(from) == 0 ||
      xowxtge(&alias->tags, &from->tags))
    return 0;
  for (int32_t i = 0; i < type_child_count(from); ++i) {
    sql_node* member = type_child(from, i);
    if (member == nullptr || is_leaf(member)) continue;
    if (member->kind != NK_JOIN && member->kind != NK_OTRJ) {
      int32_t scan = 0;
      sql_node* list = get_obj(gcb, &alias->tags, member, &scan);
      if (list == nullptr || scan != 0) continue;
      if (sql_node* hit = find_sym(gcb, alias, list)) {
        demand(hit);
        return 1;
      }
      continue;
    }
    if (push_join_sym(gcb, sym_node, alias, type_child(member, 1)) == 0) continue;
    // The join carries the column up from the member that delivers it.
    sql_node* copy = sym_node != nullptr ? sqlcpy(gcb, sym_node) : new_sym_leaf(gcb, alias);
    append_item(gcb, select_list(gcb, member), copy);
    demand(copy);
    return 1;
  }
  return 0;
}

void demand_all(SQLGCB* gcb, sql_node* list) {
  for (int32_t i = 0; i < type_child_count(list); ++i) {
    sql_node* item = type_child(list, i);
    if (item == nullptr) continue;
    if (item->kind == NK_STAR) {
      sqlfret(gcb, &item);
      sqlset(gcb, list, i, nullptr);
    } else if (item->kind == NK_ASGN) {
      demand(type_child(item, 0));
    } else if (item->kind == NK_SYM) {
      demand(item);
    } else {
      // Literals too: a select item must be a column of the step.
      sql_node* temp = sqltmxa(gcb, item, nullptr, 0, list, i);
      demand(temp);
      insert_into_assoc_array(gcb, list, temp);
    }
  }
}

void demand_sob(SQLGCB* gcb, sql_node* sob) {
  sql_node* where = type_child(sob, 2);
  sql_node* list = where != nullptr ? select_list(gcb, sob) : nullptr;
  if (list == nullptr) return;
  for (tree_walk w(gcb, where, TRAV_PRE); sql_node* n = w.next();)
    if (sql_symbol* s = sym_of(n)) demand_in(gcb, list, s);
}

int32_t find_stat(const sql_node* step, const sql_symbol* symbol) {
  if (!is_kind(step, NK_AGGR) || symbol == nullptr) return 0;
  const sql_node* results = type_child(step, 8);
  for (int32_t i = 0; i < type_child_count(results); ++i)
    if (sym_of(type_child(results, i)) == symbol) return 1;
  return 0;
}

int32_t has_stat(SQLGCB* gcb, sql_node* step, sql_node* expression) {
  if (expression == nullptr || !is_kind(step, NK_AGGR)) return 0;
  for (tree_walk w(gcb, expression, TRAV_PRE); sql_node* n = w.next();) {
    const sql_symbol* s = sym_of(n);
    if (s == nullptr) continue;
    if (find_stat(step, s) != 0) return 1;
    if (s->kind == SYMK_A && has_stat(gcb, step, definition(s)) != 0) return 1;
  }
  return 0;
}
