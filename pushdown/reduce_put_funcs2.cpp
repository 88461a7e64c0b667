// The expression pass of the PUT reduction (`reduce_put_funcs2`), run after the column
// pass: a PUT(column, format) with a user-defined format anywhere inside a comparison or
// logical condition that holds no other column, for example SUBSTR(PUT(x, grade.), 1, 1)
// = 'A' or PUT(x, grade.) || 'x' = 'Ax'. Every label the format can show is tried by
// evaluating a copy of the condition with that label in place of the call (`sqlputcb`);
// the values whose labels make it true become a plain condition on the column.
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
#include "semantic/sqlrewr.h"
#include "semantic/sqltagn.h"
#include "semantic/trial_eval.h"

namespace {

using namespace put_rewrite;

struct candidate {
  sql_node* put;
  site target;  // the nearest comparison or logical node above the call
};

// What a condition to be tried holds outside its PUT call.
enum class content { usable, unusable, stops_pass };

content examine(sql_node* node, sql_node* put) {
  std::vector<sql_node*> stack{node};
  while (!stack.empty()) {
    sql_node* n = stack.back();
    stack.pop_back();
    if (n == nullptr || n == put) continue;
    if (n->kind == NK_CASE) return content::stops_pass;
    if (kind_in(n->kind, NK_STLO, NK_STHI) || n->kind == NK_SUBQ || n->kind == NK_SUBP) return content::unusable;
    if (n->kind == NK_SYM) {
      const sql_symbol* s = as_sym(n)->symbol;
      if (s == nullptr || s->kind != SYMK_F) return content::unusable;
    }
    if (n->kind == NK_FLST) {
      if (calls(n, "PUT")) return content::unusable;
      if (sqlstat(n) >= 0) return content::stops_pass;
    }
    for (int32_t i = 0; i < children(n); ++i) stack.push_back(child(n, i));
  }
  return content::usable;
}

struct trial_record {
  SQLGCB* gcb;
  sql_node* node;       // the copy of the condition
  sql_node* put_parent;  // where the PUT call sits in the copy
  int32_t put_slot;
  sql_node* put;
  sql_node* literal;     // the label in place of the call
};

// One evaluation of a trial: 1 true, 0 false, 2 the evaluation failed or was trapped.
int32_t evaluate(sql_node* node) {
  const int32_t rc = trial_eval(node, nullptr);
  return rc < 0 ? 2 : rc != 0 ? 1 : 0;
}

// One trial: the condition with the label in place of the PUT call; the call is always
// put back. 1 true, 0 false, 2 the evaluation failed.
int32_t sqlputcb(trial_record* t, const std::string& label) {
  leaf_text* text = as_text(t->literal);
  text->text = const_cast<char*>(label.data());
  text->length = static_cast<int16_t>(label.size());
  t->literal->type = static_cast<int16_t>(label.empty() ? 1 : label.size());
  sqlset(t->gcb, t->put_parent, t->put_slot, t->literal);
  const int32_t answer = evaluate(t->node);
  sqlset(t->gcb, t->put_parent, t->put_slot, t->put);
  return answer;
}

// The PUT call of the copy and its place.
bool find_put(sql_node* root, trial_record* t) {
  const std::vector<site> found = sites_below(root, [](sql_node* n) { return calls(n, "PUT"); });
  if (found.empty()) return false;
  t->put_parent = found[0].parent, t->put_slot = found[0].slot, t->put = found[0].node;
  return true;
}

// Function calls of the copy, outside the PUT call, into the evaluator's form.
bool convert_calls(SQLGCB* gcb, sql_node* root, sql_node* put) {
  std::vector<sql_node*> stack{root}, calls_found;
  while (!stack.empty()) {
    sql_node* n = stack.back();
    stack.pop_back();
    if (n == put) continue;
    if (n->kind == NK_FLST) calls_found.push_back(n);
    for (int32_t i = 0; i < children(n); ++i)
      if (sql_node* c = child(n, i); c != nullptr && holds_children(c)) stack.push_back(c);
  }
  for (sql_node* call : calls_found)
    if (sqwf2w(gcb, call) != 0) return false;
  return true;
}

// Rewrites one condition: 1 replaced, 0 left alone, -1 the pass ends.
int32_t rewrite(SQLGCB* gcb, const candidate& c) {
  const content what = examine(c.target.node, c.put);
  if (what == content::stops_pass) return -1;
  if (what == content::unusable) return 0;
  fmt_reduce_request r;
  bool expression = false;
  if (!prepare_request(gcb, c.put, &r, &expression)) return 0;

  sql_node* holder = sqlaloc(gcb, NK_NULL);
  sqlcpyt(gcb, c.target.parent, c.target.slot, holder, 0);
  trial_record t{gcb, child(holder, 0), nullptr, 0, nullptr, sqlaloc(gcb, NK_LITC)};
  int32_t result = 0;
  if (find_put(holder, &t) && convert_calls(gcb, t.node, t.put)) {
    r.trial = [&t](const std::string& label) { return sqlputcb(&t, label); };
    const int32_t rc = zfmlbsm(&r);
    if (rc == LR_NOT_REDUCIBLE) {
      const format_spec& f = as_fmt(child(c.put, 2))->spec;
      xpmlog(801, static_cast<int32_t>(f.name_length), f.name);
    }
    r.trial = nullptr;
    if (rc == LR_DONE && !r.result.empty())
      result = install(gcb, r, r.result, c.put, expression, c.target.parent, c.target.slot, c.target.node) ? 1 : 0;
  } else if (t.put != nullptr) {
    result = -1;  // a call the evaluator cannot take
  }
  as_text(t.literal)->text = nullptr;
  sqlfree(gcb, &t.literal);
  sqlfret(gcb, &holder);
  return result;
}

}  // namespace

void reduce_put_funcs2(SQLGCB* gcb) {
  if (gcb->current_stmt == nullptr || sqlReducePut(gcb) == REDUCE_NONE || (gcb->status_flags & SQ_FAILED_MASK) != 0)
    return;
  std::vector<candidate> found;
  for (sql_node* step : condition_steps(gcb))
    for (int32_t slot : {2, 4}) {
      struct frame {
        sql_node* node;
        site at;
        site nearest;
      };
      std::vector<frame> stack{{child(step, slot), {step, slot, child(step, slot)}, {nullptr, 0, nullptr}}};
      while (!stack.empty()) {
        frame f = stack.back();
        stack.pop_back();
        if (f.node == nullptr || is_leaf(f.node) || kind_in(f.node->kind, NK_STLO, NK_STHI) ||
            literal_rows_marked(f.node))
          continue;
        if (kind_in(f.node->kind, NK_LGLO, NK_CTHI)) f.nearest = f.at;
        if (calls(f.node, "PUT")) {
          if (f.nearest.node != nullptr) found.push_back({f.node, f.nearest});
          continue;
        }
        for (int32_t i = children(f.node) - 1; i >= 0; --i)
          stack.push_back({child(f.node, i), {f.node, i, child(f.node, i)}, f.nearest});
      }
    }
  // A condition holding two PUT calls is not tried; one replaced is not looked at again.
  std::vector<sql_node*> done;
  int32_t rewrites = 0;
  for (const candidate& c : found) {
    int32_t calls_under = 0;
    for (const candidate& o : found) calls_under += o.target.node == c.target.node ? 1 : 0;
    bool gone = false;
    for (sql_node* d : done) gone = gone || d == c.target.node;
    if (calls_under != 1 || gone) continue;
    const int32_t rc = rewrite(gcb, c);
    if (rc < 0) break;
    if (rc > 0) {
      ++rewrites;
      done.push_back(c.target.node);
    }
  }
  if (rewrites > 0) sqltagn(gcb, 0);
}
