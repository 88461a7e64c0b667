// Fix-up of inline views, early in resolution: an inline view whose query is itself an
// inline view keeps only the innermost query under its own name and column list, and an
// inline view that is only a parenthesised join is replaced by the join. A column list
// given to a level that goes away cannot be kept: it is an error (messages 766 and 765).
#include <vector>

#include "host/abi/m030_supervisor.h"
#include "host/abi/m037_nodes.h"
#include "host/abi/m477_sqx.h"
#include "records/sql_node.h"
#include "records/sqlgcb.h"
#include "semantic/rslv_later.h"

namespace {

struct place {
  sql_node* node;
  sql_node* parent;
  int32_t slot;
};

sql_node* child_at(sql_node* n, int32_t i) { return i < kNodeSlots ? n->child[i] : sqwget(n, i); }

// Every inline view under the statement with the place it stands in, parents first.
std::vector<place> inline_views(sql_node* stmt) {
  std::vector<place> found;
  std::vector<place> stack{{stmt, nullptr, 0}};
  while (!stack.empty()) {
    const place p = stack.back();
    stack.pop_back();
    if (p.node->kind == NK_ILVW) found.push_back(p);
    if (!holds_children(p.node) || literal_rows_marked(p.node)) continue;
    for (int32_t i = p.node->count - 1; i >= 0; --i)
      if (sql_node* c = child_at(p.node, i)) stack.push_back({c, p.node, i});
  }
  return found;
}

bool has_column_list(const sql_node* ilvw) { return node_child(ilvw, 3) != nullptr; }

void refuse(SQLGCB* gcb, int32_t message) {
  xpmlog(message);
  gcb->status_flags |= SQ_ERROR;
}

}  // namespace

void correct_ilvw(SQLGCB* gcb, sql_node* stmt) {
  if (stmt == nullptr) return;
  std::vector<place> views = inline_views(stmt);
  // Innermost first: a view is fixed before the views around it look at it.
  for (auto it = views.rbegin(); it != views.rend(); ++it) {
    sql_node* ilvw = it->node;
    sql_node* query = node_child(ilvw, 1);
    if (query != nullptr && query->kind == NK_ILVW) {
      sql_node* inner = query;
      while (inner->kind == NK_ILVW) {
        if (has_column_list(inner)) refuse(gcb, 766);
        sql_node* next = node_child(inner, 1);
        if (next == nullptr) break;
        if (next->kind != NK_ILVW) {
          // The innermost query moves up; the levels skipped go.
          sqlset(gcb, inner, 1, nullptr);
          sqlset(gcb, ilvw, 1, next);
          sqlfret(gcb, &query);
          query = next;
          break;
        }
        inner = next;
      }
    }
    if (query != nullptr && (query->kind == NK_JOIN || query->kind == NK_OTRJ) && it->parent != nullptr) {
      if (has_column_list(ilvw)) refuse(gcb, 765);
      sqlset(gcb, ilvw, 1, nullptr);
      sqlset(gcb, it->parent, it->slot, query);
      sql_node* gone = ilvw;
      sqlfret(gcb, &gone);
    }
  }
}
