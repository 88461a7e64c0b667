// Join equalities of NATURAL and USING joins: once every name is resolved, each column
// that both sides of such a join offer (for USING, each named column) becomes an
// equality of the right side's column with the left side's, AND-ed into the join's
// condition; the join then is an ordinary join of its kind. The same pass refuses a
// LIKE whose literal pattern misuses its ESCAPE character before anything runs.
#include <vector>

#include "records/sqlgcb.h"
#include "host/abi/m030_supervisor.h"
#include "host/abi/m037_nodes.h"
#include "host/abi/m477_sqx.h"
#include "semantic/nj_columns.h"
#include "semantic/rslv_later.h"
#include "records/sql_node.h"
#include "semantic/sqlrslv.h"
#include "semantic/sqltrav.h"

namespace {

bool failed(const SQLGCB* gcb) { return (gcb->status_flags & SQ_ERROR) != 0; }

// 1 when every escape character of the piece is followed by itself, "_" or "%". An escape
// ending the piece is pending: the piece answers 0 and the next piece must go on with
// one of those three.
int32_t check_pat(const char* text, int32_t length, char escape, bool* pending) {
  int32_t i = 0;
  if (*pending) {
    if (length == 0) return 0;
    if (text[0] != escape && text[0] != '_' && text[0] != '%') return 0;
    *pending = false;
    i = 1;
  }
  for (; i < length; ++i) {
    if (text[i] != escape) continue;
    if (i + 1 == length) {
      *pending = true;
      return 0;
    }
    const char next = text[i + 1];
    if (next != escape && next != '_' && next != '%') return 0;
    ++i;
  }
  return 1;
}

void literal_pieces(sql_node* n, std::vector<sql_node*>* out) {
  if (n == nullptr) return;
  if (n->kind == NK_LITC) out->push_back(n);
  else if (n->kind == NK_CONC)
    for (int32_t i = 0; i < n->count; ++i) literal_pieces(sqwget(n, i), out);
}

// False (message printed) when the LIKE's ESCAPE or literal pattern is invalid.
bool like_escape(const sql_node* like) {
  sql_node* pattern = node_child(like, 1);
  const sql_node* escape = node_child(like, 2);
  if (pattern == nullptr || escape == nullptr || escape->kind != NK_LITC) return true;
  if (pattern->kind != NK_LITC && pattern->kind != NK_CONC) return true;
  if (leaf_text_length(escape) != 1) {
    xpmlog(411);
    return false;
  }
  std::vector<sql_node*> pieces;
  literal_pieces(pattern, &pieces);
  bool pending = false;
  for (const sql_node* piece : pieces) {
    // Only an escape left pending may be taken up by the next piece; any other misuse
    // refuses the pattern whichever piece it is in.
    if (check_pat(leaf_text_of(piece), leaf_text_length(piece), leaf_text_of(escape)[0], &pending) == 0 &&
        !pending) {
      xpmlog(410);
      return false;
    }
  }
  if (pending) {
    xpmlog(410);
    return false;
  }
  return true;
}

bool is_pair(const sql_node* ceq, const nj_column& a, const nj_column& b) {
  const sql_node* x = node_child(ceq, 0);
  const sql_node* y = node_child(ceq, 1);
  return (nj_is_column(x, a) && nj_is_column(y, b)) || (nj_is_column(x, b) && nj_is_column(y, a));
}

// 1 when the condition holds no equality of the two columns yet.
int32_t ceq_exists(const sql_node* condition, const nj_column& a, const nj_column& b) {
  if (condition == nullptr) return 1;
  if (condition->kind == NK_CEQ) return is_pair(condition, a, b) ? 0 : 1;
  if (condition->kind != NK_LAND) return 1;
  for (int32_t i = 0; i < condition->count; ++i)
    if (ceq_exists(sqwget(const_cast<sql_node*>(condition), i), a, b) == 0) return 0;
  return 1;
}

void make_ceq(SQLGCB* gcb, const nj_column& a, const nj_column& b, sql_node* join) {
  sql_node* ceq = sqlaloc(gcb, NK_CEQ);
  sqlset(gcb, ceq, 0, nj_new_sym(gcb, a));
  sqlset(gcb, ceq, 1, nj_new_sym(gcb, b));
  sql_node* condition = node_child(join, 2);
  if (condition == nullptr || condition->kind == NK_NULL) {
    sqlset(gcb, join, 2, ceq);
  } else if (condition->kind == NK_LAND) {
    sqlset(gcb, condition, -1, ceq);
  } else {
    sql_node* land = sqlaloc(gcb, NK_LAND);
    sqlset(gcb, land, 0, condition);
    sqlset(gcb, land, 1, ceq);
    sqlset(gcb, join, 2, land);
  }
}

// Every pair of equally named columns of the right and the left source.
void find_matching(SQLGCB* gcb, sql_node* right, sql_node* left, sql_node* join,
                   std::vector<bool>* used) {
  std::vector<nj_column> rc, lc;
  if (!nj_columns(gcb, right, &rc) || !nj_columns(gcb, left, &lc)) return;
  for (const nj_column& r : rc) {
    if (!nj_allowed(join, r.name, r.length)) continue;
    for (const nj_column& l : lc) {
      if (!same_name(r.name, r.length, l.name, l.length)) continue;
      if (!nj_same_type(gcb, r, l)) return;
      const sql_node* list = node_child(join, 4);
      for (int32_t i = 0; list != nullptr && i < list->count; ++i) {
        const char* text = nullptr;
        int32_t tlen = 0;
        if (nj_node_name(sqwget(const_cast<sql_node*>(list), i), &text, &tlen) && same_name(text, tlen, r.name, r.length))
          (*used)[static_cast<size_t>(i)] = true;
      }
      if (ceq_exists(node_child(join, 2), r, l) != 0) make_ceq(gcb, r, l, join);
    }
  }
}

void natural_join(SQLGCB* gcb, sql_node* join) {
  sql_node* ops = node_child(join, 1);
  std::vector<sql_node*> right, left;
  nj_leaves(sqwget(ops, 1), &right);
  nj_leaves(sqwget(ops, 0), &left);
  sql_node* list = node_child(join, 4);
  std::vector<bool> used(list != nullptr && list->kind == NK_OBJ ? static_cast<size_t>(list->count) : 0, false);
  for (sql_node* r : right)
    for (sql_node* l : left) {
      if (failed(gcb)) return;
      find_matching(gcb, r, l, join, &used);
    }
  if (failed(gcb)) return;
  // A USING name that is not a column of both sides would silently widen the join.
  for (size_t i = 0; i < used.size(); ++i) {
    const char* text = nullptr;
    int32_t tlen = 0;
    if (used[i] || !nj_node_name(sqwget(list, static_cast<int32_t>(i)), &text, &tlen)) continue;
    xpmlog(372, tlen, text);
    gcb->status_flags |= SQ_ERROR;
    return;
  }
  sql_node* jt = node_child(join, 3);
  as_jtag(jt)->code %= JT_NATURAL;
  nj_drop_using(gcb, join);
}

}  // namespace

void rslv_join_expr(SQLGCB* gcb) {
  std::vector<sql_node*> joins;
  for (tree_walk w(gcb, gcb->current_stmt, TRAV_POST); sql_node* n = w.next();) {
    if ((n->kind == NK_LIKE || n->kind == NK_NLKE) && !like_escape(n)) {
      gcb->status_flags |= SQ_ERROR;
      break;
    }
    if (nj_is_natural(n)) joins.push_back(n);
  }
  for (sql_node* j : joins) {
    if (failed(gcb)) break;
    natural_join(gcb, j);
  }
  // The names are no columns: none may be left for the later passes.
  if (failed(gcb)) nj_drop_using(gcb, gcb->current_stmt);
}
