// Operators of set operations and summary steps, and the sorts they need: EXCEPT and
// INTERSECT read both inputs in key order (duplicate-free without ALL), a UNION removes
// duplicates with a UNIQ step above a UNION ALL, a grouped summary reads its input
// sorted by the GROUP BY items. The merge join asks for its input sorts here too.
#include <cstring>
#include <vector>

#include "records/qxst.h"
#include "records/sqlgcb.h"
#include "host/abi/m030_supervisor.h"
#include "host/abi/m037_nodes.h"
#include "host/abi/m037_services.h"
#include "host/abi/m053_sqlu.h"
#include "host/abi/m477_sqx.h"
#include "planner/sqlbld.h"
#include "records/join_keys.h"
#include "records/sql_node.h"

namespace {

sql_node* kid(sql_node* n, int32_t i) { return n != nullptr && i < n->count ? sqwget(n, i) : nullptr; }

// One sort key as found on the node: where its leaf's value fields come from (none: no
// key leaf is made for it) and whether it is constant.
struct sort_key {
  const leaf_sym* value;
  int16_t type;
  const tagset_bits* tags;
  bool constant;
};

bool constant(sql_node* n) { return n != nullptr && sqlcexp(n) != 0; }

// The side-`side` operand of a set-operation column: the SWIT that defines its symbol.
sql_node* swit_operand(sql_node* item, int32_t side) {
  if (item == nullptr || item->kind != NK_SYM) return nullptr;
  const sql_symbol* s = as_sym(item)->symbol;
  if (s == nullptr || s->kind != SYMK_A) return nullptr;
  auto* def = static_cast<sql_node*>(s->owner);
  if (def == nullptr || def->kind != NK_SWIT) return nullptr;
  sql_node* operand = kid(def, side);
  return operand != nullptr && operand->kind == NK_SYM ? operand : nullptr;
}

void setop_keys(sql_node* node, int32_t side, std::vector<sort_key>* keys) {
  sql_node* items = kid(node, 0);
  for (int32_t i = 0; items != nullptr && i < items->count; ++i) {
    sql_node* operand = swit_operand(sqwget(items, i), side);
    // An item without a column operand on this side sorts nothing: it counts as constant.
    if (operand == nullptr) keys->push_back({nullptr, 0, nullptr, true});
    else keys->push_back({as_sym(operand), operand->type, &operand->tags, constant(operand)});
  }
}

void join_key_list(sql_node* node, int32_t side, std::vector<sort_key>* keys) {
  const QxSt* st = qx_step(node);
  const join_keys* jk = st != nullptr ? st->keys : nullptr;
  for (int32_t k = 0; jk != nullptr && k < jk->key_count; ++k) {
    sql_symbol** field = side == 0 ? jk->left_keys[k] : jk->right_keys[k];
    // The symbol field opens the key leaf's value fields.
    const auto* leaf = reinterpret_cast<const leaf_sym*>(field);
    const sql_symbol* s = leaf->symbol;
    const bool fixed = s != nullptr && s->kind == SYMK_A && constant(static_cast<sql_node*>(s->owner));
    const int16_t type = s == nullptr ? 0 : static_cast<int16_t>(s->type == 2 ? s->length : -8);
    keys->push_back({leaf, type, s != nullptr ? &s->tags : nullptr, fixed});
  }
}

void group_keys(sql_node* node, std::vector<sort_key>* keys) {
  sql_node* items = kid(node, 3);
  for (int32_t i = 0; items != nullptr && i < items->count; ++i) {
    sql_node* item = sqwget(items, i);
    if (item == nullptr) continue;
    const bool fixed = constant(item);
    if (item->kind == NK_SYM) keys->push_back({as_sym(item), item->type, &item->tags, fixed});
    else keys->push_back({nullptr, 0, nullptr, fixed});
  }
}

}  // namespace

int32_t ins_sort_or_uniq(SQLGCB* gcb, sql_node* node, int32_t side, int32_t unique, list_ops* ops) {
  std::vector<sort_key> keys;
  sql_node* holder = nullptr;  // the node whose slot `slot` holds the input
  int32_t slot = side;
  switch (node->kind) {
    case NK_XCPT: case NK_XALL: case NK_NSCT: case NK_NALL:
      holder = kid(node, 1);
      setop_keys(node, side, &keys);
      break;
    case NK_JOIN: case NK_OTRJ:
      holder = kid(node, 1);
      join_key_list(node, side, &keys);
      break;
    case NK_AGGR:
      holder = node;
      slot = 1;
      group_keys(node, &keys);
      break;
    default:
      xpmlog(326, sqlcode(gcb, node->kind));
      return -1;
  }
  sql_node* input = kid(holder, slot);
  if (input == nullptr) return 0;  // nothing to sort

  size_t leading = 0;
  while (leading < keys.size() && keys[leading].constant) ++leading;
  if (leading == keys.size()) {
    if (!unique) return 0;  // rows in any order will do
    if (input->kind == NK_REPS) {
      if (QxSt* st = qx_step(input)) st->planner_flags |= kPlanOneRowPerKey;
      return 0;
    }
  }

  sql_node* step = sqlaloc(gcb, unique ? NK_UNIQ : NK_SORT);
  sql_node* order = sqlaloc(gcb, NK_ORDR);
  step->tags = input->tags;
  order->tags = input->tags;
  for (const sort_key& k : keys) {
    if (k.value == nullptr) continue;
    sql_node* leaf = sqlaloc(gcb, NK_SYM);
    *as_sym(leaf) = *k.value;
    leaf->type = k.type;
    if (k.tags != nullptr) leaf->tags = *k.tags;
    sql_node* asc = sqlaloc(gcb, NK_ASC);
    sqlset(gcb, asc, 0, leaf);
    asc->tags = input->tags;
    if (k.constant) asc->flags |= kAscConstantKey;
    xowxtgu(&order->tags, &asc->tags);
    sqlset(gcb, order, -1, asc);
  }
  if (order->count == 0) {
    sqlfret(gcb, &order);
    sqlfree(gcb, &step);
    return 0;
  }
  sql_node* list = kid(input, 0);
  sqlset(gcb, step, 0, list != nullptr ? sqlcpy(gcb, list) : sqlaloc(gcb, NK_OBJ));
  sqlset(gcb, step, 1, input);
  sqlset(gcb, step, 3, order);
  sqlset(gcb, holder, slot, step);
  QxSt* st = sqxstep(gcb, step);
  const int32_t result = do_step(gcb, step, ops);
  if (const QxSt* in = qx_step(input)) {
    st->est_rows = in->est_rows;
    st->est_bytes = in->est_bytes;
  }
  st->est_reduction = 1.0;
  if (unique) st->planner_flags |= kPlanInsertedUniq;
  return result;
}

int32_t ins_uniq(SQLGCB* gcb, sql_node* node, list_ops* ops) {
  // The node keeps its place in the tree; what it held moves into a new node below it.
  sql_node* moved = sqlaloc(gcb, node->kind);
  std::memcpy(moved, node, sizeof *moved);
  if (QxSt* st = qx_step(moved)) st->plan_node = moved;
  std::memset(node, 0, sizeof *node);
  node->kind = NK_UNIQ;
  if (sql_node* inputs = kid(moved, 1)) node->tags = inputs->tags;
  sql_node* list = kid(moved, 0);
  sqlset(gcb, node, 0, list != nullptr ? sqlcpy(gcb, list) : sqlaloc(gcb, NK_OBJ));
  sqlset(gcb, node, 1, moved);
  sqxstep(gcb, node);
  return do_step(gcb, node, ops);
}

int32_t do_setop(SQLGCB* gcb, sql_node* node, list_ops* ops) {
  QxSt* st = qx_step(node);
  if (st == nullptr) return -1;
  int32_t unique = -1;  // -1: no input sorts
  switch (node->kind) {
    case NK_UNIO:
      node->kind = NK_UALL;
      sqlbopr(gcb, st, "sqxuall", QXI_UALL);
      return ins_uniq(gcb, node, ops);
    case NK_UALL:
      sqlbopr(gcb, st, "sqxuall", QXI_UALL);
      break;
    case NK_XCPT:
      sqlbopr(gcb, st, "sqxxcpt", QXI_XALL);
      st->planner_flags |= kPlanExcept;
      unique = 1;
      break;
    case NK_XALL:
      sqlbopr(gcb, st, "sqxxall", QXI_XALL);
      unique = 0;
      break;
    case NK_NSCT:
      sqlbopr(gcb, st, "sqxnsct", QXI_NALL);
      st->planner_flags |= kPlanIntersect;
      unique = 1;
      break;
    case NK_NALL:
      sqlbopr(gcb, st, "sqxnall", QXI_NALL);
      unique = 0;
      break;
    case NK_OTRU:
      sqlbopr(gcb, st, "sqxotru", QXI_OTRU);
      break;
    default:
      return 0;
  }
  if (unique >= 0) {
    // A failed sort insertion has said why; the set operation is planned all the same.
    ins_sort_or_uniq(gcb, node, 0, unique, ops);
    ins_sort_or_uniq(gcb, node, 1, unique, ops);
  }
  plan_hook_order_info(gcb, st, ops);
  return 0;
}

int32_t do_aggr(SQLGCB* gcb, sql_node* node, list_ops* ops) {
  QxSt* st = qx_step(node);
  if (st == nullptr) return -1;
  if (st->planner_flags & kPlanGrouped) {
    sqlbopr(gcb, st, "sqxsumg", QXI_SUMG);
    if (ins_sort_or_uniq(gcb, node, -1, 0, ops) != 0) return -1;
  } else {
    sqlbopr(gcb, st, "sqxsumn", QXI_SUMN);
  }
  plan_hook_order_info(gcb, st, ops);
  return 0;
}
