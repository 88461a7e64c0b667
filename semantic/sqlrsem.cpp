// Semantic normalisation (`sqlrsem`): rewrites a statement (or a view's query) into the
// form resolution, typing and the DBMS text generator expect. Negations move into the
// predicates they negate, a minus in front of a numeric literal joins the literal, a
// view loses its INTO clause, comparison chains become ranges, and an INSERT without a
// column list gets a star.
#include "semantic/sqlrsem.h"

#include <cstring>
#include <vector>

#include "records/sqlgcb.h"
#include "host/abi/m030_supervisor.h"
#include "host/abi/m037_nodes.h"
#include "host/abi/m037_services.h"
#include "host/abi/m053_sqlu.h"
#include "host/abi/m281_passthru.h"
#include "host/abi/m477_sqx.h"
#include "semantic/rslv_later.h"
#include "records/sql_node.h"
#include "semantic/sqltrav.h"

namespace {

// Positive predicate kinds are even-odd pairs with their negations next to them.
bool absorbs_negation(uint16_t k) {
  return k == NK_IN || k == NK_NIN || k == NK_BETW || k == NK_NBTW || k == NK_LIKE ||
         k == NK_NLKE || k == NK_CONT || k == NK_NCON;
}
uint16_t negated(uint16_t k) {
  switch (k) {
    case NK_EXST: return NK_NEXS;
    case NK_NEXS: return NK_EXST;
    case NK_IN: case NK_BETW: case NK_LIKE: case NK_CONT: return static_cast<uint16_t>(k + 1);
    default: return static_cast<uint16_t>(k - 1);
  }
}

bool is_missing(double v) {
  unsigned char b[8];
  std::memcpy(b, &v, 8);
  return b[7] == 0xFF && b[6] == 0xFF;
}

// One step of pushing a negation down; true when the node changed.
bool push_not(SQLGCB* gcb, sql_node* n) {
  if (n->kind == NK_LNOT && node_child(n, 0) == nullptr) sqlcln(gcb, n);
  sql_node* op = n->kind == NK_LNOT ? node_child(n, 0) : node_child(n, 1);
  if (op == nullptr) return false;
  if (op->kind == NK_EXST || op->kind == NK_NEXS) {
    n->kind = negated(op->kind);
    n->child[0] = node_child(op, 0);
    n->count = 1;
    op->count = 0;
    sqlfree(gcb, &op);
    return true;
  }
  if (absorbs_negation(op->kind)) {
    if (n->kind == NK_INOT) {
      n->kind = negated(op->kind);
      n->child[1] = node_child(op, 0);
    } else {
      sqlcopo(op, n);
      n->kind = negated(n->kind);
    }
    op->count = 0;
    sqlfree(gcb, &op);
    return true;
  }
  if (op->kind == NK_INOT && n->kind == NK_LNOT) {
    sql_node* tested = node_child(op, 0);
    sql_node* pred = node_child(op, 1);
    if (pred == nullptr) return false;
    n->kind = pred->kind;
    n->child[0] = tested;
    n->child[1] = node_child(pred, 0);
    n->count = 2;
    op->count = 0;
    pred->count = 0;
    sqlfree(gcb, &op);
    sqlfree(gcb, &pred);
    return true;
  }
  return false;
}

// The clause stays on the walk's stack until the walk moves on, so it is freed after.
void drop_into(SQLGCB* gcb, sql_node* into, std::vector<sql_node*>* dropped) {
  if ((gcb->opts.option_bits & OPT_NO_LOOP_NOTE) == 0) xpmlog(365);
  gcb->status_flags |= SQ_NOTE;
  sql_node* parent = nullptr;
  int32_t index = 0;
  sqlup(gcb, &parent, &index);
  if (parent != nullptr) {
    sqlset(gcb, parent, index, nullptr);
    while (parent->count > 1 && sqwget(parent, parent->count - 1) == nullptr) --parent->count;
  }
  dropped->push_back(into);
  sqltrst(gcb, nullptr);
}

}  // namespace

int32_t sqlrsem(SQLGCB* gcb, sql_node* root) {
  if (root == nullptr) return 0;
  const bool trace = (gcb->opts.debug_bits & DBG_RESOLVE) != 0;
  if (trace) {
    xpmlog(363);
    sqltrep(gcb, root);
  }
  if (root->kind == NK_SINS) {
    sql_node* step = node_child(root, 0);
    sql_node* list = node_child(step, 0);
    if (list != nullptr && list->kind == NK_OBJ && list->count == 0)
      sqlset(gcb, list, 0, sqlaloc(gcb, NK_STAR));
  }
  const bool view_root = root->kind == NK_VIEW;
  int32_t result = 0;
  std::vector<sql_node*> dropped;
  for (tree_walk w(gcb, root, TRAV_PRE); sql_node* n = w.next();) {
    switch (n->kind) {
      case NK_LNOT:
      case NK_INOT:
        while ((n->kind == NK_LNOT || n->kind == NK_INOT) && push_not(gcb, n)) {
        }
        break;
      case NK_EXTR:
        if (sqprsem(gcb, n) == 0) result = 2;
        break;
      case NK_ANEG: {
        sql_node* lit = node_child(n, 0);
        if (lit == nullptr || lit->kind != NK_LITN) break;
        leaf_litn* v = as_litn(lit);
        if (!is_missing(v->value)) v->value = -v->value;
        sql_node* parent = nullptr;
        int32_t index = 0;
        sqlup(gcb, &parent, &index);
        if (parent == nullptr) break;  // a bare minus as the root stays
        sqlset(gcb, parent, index, lit);
        n->count = 0;
        sqlfree(gcb, &n);
        sqltrst(gcb, lit);
        break;
      }
      case NK_INTO:
        if (view_root) drop_into(gcb, n, &dropped);
        break;
      default:
        if (kind_in(n->kind, NK_CLO, NK_CHI) && n->count > 2) sqwrnge(gcb, n);
        break;
    }
  }
  for (sql_node* into : dropped) sqlfret(gcb, &into);
  if (trace) {
    xpmlog(364);
    sqltrep(gcb, root);
  }
  return result;
}
