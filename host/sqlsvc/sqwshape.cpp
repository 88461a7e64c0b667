// The shape rules a rebuilt tree must keep before any pass reads it: the child slots that
// the passes and operators take for a given kind without looking (a table scan's table,
// a dictionary scan's dictionary table, the table under an alias, the two operands of a
// set operation or a join, both halves of a qualified name, the WHEN branches of a CASE,
// the items of a GROUP BY or ORDER BY list). A serialised tree comes from
// a file, so a node that breaks one of these rules makes the body damaged instead of
// reaching a reader that would take the wrong leaf for its table or miss an operand.
#include "host/sqlsvc/sqwtree.h"

namespace qen::host::sqlsvc {

namespace {

// A child slot that must hold a leaf of one of two kinds.
struct leaf_rule {
  uint16_t kind;
  int32_t slot;
  uint16_t leaf_a;
  uint16_t leaf_b;
};

constexpr leaf_rule kLeafRules[] = {
    {NK_SRC, 1, NK_TABL, NK_TABL},   // a table scan reads its table from child 1
    {NK_SOB, 1, NK_SOBT, NK_SOBT},   // a dictionary-table step reads its table from child 1
    {NK_ALIA, 0, NK_TABL, NK_SOBT},  // binding replaces the alias by the table in child 0
};

// A child slot that must hold a FROM list of at least two present operands.
struct list_rule {
  uint16_t low;  // the node kinds the rule is about, low..high
  uint16_t high;
  int32_t slot;
};

constexpr list_rule kListRules[] = {
    {NK_SETL, NK_SETH, 1},  // a set operation: its left and right queries
    {NK_JOIN, NK_JOIN, 1},  // a join: its sources, left first
    {NK_OTRJ, NK_OTRJ, 1},
};

// A CASE: child 0 the operand or empty, then at least one WHEN {condition, result}; only
// the last may lack its condition (the ELSE), and never as the only branch.
bool case_ok(const node* n) {
  const int32_t count = nchildren(n);
  if (count < 2) return false;
  for (int32_t i = 1; i < count; ++i) {
    const node* w = child_at(n, i);
    if (w == nullptr || w->kind != NK_WHEN || child_at(w, 1) == nullptr) return false;
    if (child_at(w, 0) == nullptr && (i != count - 1 || i == 1)) return false;
  }
  return true;
}

// A GROUP BY list holds at least one item, an ORDER BY list at least one ASC or DESC key,
// and no item slot is empty.
bool items_ok(const node* n) {
  const int32_t count = nchildren(n);
  if (count < 1) return false;
  for (int32_t i = 0; i < count; ++i) {
    const node* item = child_at(n, i);
    if (item == nullptr) return false;
    if (n->kind == NK_ORDR && ((item->kind != NK_ASC && item->kind != NK_DESC) || child_at(item, 0) == nullptr))
      return false;
  }
  return true;
}

bool operands_ok(const node* list) {
  if (list == nullptr || list->kind != NK_FROM || nchildren(list) < 2) return false;
  for (int32_t i = 0; i < nchildren(list); ++i)
    if (child_at(list, i) == nullptr) return false;
  return true;
}

}  // namespace

bool shape_ok(const node* n) {
  for (const leaf_rule& rule : kLeafRules) {
    if (n->kind != rule.kind) continue;
    const node* c = child_at(n, rule.slot);
    if (c == nullptr || (c->kind != rule.leaf_a && c->kind != rule.leaf_b)) return false;
  }
  for (const list_rule& rule : kListRules)
    if (n->kind >= rule.low && n->kind <= rule.high && !operands_ok(child_at(n, rule.slot))) return false;
  // A qualified name: the qualifier and the column (or a star).
  if (n->kind == NK_VDOT && (child_at(n, 0) == nullptr || child_at(n, 1) == nullptr)) return false;
  if (n->kind == NK_CASE && !case_ok(n)) return false;
  if ((n->kind == NK_GRP || n->kind == NK_ORDR) && !items_ok(n)) return false;
  return true;
}

}  // namespace qen::host::sqlsvc
