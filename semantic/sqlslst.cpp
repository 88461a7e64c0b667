// The select-list pass: a post-order walk over the statement that hands every query step
// to the routine of its kind, so that a step's sources (and subqueries) have their
// symbols and lists before the step itself takes them over.
#include "semantic/sqlslst.h"

#include <cstring>

#include "records/sqlgcb.h"
#include "host/abi/m030_supervisor.h"
#include "host/abi/m037_nodes.h"
#include "host/abi/m037_services.h"
#include "host/abi/m053_sqlu.h"
#include "records/sql_node.h"
#include "semantic/sqltrav.h"
#include "semantic/sqltype.h"

using qen::slst::list_count;
using qen::slst::lookup;
using qen::slst::name_list;

namespace {

// Step kinds form one range, bounded by NK_STLO and NK_STHI; the walk passes over every other node
// except an INTO.
bool is_step(const sql_node* n) { return n != nullptr && kind_in(n->kind, NK_STLO, NK_STHI); }
bool quiet(const SQLGCB* gcb) { return (gcb->opts.option_bits & 0x1000) != 0; }

// Pairs a step's list with its length at the time of the call, so it must be taken after
// build_assign, which may create or extend the list.
name_list all(sql_node* step, int32_t slot) {
  sql_node* l = type_child(step, slot);
  return {l, list_count(l)};
}

// Called once lookup has run on the clause. It only marks the error, so the remaining items are
// still checked.
void report_user(SQLGCB* gcb, const sql_node* item) {
  if (item != nullptr && item->kind == NK_USER) {
    xpmlog(58);
    gcb->status_flags |= SQ_ERROR;
  }
}

}  // namespace

// build_assign has to run first, since it fills the three lists searched here. Each clause then
// gets its own search order, and the first list with a match wins.
void asgn_step(SQLGCB* gcb, sql_node* step, int32_t flag) {
  build_assign(gcb, step, flag);
  const name_list alst = all(step, SLOT_ALST), mlst = all(step, SLOT_MLST), clst = all(step, SLOT_CLST);
  sql_node* list = type_child(step, 0);
  int32_t earlier = 0;  // CLST entries made by the items before this one
  for (int32_t i = 0; i < list_count(list); ++i) {
    sql_node* item = type_child(list, i);
    const name_list alias[3] = {alst, mlst, {nullptr, 0}};
    // An item may refer only to calculated items that stand before it, so the search of CLST stops
    // at `earlier`. With a+1 as x followed by CALCULATED x*2 as y, the first item sees 0 entries
    // and the second sees 1, which is x.
    const name_list calc[3] = {{clst.list, earlier}, {nullptr, 0}, {nullptr, 0}};
    lookup(gcb, item, alias, calc);
    if (item != nullptr && item->kind == NK_ASGN) {
      const sql_node* target = type_child(item, 0);
      // CLST was filled in item order, so one comparison with the next entry is enough. Renames
      // are SYM leaves by now, not ASGN nodes, and do not advance the counter.
      if (target != nullptr && target->kind == NK_SYM && earlier < clst.count &&
          as_sym(type_child(clst.list, earlier))->symbol == as_sym(target)->symbol)
        ++earlier;
    }
  }
  {
    // CLST is left out of the alias lists here: an item calculated in this same step can be
    // reached from slot 2 only through a CALCULATED reference.
    const name_list alias[3] = {alst, mlst, {nullptr, 0}};
    const name_list calc[3] = {clst, alst, mlst};
    lookup(gcb, type_child(step, 2), alias, calc);
  }
  sql_node* group = type_child(step, 3);
  // The kind is tested because slot 3 holds other nodes in other steps, such as the JTAG of an
  // outer join.
  if (group != nullptr && group->kind == NK_GRP) {
    // A name that came up from the sources wins over an item calculated here under the same name.
    const name_list alias[3] = {alst, clst, mlst};
    const name_list calc[3] = {clst, alst, mlst};
    lookup(gcb, group, alias, calc);
    for (int32_t i = 0; i < list_count(group); ++i) report_user(gcb, type_child(group, i));
  }
  {
    // Here the order is turned round for plain aliases: this step's calculated item comes before a
    // source's item of the same name.
    const name_list alias[3] = {clst, alst, mlst};
    const name_list calc[3] = {alst, clst, mlst};
    lookup(gcb, type_child(step, 4), alias, calc);
  }
}

void asgn_sort(SQLGCB* gcb, sql_node* step, int32_t flag) {
  build_assign(gcb, step, flag);
  // Slot 0 is replaced only after build_assign has read it.
  sqlset(gcb, step, 0, sqlaloc(gcb, NK_OBJ));
  const name_list alst = all(step, SLOT_ALST), mlst = all(step, SLOT_MLST), clst = all(step, SLOT_CLST);
  const name_list alias[3] = {alst, clst, mlst};
  // build_assign moved the sorted query's CLST into this step's ALST, so a CALCULATED sort key
  // that is not in CLST is found there.
  const name_list calc[3] = {clst, alst, mlst};
  sql_node* order = type_child(step, 3);
  lookup(gcb, order, alias, calc);
  for (int32_t i = 0; i < list_count(order); ++i) report_user(gcb, type_child(type_child(order, i), 0));
}

// Gives each view column the matching select item as its value, then treats the view as an
// ordinary step. The query below was handled earlier in the post-order walk, so its items already
// have symbols.
void asgn_view(SQLGCB* gcb, sql_node* step, int32_t flag) {
  sql_node* columns = type_child(step, 0);
  sql_node* query = type_child(step, 1);
  while (query != nullptr && query->kind == NK_SORT) query = type_child(query, 1);
  sql_node* select = type_child(query, 0);
  // Columns and items pair by position, so 3 columns over 2 items cannot be matched and the view
  // is left without symbols of its own.
  if (list_count(columns) != list_count(select)) {
    xpmlog(53);
    gcb->status_flags |= SQ_ERROR;
    return;
  }
  for (int32_t i = 0; i < list_count(columns); ++i) {
    sql_node* column = type_child(columns, i);
    if (column == nullptr || column->kind != NK_ASGN) continue;
    sql_node* item = type_child(select, i);
    // A calculated item is still an ASGN and its symbol sits in child 0; a rename is already a SYM
    // leaf.
    if (item != nullptr && item->kind == NK_ASGN) item = type_child(item, 0);
    if (item == nullptr || !is_leaf(item)) {
      xpmlog(54);
      gcb->status_flags |= SQ_ERROR;
      continue;
    }
    // A copy is needed because the query's select list keeps its own leaf.
    sqlset(gcb, column, 1, sqlcpy(gcb, item));
  }
  asgn_step(gcb, step, flag);
}

// Attributes are inherited after asgn_step, because inherit writes to the symbol that build_assign
// makes for the item.
void asgn_setop(SQLGCB* gcb, sql_node* step, int32_t flag) {
  asgn_step(gcb, step, flag);
  sql_node* list = type_child(step, 0);
  for (int32_t i = 0; i < list_count(list); ++i) {
    sql_node* item = type_child(list, i);
    if (item == nullptr || item->kind != NK_ASGN) continue;
    sql_node* value = type_child(item, 1);
    if (value != nullptr && value->kind == NK_SWIT) qen::slst::inherit(gcb, item, value);
  }
}

void asgn_otrj(SQLGCB* gcb, sql_node* step, int32_t flag) {
  asgn_step(gcb, step, flag);
  sql_node* jtag = type_child(step, 3);
  if (jtag == nullptr || jtag->kind != NK_JTAG) return;
  const sql_node* input = type_child(step, 1);
  const sql_node* side = nullptr;
  // Only the last decimal digit picks the side: a code of 12 gives 2, the second input.
  switch (as_jtag(jtag)->code % 10) {
    case 1: side = type_child(input, 0); break;
    case 2: side = type_child(input, 1); break;
    case 3: side = input; break;
    default: break;
  }
  if (side != nullptr) jtag->tags = side->tags;
  else xowxtgi(&jtag->tags);
}

// Returns the INTO node when the caller must free it, and null when it stays in the tree. It is
// not freed here because the walk in sqlasgn still stands on it.
sql_node* asgn_into(SQLGCB* gcb, sql_node* into) {
  sql_node *parent = nullptr, *grand = nullptr, *great = nullptr;
  int32_t slot = -1, grand_slot = -1, great_slot = -1;
  sqlupn(gcb, 1, &parent, &slot);
  sqlupn(gcb, 2, &grand, &grand_slot);
  sqlupn(gcb, 3, &great, &great_slot);
  // An INTO moved up to a SORT below can be met again by the walk and needs no second check.
  if (parent == nullptr || parent->kind == NK_SORT || parent->kind == NK_INTO) return nullptr;
  // A validated query (SVAL) is checked as the query it validates.
  auto outermost = [](const sql_node* n) { return n != nullptr && (n->kind == NK_SSEL || n->kind == NK_SVAL); };
  // The query must be the outermost one, either directly or under a single SORT. When this holds,
  // `grand` is not null.
  const bool valid = outermost(grand) || (grand != nullptr && grand->kind == NK_SORT && outermost(great));
  if (!valid) {
    if (!quiet(gcb)) xpmlog(235);
    gcb->status_flags |= SQ_NOTE;
    sqlset(gcb, parent, slot, nullptr);
    return into;
  }
  const int32_t items = list_count(type_child(parent, 0));
  const int32_t targets = list_count(into);
  if (targets > items) {
    if (!quiet(gcb)) xpmlog(236);
    gcb->status_flags |= SQ_NOTE;
    // With 2 items and 3 targets, the target at index 2 is freed and its slot cleared before the
    // count drops to 2.
    for (int32_t i = items; i < targets; ++i) {
      sql_node* surplus = type_child(into, i);
      if (surplus != nullptr) sqlfret(gcb, &surplus);
      sqlset(gcb, into, i, nullptr);
    }
    into->count = items;
  } else if (targets < items) {
    xpmlog(237);
    if (!quiet(gcb)) gcb->status_flags |= SQ_NOTE;
  }
  // The SORT is the outer step, so it takes the same INTO node, and the query's slot is cleared to
  // leave it one parent.
  if (grand->kind == NK_SORT) {
    sqlset(gcb, grand, SLOT_INTO, into);
    sqlset(gcb, parent, slot, nullptr);
  }
  return nullptr;
}

int32_t calc_var_in_UPDATE_helper(SQLGCB* gcb, sql_node* expression) {
  if (expression == nullptr) return 0;
  for (tree_walk w(gcb, expression, TRAV_PRE); sql_node* n = w.next();) {
    if (n->kind == NK_XNAM) return 1;
    if (n->kind == NK_SLCT) sqlhold(gcb);
  }
  return 0;
}

// Returns 1 when a NK_XNAM is found in a SET value from the second item on, or in slot 2 of the
// update step. Statements of other kinds give 0.
int32_t calc_var_in_UPDATE(SQLGCB* gcb) {
  sql_node* stmt = gcb->current_stmt;
  if (stmt == nullptr || stmt->kind != NK_SUPD) return 0;
  sql_node* step = type_child(stmt, 0);
  sql_node* set = type_child(step, 0);
  for (int32_t i = 1; i < list_count(set); ++i) {
    sql_node* item = type_child(set, i);
    if (item != nullptr && item->kind == NK_ASGN && calc_var_in_UPDATE_helper(gcb, type_child(item, 1))) return 1;
  }
  return calc_var_in_UPDATE_helper(gcb, type_child(step, 2));
}

void sqlasgn(SQLGCB* gcb) {
  sql_node* stmt = gcb->current_stmt;
  if (stmt == nullptr) return;
  const bool debug = (gcb->opts.debug_bits & 0x2) != 0;
  if (debug) {
    xpmlog(48);
    sqltrep(gcb, stmt);
  }
  // A flag of 1 keeps build_assign from turning items into M symbols.
  const int32_t flag = stmt->kind == NK_SUPD || stmt->kind == NK_SINS ? 1 : 0;
  // This test must come before the walk, as lookup turns the NK_XNAM nodes it looks for into SYM
  // leaves.
  if (calc_var_in_UPDATE(gcb)) {
    gcb->status_flags |= SQ_ERROR;
    xpmlog(802);
  }
  sql_node* to_free = nullptr;
  for (tree_walk w(gcb, stmt, TRAV_POST); sql_node* n = w.next();) {
    // The INTO returned in the previous round can go now that the walk has moved past it.
    if (to_free != nullptr) {
      sqlfret(gcb, &to_free);
      to_free = nullptr;
    }
    const uint16_t k = n->kind;
    if (k == NK_INTO) {
      to_free = asgn_into(gcb, n);
      continue;
    }
    if (!is_step(n)) continue;
    // All these kinds lie within the step range, so the special ones are tested before the general
    // case.
    if (k == NK_SORT) asgn_sort(gcb, n, flag);
    else if (k == NK_VIEW || k == NK_ILVW) asgn_view(gcb, n, flag);
    else if (kind_in(k, NK_SETL, NK_SETH)) asgn_setop(gcb, n, flag);
    else if (k == NK_OTRJ) asgn_otrj(gcb, n, flag);
    else asgn_step(gcb, n, flag);
    sqltrst(gcb, nullptr);
    if (debug) {
      xpmlog(49);
      sqltrep(gcb, stmt);
    }
  }
  if (to_free != nullptr) sqlfret(gcb, &to_free);
}
