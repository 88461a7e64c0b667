// Derived-table aliases of implicit pass-through: before the parts of a query are written
// as SQL text, every step that the text may have to write as a nested query (a table
// scan, a DISTINCT, a summary, a set operation) is given a view association whose alias
// qualifies its columns outside it. A table scan keeps the table's own alias; any other
// alias is made by `sqlga` as "TXT_n", a number no association of the statement uses.
//
// The first walk (children first) makes the associations and hangs each on its node (flag
// 0x80, the node's extra word at the association's name block); the second (parents
// first) gives each association the step that carries it and that step's level.
#include "pushdown/derived_aliases.h"

#include <cstdio>
#include <cstring>

#include "host/abi/m030_supervisor.h"
#include "host/abi/m037_services.h"
#include "host/abi/m053_sqlu.h"
#include "host/abi/m477_sqx.h"
#include "pushdown/sqlfvew.h"
#include "pushdown/tree_walk.h"
#include "records/sql_node.h"
#include "records/sqlgcb.h"
#include "records/view_assoc.h"

namespace {

constexpr uint32_t kTraceBits = 0x820;  // debug bits: trace the steps of the associations

bool is_setop(const sql_node* n) { return n != nullptr && n->kind >= NK_UNIO && n->kind <= NK_OTRU; }

bool alias_taken(SQLGCB* gcb, const char* text, int32_t length) {
  for (const view_association* v = gcb->view_list_head; v != nullptr; v = v->next) {
    int32_t n = v->name.alias_length;
    while (n > 0 && v->name.alias[n - 1] == ' ') --n;
    if (n == length && std::memcmp(v->name.alias, text, static_cast<size_t>(length)) == 0) return true;
  }
  return false;
}

struct alias_walk {
  SQLGCB* gcb;
  sql_node* root;
  bool changes_rows;  // UPDATE, DELETE or INSERT: an aliasless table gets no association
  int32_t counter = 0;
  int32_t failure = 0;
};

// The first node above `n` that is not one of the kinds `passed` lets through, or null at
// the root of the walk.
sql_node* enclosing(alias_walk& w, sql_node* n, bool pass_from) {
  for (sql_node* p = parent_of(w.root, n); p != nullptr && p != w.root; p = parent_of(w.root, p)) {
    if (p->kind == NK_SORT || (pass_from && p->kind == NK_FROM)) continue;
    return p;
  }
  return nullptr;
}

void associate(alias_walk& w, sql_node* node, int32_t level, const ds_ref* table) {
  auto* v = static_cast<view_association*>(sqlmem(w.gcb, static_cast<int32_t>(sizeof(view_association)), 0));
  if (v == nullptr) {
    w.failure = static_cast<int32_t>(0x80000803u);
    return;
  }
  std::memset(v, 0, sizeof *v);
  std::memset(v->name.name, ' ', sizeof v->name.name);
  std::memset(v->name.alias, ' ', sizeof v->name.alias);
  if (table != nullptr) {
    std::memcpy(v->name.name, table->name.name, sizeof v->name.name);
    v->name.name_length = table->name.name_length;
  }
  if (table != nullptr && table->name.alias_length > 0) {
    std::memcpy(v->name.alias, table->name.alias, sizeof v->name.alias);
    v->name.alias_length = table->name.alias_length;
  } else {
    int32_t length = 0;
    sqlga(w.gcb, &w.counter, v->name.alias, &length);
    v->name.alias_length = static_cast<int16_t>(length);
  }
  v->kind = node->kind;
  v->node = node;
  v->level = level;
  v->tags = node->tags;
  node->extra = &v->name;
  node->flags |= NF_VIEW_ASSOC;
  if (w.gcb->view_list_tail != nullptr) w.gcb->view_list_tail->next = v;
  else w.gcb->view_list_head = v;
  w.gcb->view_list_tail = v;
  ++w.gcb->view_count;
}

void give_alias(alias_walk& w, sql_node* node, int32_t level) {
  if (sqlfvew(w.gcb, node) != nullptr) return;
  switch (node->kind) {
    case NK_SRC: {
      sql_node* table = child_at(node, 1);
      if (table == nullptr || table->kind != NK_TABL) return;
      const ds_ref* ref = as_tabl(table)->ref;
      const bool aliased = ref != nullptr && ref->name.alias_length > 0;
      if (!aliased && w.changes_rows) return;
      associate(w, node, level, ref);
      return;
    }
    case NK_UNIQ: {
      sql_node* input = child_at(node, 1);
      if (input != nullptr && sqlfvew(w.gcb, input) != nullptr) return;
      sql_node* above = enclosing(w, node, false);
      if (above == nullptr || above->kind == NK_SUBC) return;
      associate(w, node, level, nullptr);
      return;
    }
    case NK_AGGR: {
      sql_node* above = enclosing(w, node, false);
      if (above == nullptr || above->kind == NK_UNIQ || above->kind == NK_SUBC) return;
      associate(w, node, level, nullptr);
      return;
    }
    default:
      break;
  }
  if (!is_setop(node)) return;
  sql_node* above = enclosing(w, node, true);
  if (above != nullptr && (is_setop(above) || above->kind == NK_UNIQ || above->kind == NK_SUBC)) return;
  if (above != nullptr && above->kind == NK_FIL && sqlfvew(w.gcb, above) == nullptr) node = above;
  associate(w, node, level, nullptr);
}

void post_order(alias_walk& w, sql_node* node, int32_t level) {
  if (node == nullptr || is_leaf(node) || w.failure != 0) return;
  for (int32_t i = 0; i < node->count; ++i) post_order(w, child_at(node, i), level + 1);
  if (w.failure == 0 && is_step_node(node)) give_alias(w, node, level);
}

void trace_step(SQLGCB* gcb, const view_association* v) {
  char buffer[65] = {};
  const char* tags = xowxtgp(&v->tags, gcb->table_count, buffer, sizeof buffer);
  const char* name = sqlcode(gcb, v->step->kind);
  const int length = static_cast<int>(std::strlen(name));
  xpslog("view_association: step = %*s, %*stag = %s, relative level = %2d, absolute level = %2d, view_alias = \"%*v\"",
         length, name, length < 10 ? 10 - length : 0, "          ", tags != nullptr ? tags : "", v->step_level - v->level,
         v->step_level, static_cast<int>(v->name.alias_length), v->name.alias);
}

// Parents first over the steps: each association gets the step that carries it.
void give_steps(SQLGCB* gcb, sql_node* node, int32_t level) {
  if (node == nullptr || is_leaf(node)) return;
  if (is_step_node(node) && (node->flags & NF_VIEW_ASSOC) != 0) {
    if (view_association* v = sqlfvew(gcb, node); v != nullptr && v->step == nullptr) {
      v->step = node;
      v->step_level = level;
      if ((gcb->opts.debug_bits & kTraceBits) == kTraceBits) trace_step(gcb, v);
    }
  }
  for (int32_t i = 0; i < node->count; ++i) give_steps(gcb, child_at(node, i), level + 1);
}

}  // namespace

int32_t sqlga(SQLGCB* gcb, int32_t* counter, char* text, int32_t* length) {
  int32_t number = *counter < 0 ? 0 : *counter;
  char buffer[32];
  int32_t n = 0;
  do {
    ++number;
    n = std::snprintf(buffer, sizeof buffer, "TXT_%d", number);
  } while (alias_taken(gcb, buffer, n));
  *counter = number;
  std::memset(text, ' ', sizeof buffer);
  std::memcpy(text, buffer, static_cast<size_t>(n));
  *length = n;
  return 0;
}

int32_t associate_derived_tables(SQLGCB* gcb, sql_node* root, bool changes_rows) {
  alias_walk w{gcb, root, changes_rows};
  post_order(w, root, 0);
  if (w.failure != 0) return w.failure;
  give_steps(gcb, root, 0);
  return 0;
}
