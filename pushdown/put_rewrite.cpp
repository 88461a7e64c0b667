// The tree side of the PUT reduction shared by its two passes: reading the tree around a
// PUT call, and installing the condition text of the label reduction in place of the
// node it replaces.
#include "pushdown/put_rewrite.h"

#include <cstring>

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
#include "semantic/sqltrav.h"
#include "semantic/sqltype.h"

namespace put_rewrite {
namespace {

bool is_step_kind(uint16_t k) { return k == NK_SRC || k == NK_SLCT || k == NK_SELU || k == NK_SALL || k == NK_SANY; }

void trace(const std::string& subject, const std::string& format, const std::string& text) {
  xpslog("reduce_put_funcs: PUT(%*s, %*s) expanded to...%n", static_cast<int32_t>(subject.size()), subject.data(),
         static_cast<int32_t>(format.size()), format.data());
  xpslog("reduce_put_funcs: %*s%n", static_cast<int32_t>(text.size()), text.data());
}

// Types the nodes of a parsed condition that are not typed yet, bottom-up.
void type_new_nodes(SQLGCB* gcb, sql_node* tree) {
  // The nodes are gathered before any of them is typed. The post-order walk puts operands ahead of
  // the node that uses them, so type_type finds typed children.
  std::vector<sql_node*> order;
  for (tree_walk w(gcb, tree, TRAV_POST); sql_node* n = w.next();) order.push_back(n);
  for (sql_node* n : order) {
    // Copies of PUT's argument arrive with a type and keep it; only what the parser made is typed
    // here.
    if (n->type != 0) continue;
    // Numeric types are negative, character types are the length in bytes. An empty character
    // literal still gets type 1, so that its type does not stay at the untyped 0.
    if (n->kind == NK_LITN) n->type = -8;
    else if (n->kind == NK_LITC) n->type = static_cast<int16_t>(leaf_text_length(n) > 0 ? leaf_text_length(n) : 1);
    else type_type(gcb, n);
  }
}

// Replaces every name of the parsed condition (they all stand for PUT's argument).
void splice(SQLGCB* gcb, sql_node* holder, sql_node* put, bool expression) {
  sql_node* argument = child(put, 1);
  // The places are collected before the first replacement, so names brought in by a copied
  // argument are not themselves replaced.
  for (const site& s : sites_below(holder, [](sql_node* n) { return n->kind == NK_NAME; })) {
    // An expression needs its own deep copy at each name. A column is one leaf, so its bytes can
    // overwrite the name node where it stands and the parent's slot stays as it is.
    if (expression) sqlcpyt(gcb, put, 1, s.parent, s.slot);  // frees the name node it replaces
    else std::memcpy(static_cast<void*>(s.node), argument, sizeof(sql_node));
  }
  // The root is read from the holder again, because a condition that is one bare name has just had
  // its root replaced.
  type_new_nodes(gcb, child(holder, 0));
}

}  // namespace

int32_t children(const sql_node* n) { return n != nullptr && holds_children(n) ? n->count : 0; }

sql_node* child(sql_node* n, int32_t i) {
  // Null, a leaf and an index out of range all give null, which lets callers chain child(child(n,
  // 1), 1) without tests between.
  if (i < 0 || i >= children(n)) return nullptr;
  return i < kNodeSlots ? n->child[i] : sqwget(n, i);
}

bool calls(sql_node* call, const char* name) {
  if (call == nullptr || call->kind != NK_FLST) return false;
  const sql_node* leaf = child(call, 0);
  if (leaf == nullptr) return false;
  const auto n = static_cast<int32_t>(std::strlen(name));
  // After typing the name leaf points to a symbol, which must be a function: a column that happens
  // to be called PUT does not match.
  if (leaf->kind == NK_SYM) {
    const sql_symbol* s = as_sym(leaf)->symbol;
    return s != nullptr && s->kind == SYMK_F && wzsteqn(s->name, s->name_length, name, n);
  }
  return is_leaf(leaf) && leaf->kind != NK_FUNC && wzsteqn(as_name(leaf)->name, as_name(leaf)->length, name, n);
}

std::vector<sql_node*> condition_steps(SQLGCB* gcb) {
  std::vector<sql_node*> steps;
  // Post-order lists an inner step before the step that contains it.
  for (tree_walk w(gcb, gcb->current_stmt, TRAV_POST); sql_node* n = w.next();)
    if (is_step_kind(n->kind)) steps.push_back(n);
  return steps;
}

std::string format_text(const format_spec& f) {
  std::string t(f.name, f.name_length);
  // A width of 0 and decimals of 0 or less are left out, but the dot stays: GRADE with 0 and 0
  // gives "GRADE.", DOLLAR with 12 and 2 gives "DOLLAR12.2".
  if (f.width != 0) t += std::to_string(f.width);
  t += ".";
  if (f.decimals > 0) t += std::to_string(f.decimals);
  return t;
}

const sql_symbol* expression_column(SQLGCB* gcb, sql_node* argument) {
  const sql_symbol* column = nullptr;
  for (tree_walk w(gcb, argument, TRAV_PRE); sql_node* n = w.next();) {
    if (kind_in(n->kind, NK_STLO, NK_STHI) || n->kind == NK_SUBQ || n->kind == NK_SUBP) return nullptr;
    if (n->kind != NK_SYM) continue;
    const sql_symbol* s = as_sym(n)->symbol;
    if (s == nullptr) return nullptr;
    if (s->kind == SYMK_F) continue;
    if (s->kind != SYMK_V || s->owner == nullptr) return nullptr;
    // Several columns may occur as long as they share an owner; the first one met is returned and
    // speaks for the table. An expression without a column ends with null, which prepare_request
    // turns down.
    if (column != nullptr && column->owner != s->owner) return nullptr;
    if (column == nullptr) column = s;
  }
  return column;
}

std::vector<site> sites_below(sql_node* root, bool (*wanted)(sql_node* node)) {
  std::vector<site> found;
  std::vector<sql_node*> stack{root};
  while (!stack.empty()) {
    sql_node* n = stack.back();
    stack.pop_back();
    // Only children are tested, never root itself, so a caller that wants the top node considered
    // has to hang it under a holder.
    for (int32_t i = 0; i < children(n); ++i) {
      sql_node* c = child(n, i);
      if (c == nullptr) continue;
      if (wanted(c)) found.push_back({n, i, c});
      else if (holds_children(c)) stack.push_back(c);
    }
  }
  return found;
}

bool prepare_request(SQLGCB* gcb, sql_node* put, fmt_reduce_request* r, bool* expression) {
  sql_node* argument = child(put, 1);
  sql_node* format = child(put, 2);
  if (argument == nullptr || format == nullptr || format->kind != NK_FMT) return false;
  // The column's table decides whether the comparison is reduced; the column's name, or
  // "expr" for an expression, stands for PUT's argument in the text.
  *expression = argument->kind != NK_SYM;
  const sql_symbol* column = *expression ? expression_column(gcb, argument) : as_sym(argument)->symbol;
  if (column == nullptr || column->kind != SYMK_V || column->owner == nullptr) return false;
  uint32_t table_flags = 0;
  // The request is already partly filled when the limit turns out to be 0, so after false the
  // caller should drop it.
  r->value_limit = reduce_put_allowance(gcb, static_cast<const ds_ref*>(column->owner), &table_flags);
  if (r->value_limit <= 0) return false;
  r->flags |= table_flags;
  r->environment = qen::binding::g_global ? qen::binding::g_global->environment : nullptr;
  r->format = format_text(as_fmt(format)->spec);
  if (*expression) {
    r->subject = "expr";
    // A character expression passes its length; a numeric one has a negative type and passes -1.
    r->subject_length = argument->type > 0 ? argument->type : -1;
  } else {
    r->subject.assign(column->name, column->name_length);
    r->subject_length = column->length;
  }
  r->subject_numeric = argument->type < 0;
  return true;
}

void become_leaf(SQLGCB* gcb, sql_node* node, uint16_t kind) {
  // The children go first, while kind, count and the child array still describe a call; child()
  // depends on them. The caller sets the type and the payload afterwards.
  for (int32_t i = 0; i < node->count; ++i) {
    sql_node* c = child(node, i);
    if (c != nullptr) sqlfret(gcb, &c);
  }
  std::memset(node->child, 0, sizeof node->child);
  node->continuation = nullptr;
  std::memset(leaf_payload(node), 0, kLeafPayloadBytes);
  node->kind = kind;
}

bool install(SQLGCB* gcb, const fmt_reduce_request& r, const std::string& text, sql_node* put, bool expression,
             sql_node* parent, int32_t slot, sql_node* old) {
  const bool debug = sqldbg(gcb, "reduce_put_funcs$") != 0 || sqldbg(gcb, "reduce_put_bench$") != 0;
  if (debug) trace(r.subject, r.format, text);
  // Parsing the fragment can move the statement's own parse tree pointer, so it is put back
  // whether the parse succeeds or not.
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
  // A holder, so that a condition that is one bare name is replaced as well.
  sql_node* holder = sqlaloc(gcb, NK_NULL);
  sqlset(gcb, holder, 0, tree);
  // This must come before old is freed: put lies inside old, and its argument is the source of the
  // copies.
  splice(gcb, holder, put, expression);
  tree = child(holder, 0);
  // The slot is emptied and the count cleared so that freeing the holder leaves the finished tree
  // alone.
  sqlset(gcb, holder, 0, nullptr);
  holder->count = 0;
  sqlfree(gcb, &holder);
  sqlset(gcb, parent, slot, tree);
  // From here on put and its argument are gone too, so callers may compare the old pointers but
  // not follow them.
  sqlfret(gcb, &old);
  return true;
}

}  // namespace put_rewrite
