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
#include "pushdown/reduce_put.h"
#include "records/global.h"
#include "records/sql_node.h"
#include "runtime/wzstcmp.h"
#include "semantic/sqltagn.h"
#include "semantic/sqltrav.h"
#include "semantic/sqltype.h"

namespace {

bool is_step_kind(uint16_t k) { return k == NK_SRC || k == NK_SLCT || k == NK_SELU || k == NK_SALL || k == NK_SANY; }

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

int32_t children(const sql_node* n) { return n != nullptr && holds_children(n) ? n->count : 0; }
sql_node* child(sql_node* n, int32_t i) {
  if (i >= children(n)) return nullptr;
  return i < kNodeSlots ? n->child[i] : sqwget(n, i);
}

// The function a call names (its name leaf, typed or not).
bool calls(sql_node* call, const char* name) {
  if (call == nullptr || call->kind != NK_FLST) return false;
  const sql_node* leaf = child(call, 0);
  if (leaf == nullptr) return false;
  const auto n = static_cast<int32_t>(std::strlen(name));
  if (leaf->kind == NK_SYM) {
    const sql_symbol* s = as_sym(leaf)->symbol;
    return s != nullptr && s->kind == SYMK_F && wzsteqn(s->name, s->name_length, name, n);
  }
  return is_leaf(leaf) && wzsteqn(as_name(leaf)->name, as_name(leaf)->length, name, n);
}

struct site {
  sql_node* parent;
  int32_t slot;
  sql_node* node;
};

// The comparisons of one condition, parent before child; subqueries are steps of their
// own and are not entered.
void comparisons(sql_node* parent, int32_t slot, std::vector<site>* out) {
  std::vector<site> stack{{parent, slot, child(parent, slot)}};
  while (!stack.empty()) {
    site s = stack.back();
    stack.pop_back();
    if (s.node == nullptr || is_leaf(s.node) || kind_in(s.node->kind, NK_STLO, NK_STHI)) continue;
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

std::string format_text(const format_spec& f) {
  std::string t(f.name, f.name_length);
  if (f.width != 0) t += std::to_string(f.width);
  t += ".";
  if (f.decimals > 0) t += std::to_string(f.decimals);
  return t;
}

void trace(const std::string& subject, const std::string& format, const std::string& text) {
  xpslog("reduce_put_funcs: PUT(%*s, %*s) expanded to...%n", static_cast<int32_t>(subject.size()), subject.data(),
         static_cast<int32_t>(format.size()), format.data());
  xpslog("reduce_put_funcs: %*s%n", static_cast<int32_t>(text.size()), text.data());
}

// Types the nodes of a parsed condition that are not typed yet, bottom-up.
void type_new_nodes(SQLGCB* gcb, sql_node* tree) {
  std::vector<sql_node*> order;
  for (tree_walk w(gcb, tree, TRAV_POST); sql_node* n = w.next();) order.push_back(n);
  for (sql_node* n : order) {
    if (n->type != 0) continue;
    if (n->kind == NK_LITN) n->type = -8;
    else if (n->kind == NK_LITC) n->type = static_cast<int16_t>(leaf_text_length(n) > 0 ? leaf_text_length(n) : 1);
    else type_type(gcb, n);
  }
}

// Replaces every name of the parsed condition (they all stand for PUT's argument): by a
// copy of the column's node, or, for an expression, by a deep copy of it.
void splice(SQLGCB* gcb, sql_node** tree, sql_node* put, bool expression) {
  sql_node* argument = child(put, 1);
  if ((*tree)->kind == NK_NAME) {  // a condition that is the bare name
    sql_node* holder = sqlaloc(gcb, NK_NULL);
    sqlset(gcb, holder, 0, *tree);
    splice(gcb, &holder, put, expression);
    *tree = child(holder, 0);
    sqlset(gcb, holder, 0, nullptr);
    sqlfree(gcb, &holder);
    return;
  }
  std::vector<site> names;
  std::vector<sql_node*> stack{*tree};
  while (!stack.empty()) {
    sql_node* n = stack.back();
    stack.pop_back();
    for (int32_t i = 0; i < children(n); ++i) {
      sql_node* c = child(n, i);
      if (c == nullptr) continue;
      if (c->kind == NK_NAME) names.push_back({n, i, c});
      else if (holds_children(c)) stack.push_back(c);
    }
  }
  for (const site& s : names) {
    if (expression) {
      sqlcpyt(gcb, put, 1, s.parent, s.slot);  // frees the name node it replaces
    } else {
      std::memcpy(static_cast<void*>(s.node), argument, sizeof(sql_node));
    }
  }
  type_new_nodes(gcb, *tree);
}

// The column of an expression argument: its one table column; null when the expression
// holds anything a copy of it could not stand for (a subquery, a summary, another table).
const sql_symbol* expression_column(SQLGCB* gcb, sql_node* argument) {
  const sql_symbol* column = nullptr;
  for (tree_walk w(gcb, argument, TRAV_PRE); sql_node* n = w.next();) {
    if (kind_in(n->kind, NK_STLO, NK_STHI) || n->kind == NK_SUBQ || n->kind == NK_SUBP) return nullptr;
    if (n->kind != NK_SYM) continue;
    const sql_symbol* s = as_sym(n)->symbol;
    if (s == nullptr) return nullptr;
    if (s->kind == SYMK_F) continue;
    if (s->kind != SYMK_V || s->owner == nullptr) return nullptr;
    if (column != nullptr && column->owner != s->owner) return nullptr;
    if (column == nullptr) column = s;
  }
  return column;
}

// Rewrites one comparison; true when it was replaced.
bool rewrite(SQLGCB* gcb, const site& s) {
  candidate c;
  if (!examine(s.node, &c)) return false;
  sql_node* argument = child(c.put, 1);
  // The column's table decides whether the comparison is reduced; the column's name, or
  // "expr" for an expression, stands for PUT's argument in the text.
  const bool expression = argument->kind != NK_SYM;
  const sql_symbol* column = expression ? expression_column(gcb, argument) : as_sym(argument)->symbol;
  if (column == nullptr || column->kind != SYMK_V || column->owner == nullptr) return false;
  const auto* table = static_cast<const ds_ref*>(column->owner);
  uint32_t table_flags = 0;
  const int64_t limit = reduce_put_allowance(gcb, table, &table_flags);
  if (limit <= 0 || static_cast<int64_t>(c.literals.size()) > limit) return false;
  fmt_reduce_request r;
  r.environment = qen::binding::g_global ? qen::binding::g_global->environment : nullptr;
  r.format = format_text(as_fmt(child(c.put, 2))->spec);
  if (expression) {
    r.subject = "expr";
    r.subject_length = argument->type > 0 ? argument->type : -1;
  } else {
    r.subject.assign(column->name, column->name_length);
    r.subject_length = column->length;
  }
  r.subject_numeric = argument->type < 0;
  r.value_limit = limit;
  const uint16_t k = s.node->kind;
  r.flags = c.flags | table_flags |
            (k == NK_BETW || k == NK_NBTW ? uint32_t{RF_BETWEEN} : 0u) |
            (k == NK_LIKE || k == NK_NLKE ? uint32_t{RF_LIKE} : 0u) |
            (k == NK_CONT || k == NK_NCON ? uint32_t{RF_CONTAINS} : 0u);
  r.literals = c.literals;
  if (zfmlbsm(&r) != LR_DONE || (r.result.empty() && r.list.empty())) return false;
  const bool debug = sqldbg(gcb, "reduce_put_funcs$") != 0 || sqldbg(gcb, "reduce_put_bench$") != 0;
  std::string text = !r.list.empty() ? r.list : r.result;
  if (negated(k)) {
    text = "NOT(" + text + ")";
    if ((r.flags & RF_MISSING_DECIDED) == 0) text += " OR " + r.subject + " IS MISSING";
  }
  if (debug) trace(r.subject, r.format, text);
  sql_node* saved = gcb->parse_tree;
  sql_node* tree = nullptr;
  const int32_t rc = xowypars(gcb, text.data(), static_cast<int32_t>(text.size()), &tree);
  gcb->parse_tree = saved;
  if (rc != 0 || tree == nullptr) {
    if (debug) {
      trace(r.subject, r.format, text);
      xprrlog(0, rc);
    }
    return false;
  }
  splice(gcb, &tree, c.put, expression);
  sql_node* old = s.node;
  sqlset(gcb, s.parent, s.slot, tree);
  sqlfret(gcb, &old);
  return true;
}

}  // namespace

void reduce_put_funcs(SQLGCB* gcb) {
  if (gcb->current_stmt == nullptr || sqlReducePut(gcb) == REDUCE_NONE || (gcb->status_flags & SQ_FAILED_MASK) != 0)
    return;
  std::vector<sql_node*> steps;
  for (tree_walk w(gcb, gcb->current_stmt, TRAV_POST); sql_node* n = w.next();)
    if (is_step_kind(n->kind)) steps.push_back(n);
  std::vector<site> sites;
  for (sql_node* step : steps)
    for (int32_t slot : {2, 4}) comparisons(step, slot, &sites);
  int32_t rewrites = 0;
  for (const site& s : sites)
    if (rewrite(gcb, s)) ++rewrites;
  if (rewrites > 0) sqltagn(gcb, 0);
}
