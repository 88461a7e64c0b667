// The subquery pass: one `subq_entry` per query context, = ANY and <> ALL rewritten as
// IN and NOT IN, every subquery wrapped in a SUBC node, and each reference to a column of
// an enclosing query moved out, one level at a time, into the SUBC's correlation list
// where the next enclosing query either claims it or passes it on.
#include "semantic/sqlsubq.h"

#include <cstring>

#include "records/sqlgcb.h"
#include "host/abi/m030_supervisor.h"
#include "host/abi/m037_nodes.h"
#include "host/abi/m037_services.h"
#include "host/abi/m053_sqlu.h"
#include "host/abi/m477_sqx.h"
#include "records/sql_node.h"
#include "semantic/sqltrav.h"
#include "semantic/sqltype.h"

namespace {

// Rewrites a statement's tree in three passes that share one tree of entries: build_list makes the
// entries, do_subq changes comparisons, and promote_corr wraps queries and moves references. The
// order matters: promote_corr sets entry->node to the new SUBC, after which do_subq would no
// longer find its SANY and SALL nodes. Parents and slots are asked for through gcb without naming
// a node, so is_subq has to run while a tree_walk stands on the node in question.
bool is_step(const sql_node* n) { return n != nullptr && kind_in(n->kind, NK_STLO, NK_STHI); }

subq_entry* new_entry(SQLGCB* gcb) {
  auto* e = static_cast<subq_entry*>(sqlmem(gcb, sizeof(subq_entry), 0));
  std::memset(e, 0, sizeof *e);
  return e;
}

bool correlated(const sql_node* n) {
  return n->kind == NK_SYM && (as_sym(n)->flags & kSymCorrelated) != 0;
}

// Two correlation references are the same when they name the same column the same way.
bool same_reference(const sql_node* a, const sql_node* b) {
  if (a == nullptr || b == nullptr || a->kind != b->kind || a->kind != NK_SYM) return false;
  const leaf_sym* x = as_sym(a);
  const leaf_sym* y = as_sym(b);
  return x->symbol == y->symbol && x->flags == y->flags && x->offset == y->offset &&
         x->row == y->row && a->type == b->type;
}

void unlink_and_free(SQLGCB* gcb, sql_node* old) {
  old->continuation = nullptr;  // the blocks went over with the content
  old->count = 0;
  sqlfree(gcb, &old);
}

void promote_one(SQLGCB* gcb, subq_entry* e, const tagset_bits& claimed, sql_node* ref, sql_node* parent,
                 int32_t slot) {
  sql_symbol* s = as_sym(ref)->symbol;
  // Slot 0 of a SUBC is its query and the slots from 1 are its correlation list, so a query claims
  // references from an inner list, not those still in its own body.
  if (parent != nullptr && parent->kind == NK_SUBC && slot >= 1 && s != nullptr && xowxtgc(&claimed, &s->tags)) {
    as_sym(ref)->flags &= ~kSymCorrelated;
    ref->tags = s->tags;
    return;
  }
  // The outermost query has no SUBC to pass the reference out through, so an unclaimed one ends
  // here as an error.
  if (e->parent == nullptr) {
    const int32_t length = s ? s->name_length : 0;
    xpmlog(430, length, s ? s->name : "");
    gcb->status_flags |= SQ_ERROR;
    return;
  }
  sql_node* subc = e->node;
  int32_t position = 0;
  // An equal entry is reused: the first reference to a column, in a SUBC of count 1, is appended
  // at position 1, and a second one finds position 1 again.
  for (int32_t i = 1; i < subc->count; ++i)
    if (same_reference(type_child(subc, i), ref)) {
      position = i;
      break;
    }
  if (position == 0) {
    // Copied before the leaf is wiped below; the copy is what the enclosing query's walk will
    // meet.
    sql_node* copy = sqlcpy(gcb, ref);
    if (s != nullptr) copy->tags = s->tags;
    sqlset(gcb, subc, -1, copy);
    position = subc->count - 1;
  }
  const int16_t type = type_child(subc, position)->type;
  std::memset(leaf_payload(ref), 0, kLeafPayloadBytes);
  ref->kind = NK_SUBP;
  ref->flags = 0;
  ref->type = type;
  std::memset(&ref->tags, 0, sizeof ref->tags);
  as_subp(ref)->column = static_cast<int16_t>(position);
}

}  // namespace

int32_t is_subq(SQLGCB* gcb) {
  sql_node* parent = nullptr;
  int32_t slot = 0;
  sqlup(gcb, &parent, &slot);
  if (parent == nullptr) return 0;
  const uint16_t k = parent->kind;
  // A step under SANY or SALL is no context of its own, because build_list makes the entry for the
  // SANY or SALL node.
  if (k == NK_FROM || k == NK_IVAL || k == NK_SALL || k == NK_SANY) return 0;
  if (is_step(parent) && slot == 1) return 0;
  return 1;
}

subq_entry* build_list(SQLGCB* gcb, sql_node* stmt) {
  subq_entry* root = nullptr;
  subq_entry* current = nullptr;
  for (tree_walk w(gcb, stmt, TRAV_PRE | TRAV_POST); sql_node* n = w.next();) {
    if (w.visit() == TRAV_POST) {
      // The root stays open to the end of the walk, since it has no parent to go back to.
      if (current != nullptr && current->node == n && current->parent != nullptr) current = current->parent;
      continue;
    }
    if (correlated(n)) {
      if (current != nullptr) current->flags |= SUBQ_CORRELATED;
      continue;
    }
    const bool context = is_step(n) ? is_subq(gcb) != 0 : (n->kind == NK_SALL || n->kind == NK_SANY);
    if (!context) continue;
    subq_entry* e = new_entry(gcb);
    e->node = n;
    if (n->kind == NK_AGGR) e->flags |= SUBQ_AGGR;
    sqlupn(gcb, 1, &e->parent_node, &e->slot_in_parent);
    sqlupn(gcb, 2, &e->grandparent_node, &e->slot_in_grandparent);
    if (root == nullptr) {
      root = current = e;
      continue;
    }
    e->parent = current;
    if (current->last_child) current->last_child->next_sibling = e;
    else current->first_child = e;
    current->last_child = e;
    const sql_node* enclosing = current->node;
    // Top means that the subquery's parent hangs in child 2 of the enclosing query, directly or
    // under one NK_LAND; anything deeper gets SUBQ_NOT_TOP.
    bool top = e->grandparent_node == enclosing && e->slot_in_grandparent == 2;
    if (!top && e->grandparent_node != nullptr && e->grandparent_node->kind == NK_LAND) {
      sql_node* above = nullptr;
      int32_t slot = -1;
      sqlupn(gcb, 3, &above, &slot);
      top = above == enclosing && slot == 2;
    }
    if (!top) e->flags |= SUBQ_NOT_TOP;
    current = e;
  }
  return root;
}

void do_subq(SQLGCB* gcb, subq_entry* entry) {
  for (subq_entry* c = entry->first_child; c != nullptr; c = c->next_sibling) do_subq(gcb, c);
  for (subq_entry* c = entry->first_child; c != nullptr; c = c->next_sibling) {
    sql_node* n = c->node;
    sql_node* p = c->parent_node;
    if (p == nullptr) continue;
    const bool any_eq = n->kind == NK_SANY && p->kind == NK_CEQ;
    const bool all_ne = n->kind == NK_SALL && p->kind == NK_CNE;
    if (!any_eq && !all_ne) continue;
    sql_node* step = node_child(n, 0);
    if (step == nullptr) continue;
    p->kind = any_eq ? NK_IN : NK_NIN;
    void* link = n->link;
    // The step is copied over the SANY or SALL node, so p's child pointer and c->node stay valid
    // while the node turns into the step.
    std::memcpy(n, step, sizeof *n);
    if (!is_step(n)) n->link = link;
    for (int32_t i = 0; i < n->count && i < kNodeSlots; ++i)
      if (n->child[i] != nullptr && n->child[i]->link == step) n->child[i]->link = n;
    unlink_and_free(gcb, step);
  }
}

void promote_corr(SQLGCB* gcb, subq_entry* e) {
  sql_node* former = e->node;
  tagset_bits claimed = former->tags;
  // Inner queries go first, so that their lists are filled before this query's walk looks for
  // references to claim.
  for (subq_entry* c = e->first_child; c != nullptr; c = c->next_sibling) promote_corr(gcb, c);
  if (e->parent != nullptr) {
    sql_node* subc = sqlaloc(gcb, NK_SUBC);
    subc->type = former->type;
    subc->tags = former->tags;
    sqlset(gcb, e->parent_node, e->slot_in_parent, subc);
    sqlset(gcb, subc, 0, former);
    e->node = subc;
  }
  // The walk starts below the new SUBC, leaving this query's own list to the enclosing one. A
  // column of the outermost query used two levels down, first in each list, goes to position 1 of
  // the inner SUBC, then to position 1 of the middle one, and the outermost walk clears its flag.
  for (tree_walk w(gcb, former, TRAV_PRE); sql_node* n = w.next();) {
    if (!correlated(n)) continue;
    sql_node* parent = nullptr;
    int32_t slot = 0;
    sqlup(gcb, &parent, &slot);
    promote_one(gcb, e, claimed, n, parent, slot);
  }
}

void sqlsubq(SQLGCB* gcb) {
  sql_node* stmt = gcb->current_stmt;
  if (gcb->opts.debug_bits & 0x80) {
    xpmlog(431);
    sqltrep(gcb, stmt);
  }
  gcb->subq_root = stmt != nullptr ? build_list(gcb, stmt) : nullptr;
  if (gcb->subq_root != nullptr) {
    do_subq(gcb, gcb->subq_root);
    promote_corr(gcb, gcb->subq_root);
  }
  if (gcb->opts.debug_bits & 0x80) {
    xpmlog(432);
    sqltrep(gcb, stmt);
  }
}
