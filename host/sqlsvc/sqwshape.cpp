// The shape rules a rebuilt tree must keep before any pass reads it: the child slots that
// the passes and operators take for a given leaf kind without looking (a table scan's
// table, a dictionary scan's dictionary table, the table under an alias). A serialised
// tree comes from a file, so a node that breaks one of these rules makes the body damaged
// instead of reaching a reader that would take the wrong leaf for its table.
#include "host/sqlsvc/sqwtree.h"

namespace qen::host::sqlsvc {

namespace {

struct slot_rule {
  uint16_t kind;    // the node kind the rule is about
  int32_t slot;     // its child slot that must hold a leaf
  uint16_t leaf_a;  // the leaf kinds allowed there
  uint16_t leaf_b;
};

constexpr slot_rule kRules[] = {
    {NK_SRC, 1, NK_TABL, NK_TABL},  // a table scan reads its table from child 1
    {NK_SOB, 1, NK_SOBT, NK_SOBT},  // a dictionary-table step reads its table from child 1
    {NK_ALIA, 0, NK_TABL, NK_SOBT}, // binding replaces the alias by the table in child 0
};

}  // namespace

bool shape_ok(const node* n) {
  for (const slot_rule& rule : kRules) {
    if (n->kind != rule.kind) continue;
    const node* c = child_at(n, rule.slot);
    if (c == nullptr || (c->kind != rule.leaf_a && c->kind != rule.leaf_b)) return false;
  }
  return true;
}

}  // namespace qen::host::sqlsvc
