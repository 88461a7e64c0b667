// Duplicate column names on either side of a NATURAL join: a side that offers one name
// twice (a view with two items alike, or a plain join of tables sharing a column) would
// make the join's shared columns ambiguous, so the join is refused with message 413.
#include <string>
#include <vector>

#include "records/sqlgcb.h"
#include "host/abi/m030_supervisor.h"
#include "host/abi/m037_nodes.h"
#include "host/abi/m477_sqx.h"
#include "semantic/nj_columns.h"
#include "semantic/rslv_later.h"
#include "records/sql_node.h"
#include "semantic/sqlrslv.h"

namespace {

struct column_name {
  const char* text;
  int32_t length;
};

sql_node* view_items(sql_node* view) {
  sql_node* items = node_child(view, 0);
  if (items == nullptr) items = node_child(node_child(view, 1), 0);
  return items != nullptr && items->kind == NK_OBJ ? items : nullptr;
}

bool item_name(sql_node* item, column_name* out) {
  if (item == nullptr) return false;
  if (item->kind == NK_ASGN) item = node_child(item, 0);
  if (item == nullptr || (item->kind != NK_SYM && item->kind != NK_ANAM)) return false;
  return nj_node_name(item, &out->text, &out->length);
}

// Answer 1 (413 printed) when two items of the view share a name.
int32_t view_dups(sql_node* view) {
  sql_node* items = view_items(view);
  if (items == nullptr) return 0;
  for (int32_t i = 0; i < items->count; ++i) {
    column_name a{};
    if (!item_name(sqwget(items, i), &a)) continue;
    for (int32_t k = i + 1; k < items->count; ++k) {
      column_name b{};
      if (item_name(sqwget(items, k), &b) && same_name(a.text, a.length, b.text, b.length)) {
        xpmlog(413, a.length, a.text);
        return 1;
      }
    }
  }
  return 0;
}

// The column names of a table, a dictionary table or a stored view; false on failure.
bool names_of(SQLGCB* gcb, sql_node* source, std::vector<column_name>* out, bool* dup) {
  if (source->kind == NK_VIEW) {
    if (view_dups(source) != 0) {
      *dup = true;
      return false;
    }
    sql_node* items = view_items(source);
    for (int32_t i = 0; items != nullptr && i < items->count; ++i) {
      column_name n{};
      if (item_name(sqwget(items, i), &n)) out->push_back(n);
    }
    return true;
  }
  std::vector<nj_column> columns;
  if (!nj_columns(gcb, source, &columns)) return false;
  for (const nj_column& c : columns) out->push_back({c.name, c.length});
  return true;
}

void sources_of(sql_node* side, std::vector<sql_node*>* out) {
  if (side == nullptr) return;
  if (side->kind == NK_TABL || side->kind == NK_SOBT || side->kind == NK_VIEW || side->kind == NK_ILVW) {
    out->push_back(side);
    return;
  }
  if (is_leaf(side)) return;
  for (int32_t i = 0; i < side->count; ++i) sources_of(sqwget(side, i), out);
}

// 1 when a and b share a column name that the restricting join (if any) allows and the
// excepted join (if any) does not already merge.
int32_t check_tables(SQLGCB* gcb, sql_node* a, sql_node* b, const sql_node* restrict_to,
                     const sql_node* except) {
  std::vector<column_name> an, bn;
  bool dup = false;
  if (!names_of(gcb, a, &an, &dup) || !names_of(gcb, b, &bn, &dup)) return 1;
  for (const column_name& x : an) {
    if (restrict_to != nullptr && !nj_allowed(restrict_to, x.text, x.length)) continue;
    if (except != nullptr && nj_allowed(except, x.text, x.length)) continue;
    for (const column_name& y : bn)
      if (same_name(x.text, x.length, y.text, y.length)) {
        xpmlog(413, x.length, x.text);
        return 1;
      }
  }
  return 0;
}

// `inside`: the node is a side of the NATURAL join being checked.
int32_t dup_check_in(SQLGCB* gcb, sql_node* node, const sql_node* restrict_to, bool inside) {
  if (node == nullptr) return 0;
  if (node->kind == NK_VIEW || node->kind == NK_ILVW) return view_dups(node);
  if (!nj_is_join(node)) return 0;
  sql_node* ops = node_child(node, 1);
  const sql_node* except = nullptr;
  if (nj_is_natural(node)) {
    // A USING join only needs its own names to be unambiguous on each side.
    const sql_node* inner = node_child(node, 4) != nullptr ? node : restrict_to;
    if (dup_check_in(gcb, sqwget(ops, 0), inner, true) != 0 || dup_check_in(gcb, sqwget(ops, 1), inner, true) != 0)
      return 1;
    // Inside another USING join, the names this one does not merge stay twice.
    if (node_child(node, 4) == nullptr || !inside) return 0;
    except = node;
  }
  // A flattened join holds any number of operands: every pair of them is compared.
  std::vector<std::vector<sql_node*>> members(ops != nullptr ? static_cast<size_t>(ops->count) : 0);
  for (size_t i = 0; i < members.size(); ++i) sources_of(sqwget(ops, static_cast<int32_t>(i)), &members[i]);
  for (size_t i = 0; i < members.size(); ++i)
    for (size_t k = i + 1; k < members.size(); ++k)
      for (sql_node* l : members[i])
        for (sql_node* r : members[k])
          if (check_tables(gcb, l, r, restrict_to, except) != 0) return 1;
  return 0;
}

}  // namespace

int32_t dup_check(SQLGCB* gcb, sql_node* join) { return dup_check_in(gcb, join, nullptr, false); }
