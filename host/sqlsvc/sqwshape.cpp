// The shape rules a rebuilt tree must keep before any pass reads it: the child slots that
// the passes and operators take for a given kind without looking (a table scan's table,
// a dictionary scan's dictionary table, the table under an alias, the two operands of a
// set operation or a join, both halves of a qualified name). A serialised tree comes from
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
  return true;
}

}  // namespace qen::host::sqlsvc
