// Merging steps that add nothing: a step folded into its input (`junk_step`) and a
// filter folded into the filter below it (`combine_fil`). The surviving node keeps its
// place in the tree (so its parent and the walk stay valid); the view association of
// either step moves to it.
#include "records/sqlgcb.h"
#include "host/abi/m037_nodes.h"
#include "host/abi/m037_services.h"
#include "planner/dfl_tests.h"
#include "planner/dfr.h"
#include "planner/dfr_util.h"
#include "pushdown/sqlfvew.h"
#include "pushdown/sqlphvs.h"
#include "semantic/sqlrewr.h"
#include "records/view_assoc.h"

using dfr::kid;

namespace {

bool counts(const view_association* v) { return v != nullptr && (v->name.name_length > 0 || v->name.alias_length > 0); }

// The association moves from `replaced` to the node that stays (`kept`): `receiver`
// takes the flags, extra word and tags it is to carry.
void move_association(SQLGCB* gcb, sql_node* kept, sql_node* replaced, sql_node* receiver) {
  uint32_t flags = 0;
  void* extra = nullptr;
  tagset_bits tags{};
  sqlphvs(gcb, kept, replaced, &flags, &extra, &tags);
  receiver->flags = (receiver->flags & ~(kStepViewAssoc | kStepViewUse)) | (flags & (kStepViewAssoc | kStepViewUse));
  receiver->extra = extra;
  xowxtgu(&receiver->tags, &tags);
}

// A column of `list` missing from `into` and not modified by one of its M items.
bool lacks(SQLGCB* gcb, sql_node* into, sql_node* sym) {
  return find_sym(gcb, as_sym(sym)->symbol, into) == nullptr && find_modifier(gcb, as_sym(sym)->symbol, into, nullptr) == nullptr;
}

}  // namespace

int32_t junk_step(SQLGCB* gcb, sql_node* step, sql_node* top_node, int32_t top_flag) {
  sql_node* input = kid(step, 1);
  if (!dfr::is_step(input)) return 0;
  sql_node* list = kid(step, 0);
  sql_node* in_list = kid(input, 0);
  const bool column_merge = step->kind != NK_SORT && input->kind != NK_UNIQ && input->kind != NK_SORT &&
                            input->kind != NK_SELU && !dfr::is_setop(input);
  if (column_merge) {
    // An input column the step does not deliver while the step defines an alias of that
    // name: merging would let the alias hide the column.
    for (int32_t i = 0; in_list != nullptr && i < in_list->count; ++i) {
      sql_node* sym = dfr::item_sym(sqwget(in_list, i));
      if (sym != nullptr && find_sym(gcb, as_sym(sym)->symbol, list) == nullptr &&
          isAliasDefinedAtLevel(sym, list, 0))
        return 0;
    }
  } else {
    const int32_t n = list != nullptr ? list->count : 0;
    if (n != (in_list != nullptr ? in_list->count : 0)) return 0;
    for (int32_t i = 0; i < n; ++i) {
      sql_node* a = sqwget(list, i);
      sql_node* b = sqwget(in_list, i);
      if (a == nullptr || b == nullptr || a->kind != NK_SYM || b->kind != NK_SYM ||
          as_sym(a)->symbol != as_sym(b)->symbol)
        return 0;
    }
  }
  for (int32_t i = 3; i < step->count; ++i) {
    sql_node* child = sqwget(step, i);
    if (child == nullptr) continue;
    sqlset(gcb, step, i, nullptr);
    sqlfret(gcb, &child);
  }
  sql_node* where = kid(step, 2);
  sqlset(gcb, step, 0, nullptr);
  sqlset(gcb, step, 2, nullptr);
  const bool moves = counts(sqlfvew(gcb, step)) || counts(sqlfvew(gcb, input)) || (step->flags & kStepViewAssoc) ||
                     (input->flags & (kStepViewAssoc | kStepViewUse));
  const uint32_t own_view_use = step->flags & kStepViewUse;
  if (moves) {
    // The input takes what the association leaves, then the step takes the input.
    move_association(gcb, step, input, input);
    dfr::move_contents(gcb, step, input);
    if (top_flag) step->extra = nullptr;
  } else {
    dfr::move_contents(gcb, step, input);
    step->flags = (step->flags & ~kStepViewUse) | own_view_use;
  }
  if (column_merge) {
    sqlset(gcb, step, 0, list != nullptr ? list : sqlaloc(gcb, NK_OBJ));
    list = kid(step, 0);
    const bool carry = top_node == nullptr || (top_node != step && top_node->kind != NK_SUBC);
    for (int32_t i = 0; in_list != nullptr && i < in_list->count; ++i) {
      sql_node* sym = dfr::item_sym(sqwget(in_list, i));
      if (sym == nullptr) continue;
      sql_node* found = find_sym(gcb, as_sym(sym)->symbol, list);
      if (found == nullptr) {
        if (carry && find_modifier(gcb, as_sym(sym)->symbol, list, nullptr) == nullptr) {
          const bool bare = sqwget(in_list, i) == sym;
          if (bare) sqlset(gcb, in_list, i, nullptr);
          dfr::append_item(gcb, list, bare ? sym : sqlcpy(gcb, sym));
        }
      } else if (found->kind == NK_SYM && as_sym(found)->symbol != nullptr && as_sym(found)->symbol->kind == SYMK_M) {
        as_sym(found)->flags |= as_sym(sym)->flags & kSymModifiedItem;
      }
    }
  }
  // The pushed-below marks of the merged WHERE stay as they are: the step that held
  // them is the same query block for the text generator after the merge.
  if (where != nullptr) sqlmand(gcb, where, -1, step, 2);
  sqlfree(gcb, &input);
  return 1;
}

int32_t combine_fil(SQLGCB* gcb, sql_node* fil, int32_t top_flag) {
  sql_node* below = kid(fil, 1);
  if (below == nullptr || below->kind != NK_FIL) return 0;
  sql_node* list = kid(fil, 0);
  sql_node* in_list = kid(below, 0);
  auto carried = [&](sql_node* sym) {
    if (!top_flag) return true;
    const sql_symbol* s = as_sym(sym)->symbol;
    if (s != nullptr && s->kind == SYMK_B) return true;
    const auto* definition = s != nullptr && s->kind == SYMK_A ? static_cast<const sql_node*>(s->owner) : nullptr;
    return definition != nullptr && isConstDefinedAtLevel(definition, fil) != 0;
  };
  for (int32_t i = 0; in_list != nullptr && i < in_list->count; ++i) {
    sql_node* sym = dfr::item_sym(sqwget(in_list, i));
    if (sym == nullptr || !lacks(gcb, list, sym)) continue;
    if (top_flag ? !carried(sym) : isAliasDefinedAtLevel(sym, list, 0) != 0) return 0;
  }
  // Early lists: the lower filter's items are evaluated first, its select-list items
  // before this filter's early ones.
  while (below->count < 7) sqlset(gcb, below, -1, nullptr);
  sql_node* early = kid(below, 5);
  sql_node* obje = kid(below, 6);
  sqlset(gcb, below, 5, nullptr);
  sqlset(gcb, below, 6, nullptr);
  if (obje != nullptr) {
    if (early == nullptr) {
      obje->kind = NK_ERLY;
      early = obje;
    } else {
      append_list(gcb, early, obje);
    }
  }
  sql_node* own_early = kid(fil, 5);
  if (own_early != nullptr) {
    sqlset(gcb, fil, 5, nullptr);
    if (early == nullptr) early = own_early;
    else append_list(gcb, early, own_early);
  }
  if (early != nullptr) {
    while (fil->count < 6) sqlset(gcb, fil, -1, nullptr);
    sqlset(gcb, fil, 5, early);
  }
  sqlmand(gcb, below, 2, fil, 2);
  // A column the filter lacks moves up to its list, which hands it on to the step above.
  // The top filter's list is the statement's result: a lower column that is only a
  // constant the filter already delivers under another name stays with the early list
  // (where the filter's own items can still read it) instead of becoming a result
  // column nobody selected.
  auto constant_only = [&](sql_node* sym) {
    const sql_symbol* s = as_sym(sym)->symbol;
    return top_flag && (s == nullptr || s->kind != SYMK_B);
  };
  for (int32_t i = 0; in_list != nullptr && i < in_list->count; ++i) {
    sql_node* sym = dfr::item_sym(sqwget(in_list, i));
    if (sym == nullptr || !lacks(gcb, list, sym) || !carried(sym) || constant_only(sym)) continue;
    sqlset(gcb, in_list, i, nullptr);
    dfr::append_item(gcb, list, sym);
  }
  sqlset(gcb, fil, 1, kid(below, 1));
  sqlset(gcb, below, 1, nullptr);
  if (below->flags & kStepViewAssoc) {
    move_association(gcb, fil, below, fil);
    if (top_flag) fil->extra = nullptr;
  }
  // What is left of the lower filter (its emptied lists) goes with the statement pool.
  dfr::clear_children(gcb, below);
  sqlfree(gcb, &below);
  return 1;
}
