// Empty-result folding: a step whose condition is the constant false, or whose inputs
// are empty in a way that leaves it nothing to deliver, becomes an EMTY step. Passes over
// the step chain repeat until one converts nothing, so emptiness climbs the plan.
#include <cstdint>
#include <cstring>
#include <vector>

#include "records/qxst.h"
#include "records/sqlgcb.h"
#include "host/abi/m037_nodes.h"
#include "host/abi/m037_services.h"
#include "host/abi/m477_sqx.h"
#include "planner/sqlbld.h"
#include "records/sql_node.h"
#include "semantic/sqltrav.h"

namespace {

sql_node* kid(sql_node* n, int32_t i) { return n != nullptr && i < n->count ? sqwget(n, i) : nullptr; }

bool is_step(const sql_node* n) { return n != nullptr && kind_in(n->kind, NK_STLO, NK_STHI); }

// The literal 0, or a missing value (the top 16 bits of the double all ones).
bool constant_false(const sql_node* n) {
  if (n == nullptr || n->kind != NK_LITN) return false;
  const double v = as_litn(n)->value;
  uint64_t bits = 0;
  std::memcpy(&bits, &v, sizeof bits);
  return v == 0.0 || (bits >> 48) == 0xFFFF;
}

bool empty(const sql_node* n) { return n != nullptr && n->kind == NK_EMTY; }

sql_node* input(sql_node* n, int32_t i) { return kid(kid(n, 1), i); }

bool both_empty(sql_node* n) { return empty(input(n, 0)) && empty(input(n, 1)); }
bool either_empty(sql_node* n) { return empty(input(n, 0)) || empty(input(n, 1)); }

// A one-sided outer join with a false ON keeps the rows of its preserved side (the side
// whose tag set covers the join-kind leaf's): it is empty when that side is.
bool outer_join_with_false_on_is_empty(SQLGCB* gcb, sql_node* n) {
  const QxSt* st = qx_step(n);
  if (st == nullptr || (st->join_kind & 0x1) == 0) return both_empty(n);
  sql_node* tag = kid(n, 4);
  if (tag == nullptr) return false;
  (void)gcb;
  sql_node* left = input(n, 0);
  sql_node* chosen = left != nullptr && xowxtgc(&left->tags, &tag->tags) ? left : input(n, 1);
  return empty(chosen);
}

bool folds(SQLGCB* gcb, QxSt* st, sql_node* n) {
  if (constant_false(kid(n, 2))) {
    switch (n->kind) {
      case NK_AGGR:
        // An ungrouped summary still delivers its one row.
        return std::strncmp(st->name, "sqxsumg", sizeof st->name) == 0;
      case NK_OTRJ:
        return outer_join_with_false_on_is_empty(gcb, n);
      case NK_EMTY:
        return false;
      default:
        return true;
    }
  }
  if (n->kind == NK_JOIN && constant_false(kid(n, 3))) return true;
  switch (n->kind) {
    case NK_UNIO: case NK_UALL: case NK_OTRU: case NK_OTRJ:
      return both_empty(n);
    case NK_XCPT: case NK_XALL:
      return empty(input(n, 0));
    case NK_NSCT: case NK_NALL: case NK_JOIN:
      return either_empty(n);
    case NK_FIL: case NK_UNIQ: case NK_SORT: case NK_STJ:
      return empty(kid(n, 1));
    case NK_REPS: {
      if (empty(kid(n, 1))) return true;
      sql_node* tables = kid(n, 3);
      if (empty(tables)) return true;
      if (tables != nullptr && tables->kind == NK_FROM)
        for (int32_t i = 0; i < tables->count; ++i)
          if (empty(sqwget(tables, i))) return true;
      return false;
    }
    default:
      return false;
  }
}

// Steps below a folded node are no longer part of the plan: their records keep no plan
// node, so they are neither installed nor ended. The nodes stay in the statement pool,
// where other records (the subquery list) may still point at them.
void drop_steps_below(SQLGCB* gcb, sql_node* root) {
  if (root == nullptr) return;
  for (tree_walk w(gcb, root, TRAV_PRE); sql_node* n = w.next();) {
    if (!is_step(n) && n->kind != NK_SUBC && n->kind != NK_SUBA) continue;
    QxSt* st = qx_step(n);
    if (st != nullptr && std::memcmp(st->tag, "QxSt", 4) == 0) st->plan_node = nullptr;
  }
}

}  // namespace

void convert_to_EMTY(SQLGCB* gcb, sql_node* node, int32_t* changed) {
  QxSt* st = node != nullptr ? qx_step(node) : nullptr;
  if (st == nullptr) return;
  sql_node* list = kid(node, 0);
  for (int32_t i = 1; i < node->count; ++i) drop_steps_below(gcb, sqwget(node, i));
  const tagset_bits tags = node->tags;
  std::memset(node->child, 0, sizeof node->child);
  node->continuation = nullptr;
  node->count = 0;
  node->kind = NK_EMTY;
  node->flags = 0;
  node->flags2 = 0;
  node->extra = nullptr;
  node->tags = tags;
  sqlset(gcb, node, 0, list);
  sqlset(gcb, node, 1, nullptr);
  st->plan_node = node;
  sqlbopr(gcb, st, "sqxemty", QXI_EMTY);
  *changed = 1;
}

void look_for_pfwcs(SQLGCB* gcb) {
  int32_t changed = 1;
  while (changed) {
    changed = 0;
    for (QxSt* st = gcb->step_chain; st != nullptr; st = st->older) {
      sql_node* n = st->plan_node;
      if (!is_step(n) || n->kind == NK_EMTY) continue;
      if (folds(gcb, st, n)) convert_to_EMTY(gcb, n, &changed);
    }
  }
}

sql_node* simp_and(SQLGCB* gcb, sql_node* node) {
  if (node == nullptr || node->kind != NK_LAND) return node;
  sqlcln(gcb, node);
  if (node->count == 0) {
    sqlfree(gcb, &node);
    return nullptr;
  }
  if (node->count > 1) return node;
  sql_node* only = sqwget(node, 0);
  sqlset(gcb, node, 0, nullptr);
  node->count = 0;
  sqlfree(gcb, &node);
  return only;
}
