// VALUES lists of literals (`mark_literal_rows`).
//
// An INSERT of many VALUES rows is mostly literal leaves, and every pass walks the whole
// statement tree: for a 1,000-row statement the walks spend their time on nodes none of
// them changes. A VALUES list whose values are all literal numbers, literal texts or
// empty slots is marked, and the tree walks treat a marked list as having no children.
// Resolution marks a list of literals as written before its first walk, and a list that
// held a minus before a number once that walk has folded the minus into the number;
// typing marks one whose values it folded (2 * 3). The routines that need the rows
// (typing's row checks, the planner, the INSERT operator, the printers) read them
// directly, not through the walks. Resolution's own walk types the literals it meets;
// for a marked list that is done here, in the same way.
#include "semantic/literal_rows.h"

#include "host/abi/m037_nodes.h"
#include "records/sqlgcb.h"
#include "records/sql_node.h"

namespace {

bool literal_value(const sql_node* v) { return v == nullptr || v->kind == NK_LITN || v->kind == NK_LITC; }

// Child i of a node whose block holding child i-1 is `block` (walking a list in order).
sql_node* next_child(const sql_node*& block, int32_t i) {
  if (i > 0 && i % kNodeSlots == 0) block = block->continuation;
  return block != nullptr ? block->child[i % kNodeSlots] : nullptr;
}

bool literal_row(const sql_node* row) {
  if (row == nullptr || row->kind != NK_OBJ) return false;
  const sql_node* block = row;
  for (int32_t i = 0; i < row->count; ++i) {
    const sql_node* v = next_child(block, i);
    if (block == nullptr || !literal_value(v)) return false;
  }
  return true;
}

bool literal_rows(const sql_node* rows) {
  const sql_node* block = rows;
  for (int32_t r = 0; r < rows->count; ++r) {
    const sql_node* row = next_child(block, r);
    if (block == nullptr || !literal_row(row)) return false;
  }
  return true;
}

// As resolution types a literal: a number is 8 bytes; '' is a text of one blank (a
// length of 0 would read as no type).
void type_literal(SQLGCB* gcb, sql_node* v) {
  if (v->kind == NK_LITN) {
    v->type = -8;
    return;
  }
  if (leaf_text_length(v) == 0) sqlstxt(gcb, v, " ", 1);
  v->type = static_cast<int16_t>(leaf_text_length(v));
}

void type_rows(SQLGCB* gcb, const sql_node* rows) {
  const sql_node* block = rows;
  for (int32_t r = 0; r < rows->count; ++r) {
    const sql_node* row = next_child(block, r);
    const sql_node* values = row;
    for (int32_t i = 0; i < row->count; ++i)
      if (sql_node* v = next_child(values, i)) type_literal(gcb, v);
  }
}

sql_node* first_child(const sql_node* n, int32_t i) {
  if (n == nullptr || is_leaf(n) || i >= n->count) return nullptr;
  return n->child[i];
}

}  // namespace

void mark_literal_rows(SQLGCB* gcb, bool type_values) {
  const sql_node* stmt = gcb->current_stmt;
  if (stmt == nullptr || stmt->kind != NK_SINS) return;
  sql_node* rows = first_child(first_child(stmt, 0), 2);
  if (rows == nullptr || rows->kind != NK_IVAL || (rows->flags2 & NF2_LITERAL_ROWS) != 0) return;
  if (!literal_rows(rows)) return;
  if (type_values) type_rows(gcb, rows);
  rows->flags2 |= NF2_LITERAL_ROWS;
}
