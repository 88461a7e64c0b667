// Step rewrites of the data-flow pass: new scan and filter steps over leaves, the split
// of a pass-through query with a WHERE, the kind changes that make SELECT blocks and
// views filters, and the select-list housekeeping every rewrite shares (copying an
// input's list, dropping what nobody demanded, appending lists).
#include "records/sqlgcb.h"
#include "host/abi/m037_nodes.h"
#include "host/abi/m037_services.h"
#include "host/abi/m477_sqx.h"
#include "planner/dfr.h"
#include "planner/dfr_util.h"
#include "semantic/sqlrewr.h"
#include "records/view_assoc.h"

namespace dfr {

void clear_children(SQLGCB* gcb, sql_node* n) {
  for (int32_t i = 0; i < n->count; ++i) sqlset(gcb, n, i, nullptr);
  n->count = 0;
}

// `link` is not carried over, so a lookup array hanging there stays with `from`. `to` is emptied
// before the copy and `from` only after it, so passing the same node twice would lose its
// children.
void move_contents(SQLGCB* gcb, sql_node* to, sql_node* from) {
  clear_children(gcb, to);
  to->kind = from->kind;
  to->type = from->type;
  to->flags = from->flags;
  to->flags2 = from->flags2;
  to->tags = from->tags;
  to->extra = from->extra;
  for (int32_t i = 0; i < from->count; ++i) sqlset(gcb, to, i, sqwget(from, i));
  to->count = from->count;
  clear_children(gcb, from);
}

// Clearing a slot past the end does nothing, so the child count does not grow just to hold a null.
void set_slot(SQLGCB* gcb, sql_node* n, int32_t slot, sql_node* child) {
  if (child == nullptr && slot >= n->count) return;
  sqlset(gcb, n, slot, child);
}

sql_node* new_sym(SQLGCB* gcb, sql_symbol* s) {
  sql_node* n = sqlaloc(gcb, NK_SYM);
  as_sym(n)->symbol = s;
  // The sign carries the type class: a type 2 symbol of length 8 gives 8, any other type of length
  // 20 gives -20.
  n->type = static_cast<int16_t>(s->type == 2 ? s->length : -static_cast<int32_t>(s->length));
  n->tags = s->tags;
  return n;
}

void append_item(SQLGCB* gcb, sql_node* list, sql_node* item) {
  sqlset(gcb, list, -1, item);
  xowxtgu(&list->tags, &item->tags);
  // Only select lists (OBJ) have lookup arrays; an early list (ERLY) that a merged filter
  // takes over has none to keep up to date.
  if (list->kind == NK_OBJ) insert_into_assoc_array(gcb, list, item);
}

sql_node* item_sym(sql_node* item) {
  if (item != nullptr && item->kind == NK_ASGN) item = sqwget(item, 0);
  return item != nullptr && item->kind == NK_SYM ? item : nullptr;
}

}  // namespace dfr

using dfr::kid;

// Returns the node now in the parent's slot, which is not always the step of the requested kind:
// directly under a FROM it is a FIL wrapped around that step. Callers must go on with the result
// or read the slot again, since `leaf` now sits below.
sql_node* make_src(SQLGCB* gcb, sql_node* parent, int32_t slot, sql_node* leaf, uint16_t kind) {
  sql_node* step = sqlaloc(gcb, kind);
  sqlset(gcb, step, 0, sqlaloc(gcb, NK_OBJ));
  sqlset(gcb, step, 1, leaf);
  step->tags = leaf->tags;
  if (leaf->flags & kStepViewAssoc) {
    leaf->flags &= ~kStepViewAssoc;
    step->flags |= kStepViewAssoc;
    step->extra = leaf->extra;
    // The view list points at nodes by address, so the entry that named the leaf has to follow the
    // association to the new step.
    for (view_association* v = gcb->view_list_head; v != nullptr; v = v->next)
      if (v->skip == 0 && v->node == leaf) {
        v->node = step;
        break;
      }
  } else if (leaf->flags & kStepViewUse) {
    leaf->flags &= ~kStepViewUse;
    step->flags |= kStepViewUse;
  }
  if (parent->kind == NK_FROM && kind != NK_FIL) {
    sql_node* fil = sqlaloc(gcb, NK_FIL);
    sqlset(gcb, fil, 0, sqlaloc(gcb, NK_OBJ));
    sqlset(gcb, fil, 1, step);
    fil->tags = step->tags;
    sqlset(gcb, parent, slot, fil);
    return fil;
  }
  sqlset(gcb, parent, slot, step);
  return step;
}

namespace {

// The EXTR `node` keeps its WHERE and the rest as a FIL over a new EXTR that takes its
// children 0 and 1; with `copy_external`, the FIL also delivers the EXTR's E columns.
sql_node* split_extr(SQLGCB* gcb, sql_node* node, bool copy_external) {
  // The new node goes below and the old one becomes the FIL, so pointers to `node` stay valid and
  // its children from slot 2 on, the WHERE among them, need no move.
  sql_node* extr = sqlaloc(gcb, NK_EXTR);
  sqlset(gcb, extr, 0, kid(node, 0));
  sqlset(gcb, extr, 1, kid(node, 1));
  extr->tags = node->tags;
  sql_node* list = sqlaloc(gcb, NK_OBJ);
  list->tags = node->tags;
  sqlset(gcb, node, 0, list);
  sqlset(gcb, node, 1, extr);
  node->kind = NK_FIL;
  if (copy_external)
    for (int32_t i = 0; sql_node* old = kid(extr, 0); ++i) {
      if (i >= old->count) break;
      sql_node* item = sqwget(old, i);
      if (item != nullptr && item->kind == NK_SYM && as_sym(item)->symbol != nullptr &&
          as_sym(item)->symbol->kind == SYMK_E)
        dfr::append_item(gcb, list, sqlcpy(gcb, item));
    }
  return node;
}

}  // namespace

// move_and relies on the address staying the same: after this call the same pointer is a FIL whose
// slot 2 can receive the conjunct.
sql_node* make_extr(SQLGCB* gcb, sql_node* node) { return split_extr(gcb, node, true); }

sql_node* make_fil(SQLGCB* gcb, sql_node* step) {
  // The contents move down into a fresh node and `step` itself becomes the filter, so holders of
  // its address now see the FIL. A WHERE in slot 2 goes down too, leaving the filter's own slot 2
  // free for new conditions.
  sql_node* moved = sqlaloc(gcb, step->kind);
  dfr::move_contents(gcb, moved, step);
  step->flags = moved->flags & (kStepViewAssoc | kStepViewUse);
  // Just one of the two nodes keeps `extra`: the filter when it carries the view association,
  // otherwise the moved step.
  step->extra = (step->flags & kStepViewAssoc) ? moved->extra : nullptr;
  if (step->flags & kStepViewAssoc) moved->extra = nullptr;
  moved->flags &= ~(kStepViewAssoc | kStepViewUse);
  step->kind = NK_FIL;
  step->type = 0;
  step->flags2 = 0;
  step->tags = moved->tags;
  const bool listed = kid(moved, 0) != nullptr;
  sqlset(gcb, step, 0, nullptr);
  sqlset(gcb, step, 1, moved);
  if (listed) {
    dfr_copyobj(gcb, step);
    kid(step, 0)->tags = kid(moved, 0)->tags;
  } else {
    sqlset(gcb, step, 0, sqlaloc(gcb, NK_OBJ));
  }
  return step;
}

int32_t simple_filter(const sql_node* step) {
  if (step == nullptr || step->kind != NK_FIL) return 0;
  // Slots 0 and 1 are the list and the input, and slot 7 is ignored; a WHERE or another clause in
  // any other slot makes the filter more than a pass-through.
  for (int32_t i = 2; i < step->count; ++i)
    if (i != 7 && sqwget(const_cast<sql_node*>(step), i) != nullptr) return 0;
  return 1;
}

void clean_obj(SQLGCB* gcb, sql_node* step) {
  sql_node* list = kid(step, 0);
  if (list == nullptr) return;
  bool removed = false;
  for (int32_t i = 0; i < list->count; ++i) {
    sql_node* item = sqwget(list, i);
    sql_node* judged = item != nullptr && item->kind == NK_ASGN ? sqwget(item, 0) : item;
    // An assignment is judged by its target symbol. Expressions that are neither symbol nor
    // literal stay, as they have no demanded flag to test: of a demanded A, a star and an
    // undemanded B, only A is left.
    const bool drop = item == nullptr || item->kind == NK_STAR || item->kind == NK_LITC || item->kind == NK_LITN ||
                      (judged != nullptr && judged->kind == NK_SYM && (as_sym(judged)->flags & kSymDemanded) == 0);
    if (!drop) continue;
    // Only the slot goes: an alias's definition may still be placed for a clause.
    sqlset(gcb, list, i, nullptr);
    removed = true;
  }
  if (removed) {
    // Compaction waits until the loop is over, because closing gaps earlier would shift items past
    // the index.
    sqlcln(gcb, list);
    // The array still maps symbols to the removed items: it is rebuilt on the next search.
    if (list->link != nullptr) drop_assoc_array(gcb, list);
  }
}

void dfr_copyobj(SQLGCB* gcb, sql_node* step) {
  sql_node* list = kid(step, 0);
  if (list == nullptr) {
    list = sqlaloc(gcb, NK_OBJ);
    sqlset(gcb, step, 0, list);
  }
  sql_node* input = kid(step, 1);
  sql_node* from = kid(input, 0);
  for (int32_t i = 0; from != nullptr && i < from->count; ++i) {
    sql_node* item = sqwget(from, i);
    if (item == nullptr || item->kind == NK_STAR) continue;
    sql_node* sym = dfr::item_sym(item);
    if (sym == nullptr) {
      // An expression has no symbol the upper list could refer to, so it gets a temporary one,
      // marked demanded so that clean_obj keeps it in the input's list.
      sym = sqltmxa(gcb, item, nullptr, 0, from, i);
      as_sym(sym)->flags |= kSymDemanded;
    }
    sql_node* copy = sqlcpy(gcb, sym);
    // Copies start undemanded whatever the input's item says; clean_obj drops them unless a later
    // demand sets the flag.
    as_sym(copy)->flags &= ~kSymDemanded;
    dfr::append_item(gcb, list, copy);
  }
}

void append_list(SQLGCB* gcb, sql_node* target, sql_node* source) {
  if (target == nullptr || source == nullptr || target == source) return;
  for (int32_t i = 0; i < source->count; ++i) {
    sql_node* item = sqwget(source, i);
    if (item == nullptr) continue;
    dfr::append_item(gcb, target, item);
    // The item now belongs to `target`; emptying the slot keeps the freeing of `source` below from
    // reaching it. The caller's own pointer to `source` is dead after this call, except when the
    // early return left both lists alone.
    sqlset(gcb, source, i, nullptr);
  }
  source->count = 0;
  sqlfree(gcb, &source);
}

namespace {

// Looks only along the chain of first inputs and stops at the first node that is not a step;
// `step` itself is not tested.
bool chain_has_aggr(sql_node* step) {
  for (sql_node* at = kid(step, 1); at != nullptr && dfr::is_step(at); at = kid(at, 1))
    if (at->kind == NK_AGGR) return true;
  return false;
}

}  // namespace

// Repeats until a round changes nothing, since a new kind can call for another rule. A SELU over
// an EXTR becomes UNIQ and has its input split in round one; round two finds a FIL below and
// stops. The result is 0 there, as only views and SLCT blocks count as having become filters.
int32_t dfr_fudges(SQLGCB* gcb, sql_node* step) {
  int32_t became_filter = 0;
  for (bool again = true; again;) {
    again = false;
    sql_node* input = kid(step, 1);
    if (input != nullptr && input->kind == NK_SORT && (kid(input, 0) == nullptr || kid(input, 0)->count == 0))
      dfr_copyobj(gcb, input);
    switch (step->kind) {
      case NK_VIEW:
      case NK_ILVW:
        if (chain_has_aggr(step)) demand_all(gcb, kid(step, 0));
        // Has to come before the kind is overwritten, after which a VIEW and an ILVW look the
        // same.
        if (step->kind == NK_VIEW) step->flags |= kStepStoredView;
        if ((step->flags & kStepViewAssoc) == 0) step->flags |= kStepViewUse;
        step->kind = NK_FIL;
        became_filter = again = true;
        break;
      case NK_SLCT:
        step->kind = NK_FIL;
        became_filter = again = true;
        break;
      case NK_SELU:
        step->kind = NK_UNIQ;
        demand_all(gcb, kid(step, 0));
        again = true;
        break;
      case NK_UNIO: case NK_UALL: case NK_XCPT: case NK_XALL: case NK_NSCT: case NK_NALL: case NK_UNIQ:
        // Comparing whole rows depends on each column, so dropping one that nobody above asked for
        // could change which rows count as duplicates.
        demand_all(gcb, kid(step, 0));
        break;
      default:
        break;
    }
    input = kid(step, 1);
    // A FIL may sit directly on an EXTR; other steps get a filter in between, whose select list
    // starts out empty.
    if (step->kind != NK_FIL && input != nullptr && input->kind == NK_EXTR) {
      split_extr(gcb, input, false);
      again = true;
    }
  }
  return became_filter;
}
