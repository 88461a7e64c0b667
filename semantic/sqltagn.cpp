// Tag sets of the statement tree, computed bottom-up over `current_stmt`; on request the
// same walk collects the names resolution left unbound and drops the select-list pass's
// item lists. A second walk settles summary results once their arguments are known.
#include "semantic/sqltagn.h"

#include "records/sqlgcb.h"
#include "host/abi/m037_nodes.h"
#include "host/abi/m037_services.h"
#include "records/sql_node.h"
#include "records/sql_symbol.h"
#include "semantic/sqltrav.h"
#include "semantic/sqltree.h"
#include "records/view_assoc.h"

namespace {

// The union of the children's sets, from child `first` on, through continuation blocks.
void union_children(sql_node* n, int32_t first) {
  xowxtgi(&n->tags);
  if (literal_rows_marked(n)) return;  // literals refer to no table: every row's set is empty
  const sql_node* block = n;
  for (int32_t i = 0; i < n->count && block != nullptr; ++i) {
    if (i > 0 && i % kNodeSlots == 0) block = block->continuation;
    if (block == nullptr) break;
    const sql_node* c = block->child[i % kNodeSlots];
    if (i >= first && c != nullptr) xowxtgu(&n->tags, &c->tags);
  }
}

void union_step(sql_node* n, int32_t options) {
  union_children(n, n->kind == NK_SUBC && !(options & TAGN_SETS_ONLY) ? 1 : 0);
}

unresolved_name** unresolved_list(SQLGCB* gcb, int which) {
  return reinterpret_cast<unresolved_name**>(&gcb->unresolved_lists[which]);
}

void collect(SQLGCB* gcb, sql_node* leaf, int which) {
  sqlursv(gcb, as_name(leaf)->name, as_name(leaf)->length, unresolved_list(gcb, which));
  gcb->tag_scratch = -2;
}

// Returns true when the leaf marks the tree for the second walk.
bool tag_leaf(SQLGCB* gcb, sql_node* n, int32_t options) {
  switch (n->kind) {
    case NK_NAME:
      n->kind = NK_ANAM;
      if (options & TAGN_COLLECT) collect(gcb, n, 0);
      return false;
    case NK_ANAM:
      if (options & TAGN_COLLECT) collect(gcb, n, 0);
      return false;
    case NK_XNAM:
      if (options & TAGN_COLLECT) collect(gcb, n, 1);
      return false;
    case NK_TABL:
      if (as_tabl(n)->ref != nullptr) xowxtga(&n->tags, &as_tabl(n)->ref->tags);
      return false;
    case NK_SYM: {
      sql_symbol* s = as_sym(n)->symbol;
      if (s == nullptr) return false;
      if (!(options & TAGN_CORRELATED) && (as_sym(n)->flags & 0x02)) xowxtgi(&n->tags);
      else xowxtga(&n->tags, &s->tags);
      return s->kind == SYMK_G || s->kind == SYMK_S;
    }
    default:
      return false;
  }
}

// Before the children of a view: select items with no tables of their own take the
// view's set, and so does the view's association.
void previsit_view(SQLGCB* gcb, sql_node* step) {
  sql_node* list = node_child(step, 0);
  if (list != nullptr && !is_leaf(list)) {
    const sql_node* block = list;
    for (int32_t i = 0; i < list->count && block != nullptr; ++i) {
      if (i > 0 && i % kNodeSlots == 0) block = block->continuation;
      if (block == nullptr) break;
      sql_node* item = block->child[i % kNodeSlots];
      if (item == nullptr || item->kind != NK_ASGN) continue;
      sql_node* name = node_child(item, 0);
      sql_node* value = node_child(item, 1);
      if (name == nullptr || name->kind != NK_SYM || as_sym(name)->symbol == nullptr) continue;
      if (value == nullptr || xowxtgm(&value->tags)) xowxtga(&as_sym(name)->symbol->tags, &step->tags);
    }
  }
  for (view_association* v = gcb->view_list_head; v != nullptr; v = v->next) {
    if (v->node == step) {
      xowxtga(&v->tags, &step->tags);
      break;
    }
  }
}

// A select item of an OBJ list: the item, its SYM and the symbol agree on one set.
bool tag_assignment(sql_node* asgn) {
  sql_node* name = node_child(asgn, 0);
  sql_node* value = node_child(asgn, 1);
  sql_symbol* s = as_sym(name)->symbol;
  bool marked = false;
  if (s != nullptr && !xowxtgm(&s->tags) && value != nullptr && xowxtgm(&value->tags)) {
    xowxtga(&asgn->tags, &s->tags);
  } else if (value != nullptr) {
    xowxtga(&asgn->tags, &value->tags);
    xowxtga(&name->tags, &value->tags);
    if (s != nullptr) xowxtga(&s->tags, &value->tags);
    marked = true;
  } else {
    xowxtgi(&asgn->tags);
    xowxtgi(&name->tags);
    if (s != nullptr) xowxtgi(&s->tags);
  }
  if (s != nullptr) s->owner = value;
  return marked;
}

sql_node* child_at(const sql_node* n, int32_t i) {
  const sql_node* block = n;
  for (int32_t b = i / kNodeSlots; b > 0 && block != nullptr; --b) block = block->continuation;
  return block != nullptr ? block->child[i % kNodeSlots] : nullptr;
}

bool is_dropped_item(uint16_t kind) { return kind == NK_CLST || kind == NK_ALST || kind == NK_MLST; }

// Empties the item's slot in its parent; a last child takes the trailing empty slots
// with it (down to four children). The parent's position counter follows the shrunken
// count so that its own post-order visit still comes.
void drop_item(SQLGCB* gcb, sql_node* parent, int32_t index) {
  sqlset(gcb, parent, index, nullptr);
  if (index != parent->count - 1) return;
  int32_t count = parent->count;
  while (count > 4 && child_at(parent, count - 1) == nullptr) --count;
  parent->count = count;
  tstack& ts = gcb->ts;
  if (ts.top >= 1 && ts.node[ts.top - 1] == parent && ts.next[ts.top - 1] > count) ts.next[ts.top - 1] = count;
}

void second_walk(SQLGCB* gcb, int32_t options) {
  for (tree_walk w(gcb, gcb->current_stmt, TRAV_POST); sql_node* n = w.next();) {
    if (!is_leaf(n)) {
      union_step(n, options);
      continue;
    }
    if (n->kind != NK_SYM || as_sym(n)->symbol == nullptr) continue;
    sql_symbol* s = as_sym(n)->symbol;
    if (s->kind == SYMK_G || s->kind == SYMK_S) {
      auto* owner = static_cast<sql_symbol*>(s->owner);
      if (owner != nullptr) {
        xowxtga(&n->tags, &owner->tags);
        xowxtga(&s->tags, &owner->tags);
      } else {
        xowxtga(&n->tags, &s->tags);
      }
    } else if (s->kind == SYMK_A) {
      sql_node* parent = nullptr;
      int32_t index = 0;
      sqlup(gcb, &parent, &index);
      if (parent == nullptr || parent->kind != NK_ASGN) xowxtga(&n->tags, &s->tags);
    }
  }
}

}  // namespace

void sqltagn(SQLGCB* gcb, int32_t options) {
  if (gcb == nullptr || gcb->current_stmt == nullptr) return;
  const bool leaves = !(options & (TAGN_SETS_ONLY | TAGN_NO_LEAVES));
  bool marked = false;
  sql_node* pending = nullptr;  // a dropped item, freed once the walk has left it
  trav_request rq{gcb, gcb->current_stmt, (options & TAGN_PREVISIT) ? -(TRAV_PRE | TRAV_POST) : -TRAV_POST, 0};
  while (sql_node* n = sqltrav(&rq)) {
    if (pending != nullptr) sqlfree(gcb, &pending);
    if (is_leaf(n)) {
      if (leaves && tag_leaf(gcb, n, options)) marked = true;
      continue;
    }
    if (rq.mode == TRAV_PRE) {
      if (n->kind == NK_VIEW || n->kind == NK_ILVW) previsit_view(gcb, n);
      continue;
    }
    sql_node* parent = nullptr;
    int32_t index = 0;
    sqlup(gcb, &parent, &index);
    if (leaves && (options & TAGN_DROP_ITEMS) && is_dropped_item(n->kind) && parent != nullptr) {
      drop_item(gcb, parent, index);
      pending = n;
      continue;
    }
    if (n->kind == NK_ASGN && parent != nullptr && parent->kind == NK_OBJ) {
      sql_node* name = node_child(n, 0);
      if (name != nullptr && name->kind == NK_SYM) {
        if (tag_assignment(n)) marked = true;
        continue;
      }
    }
    union_step(n, options);
  }
  if (pending != nullptr) sqlfree(gcb, &pending);
  if (marked) second_walk(gcb, options);
}

int32_t sqltgff(const tagset_bits* tags, sql_node* list) {
  if (tags == nullptr || list == nullptr || is_leaf(list) || xowxtgm(tags) || list->count <= 0) return -1;
  const sql_node* block = list;
  for (int32_t i = 0; i < list->count && block != nullptr; ++i) {
    if (i > 0 && i % kNodeSlots == 0) block = block->continuation;
    if (block == nullptr) break;
    const sql_node* c = block->child[i % kNodeSlots];
    if (c != nullptr && xowxtgc(&c->tags, tags)) return i;
  }
  return -1;
}
