// The column pass of the PUT reduction (`reduce_put_funcs`), run at the end of typing: in
// every WHERE and HAVING condition, a comparison (=, NE, IN, NOT IN, BETWEEN, LIKE,
// CONTAINS and their negations) of PUT(column, format) -- optionally under STRIP, UPCASE
// or TRIM(LEFT(...)) -- with character literals only is replaced by a plain condition on
// the column, worked out from the format's labels (zfmlbsm.cpp). The condition text is
// parsed as a predicate, its names replaced by the column, typed, and spliced in place of
// the comparison, so that planning and push-down see no PUT.
#include <cstring>
#include <string>
#include <vector>

#include "records/sqlgcb.h"
#include "host/abi/m030_supervisor.h"
#include "host/abi/m037_nodes.h"
#include "host/abi/m037_services.h"
#include "host/abi/m477_sqx.h"
#include "pushdown/label_reduce.h"
#include "pushdown/put_rewrite.h"
#include "pushdown/reduce_put.h"
#include "records/global.h"
#include "records/sql_node.h"
#include "runtime/wzstcmp.h"
#include "semantic/sqltagn.h"
#include "semantic/sqltrav.h"
#include "semantic/sqltype.h"

namespace {

using namespace put_rewrite;


bool comparison_kind(uint16_t k) {
  switch (k) {
    case NK_CEQ: case NK_CNE: case NK_IN: case NK_NIN: case NK_BETW: case NK_NBTW:
    case NK_LIKE: case NK_NLKE: case NK_CONT: case NK_NCON:
      return true;
    default:
      return false;
  }
}
bool negated(uint16_t k) { return k == NK_CNE || k == NK_NIN || k == NK_NBTW || k == NK_NLKE || k == NK_NCON; }

// The comparisons of one condition, parent before child; subqueries are steps of their
// own and are not entered.
void comparisons(sql_node* parent, int32_t slot, std::vector<site>* out) {
  std::vector<site> stack{{parent, slot, child(parent, slot)}};
  while (!stack.empty()) {
    site s = stack.back();
    stack.pop_back();
    if (s.node == nullptr || is_leaf(s.node) || kind_in(s.node->kind, NK_STLO, NK_STHI) ||
        literal_rows_marked(s.node))
      continue;
    if (comparison_kind(s.node->kind)) {
      out->push_back(s);
      continue;
    }
    for (int32_t i = children(s.node) - 1; i >= 0; --i) stack.push_back({s.node, i, child(s.node, i)});
  }
}

struct candidate {
  sql_node* put = nullptr;     // the PUT call
  uint32_t flags = 0;
  std::vector<std::string> literals;
};

// The PUT operand (wrappers peeled) and the literals; false when the comparison is not
// one of PUT with character literals only.
bool examine(sql_node* comparison, candidate* c) {
  for (int32_t i = 0; i < children(comparison); ++i) {
    sql_node* operand = child(comparison, i);
    if (operand == nullptr) return false;
    if (c->put == nullptr && operand->kind == NK_FLST) {
      uint32_t flags = 0;
      sql_node* call = operand;
      for (;;) {
        if (calls(call, "STRIP")) {
          flags |= RF_STRIP;
          call = child(call, 1);
        } else if (calls(call, "TRIM") && calls(child(call, 1), "LEFT")) {
          flags |= RF_STRIP;
          call = child(child(call, 1), 1);
        } else if (calls(call, "UPCASE")) {
          flags |= RF_UPCASE;
          call = child(call, 1);
        } else {
          break;
        }
      }
      if (!calls(call, "PUT") || child(call, 1) == nullptr || child(call, 2) == nullptr ||
          child(call, 2)->kind != NK_FMT)
        return false;
      c->put = call;
      c->flags |= flags;
      continue;
    }
    std::vector<sql_node*> items{operand};
    if (operand->kind == NK_SET || operand->kind == NK_RANB) {
      if (operand->kind == NK_RANB) c->flags |= RF_BETWEEN;
      items.clear();
      for (int32_t k = 0; k < children(operand); ++k) items.push_back(child(operand, k));
    }
    for (sql_node* item : items) {
      if (item == nullptr || item->kind != NK_LITC) return false;
      c->literals.emplace_back(leaf_text_of(item), static_cast<size_t>(leaf_text_length(item)));
    }
  }
  return c->put != nullptr && !c->literals.empty();
}

// Rewrites one comparison; true when it was replaced.
bool rewrite(SQLGCB* gcb, const site& s) {
  candidate c;
  if (!examine(s.node, &c)) return false;
  fmt_reduce_request r;
  bool expression = false;
  if (!prepare_request(gcb, c.put, &r, &expression) || static_cast<int64_t>(c.literals.size()) > r.value_limit)
    return false;
  const uint16_t k = s.node->kind;
  r.flags |= c.flags |
            (k == NK_BETW || k == NK_NBTW ? uint32_t{RF_BETWEEN} : 0u) |
            (k == NK_LIKE || k == NK_NLKE ? uint32_t{RF_LIKE} : 0u) |
            (k == NK_CONT || k == NK_NCON ? uint32_t{RF_CONTAINS} : 0u);
  r.literals = c.literals;
  if (zfmlbsm(&r) != LR_DONE || (r.result.empty() && r.list.empty())) return false;
  std::string text = !r.list.empty() ? r.list : r.result;
  if (negated(k)) {
    text = "NOT(" + text + ")";
    if ((r.flags & RF_MISSING_DECIDED) == 0) text += " OR " + r.subject + " IS MISSING";
  }
  if (!put_rewrite::install(gcb, r, text, c.put, expression, s.parent, s.slot, s.node)) return false;
  return true;
}

}  // namespace

void reduce_put_funcs(SQLGCB* gcb) {
  if (gcb->current_stmt == nullptr || sqlReducePut(gcb) == REDUCE_NONE || (gcb->status_flags & SQ_FAILED_MASK) != 0)
    return;
  std::vector<site> sites;
  for (sql_node* step : condition_steps(gcb))
    for (int32_t slot : {2, 4}) comparisons(step, slot, &sites);
  int32_t rewrites = 0;
  for (const site& s : sites)
    if (rewrite(gcb, s)) ++rewrites;
  if (rewrites > 0) sqltagn(gcb, 0);
}
