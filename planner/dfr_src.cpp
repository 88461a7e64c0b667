// WHERE push-down into the steps that read a table: the conjuncts a table scan (SRC) can
// evaluate through the table services move into its slot 2 (slot 3 when they refer to
// the enclosing query), rewritten into the name and function nodes the host evaluates;
// those a dictionary-object step (SOB) can evaluate move into its slot 2 unchanged.
#include <vector>

#include "records/sqlgcb.h"
#include "host/abi/m037_nodes.h"
#include "host/abi/m037_services.h"
#include "host/abi/m477_sqx.h"
#include "planner/dfr.h"
#include "records/sql_node.h"
#include "semantic/sqlrewr.h"
#include "semantic/sqltrav.h"

namespace {

sql_node* child(sql_node* n, int32_t i) {
  return n != nullptr && holds_children(n) && i >= 0 && i < n->count ? sqwget(n, i) : nullptr;
}

// Constructs the table services do not evaluate (an index-lookup IN, made from an IN
// subquery when plans are built, is read by the join's own evaluation only).
bool refused_kind(uint16_t kind) {
  if (kind_in(kind, NK_STLO, NK_STHI)) return true;
  switch (kind) {
    case NK_SUBC: case NK_SWIT: case NK_CASE: case NK_FCOA: case NK_FTRN: case NK_FSUB: case NK_TRL:
    case NK_LEAD: case NK_BOTH: case NK_CMPS: case NK_USET: case NK_IVAL: case NK_INX: case NK_NINX:
      return true;
    default:
      return false;
  }
}

bool empty_or(const tagset_bits& tags, const tagset_bits& table) {
  return xowxtgm(&tags) || xowxtge(&tags, &table);
}

// Whether the scan `scan` can evaluate the conjunct; `correlated` when it holds an outer
// reference.
bool scan_can_take(SQLGCB* gcb, sql_node* conjunct, const sql_node* scan, bool* correlated) {
  *correlated = false;
  std::vector<const sql_node*> calls_ok;  // F names of calls whose arguments are all of the table
  for (tree_walk w(gcb, conjunct, TRAV_PRE); sql_node* n = w.next();) {
    if (refused_kind(n->kind)) return false;
    if (n->kind == NK_SUBP) {
      *correlated = true;
      continue;
    }
    if (n->kind == NK_FLST) {
      sql_node* name = child(n, 0);
      bool arguments_ok = true;
      for (int32_t i = 1; i < n->count; ++i)
        if (sql_node* a = child(n, i); a != nullptr && !empty_or(a->tags, scan->tags)) arguments_ok = false;
      if (name != nullptr && arguments_ok) calls_ok.push_back(name);
      continue;
    }
    if (n->kind != NK_SYM) continue;
    const sql_symbol* s = as_sym(n)->symbol;
    if (s == nullptr) return false;
    if ((s->kind == SYMK_V || s->kind == SYMK_M || s->kind == SYMK_F) && xowxtge(&s->tags, &scan->tags)) continue;
    bool call_name = false;
    for (const sql_node* c : calls_ok) call_name = call_name || c == n;
    if (s->kind == SYMK_F && xowxtgm(&s->tags) && call_name) continue;
    return false;
  }
  return true;
}

bool sob_can_take(SQLGCB* gcb, sql_node* conjunct, const sql_node* sob) {
  for (tree_walk w(gcb, conjunct, TRAV_PRE); sql_node* n = w.next();) {
    if (refused_kind(n->kind) || n->kind == NK_SUBP || n->kind == NK_FLST) return false;
    if (n->kind != NK_SYM) continue;
    const sql_symbol* s = as_sym(n)->symbol;
    if (s == nullptr || s->kind != SYMK_B || !xowxtge(&s->tags, &sob->tags)) return false;
  }
  return true;
}

// The conjunct in the table's terms: columns become name nodes, calls function nodes.
void dfr_tosrc(SQLGCB* gcb, sql_node* conjunct) {
  for (tree_walk w(gcb, conjunct, TRAV_PRE); sql_node* n = w.next();) {
    if (n->kind == NK_FLST) {
      if (sqwf2w(gcb, n) != 0) gcb->status_flags |= 0x4;
    } else if (n->kind == NK_SYM && as_sym(n)->symbol != nullptr && as_sym(n)->symbol->kind != SYMK_F) {
      // A function's name stays for the call (its rewrite failed and is reported).
      sqws2w(gcb, n);
    }
  }
}

// Moves what `take` accepts from the step's WHERE into the reading step.
template <typename Take>
void push_into_reader(SQLGCB* gcb, sql_node* step, sql_node* reader, Take take) {
  sql_node* where = child(step, 2);
  if (where == nullptr || reader == nullptr) return;
  const bool land = where->kind == NK_LAND;
  sql_node* list = land ? where : step;
  const int32_t first = land ? 0 : 2;
  const int32_t end = land ? where->count : 3;
  bool moved = false;
  for (int32_t j = first; j < end; ++j) {
    sql_node* conjunct = child(list, j);
    if (conjunct == nullptr) continue;
    int32_t slot = 2;
    if (!take(conjunct, &slot)) continue;
    move_and(gcb, list, j, reader, slot);
    moved = true;
  }
  if (moved && land) {
    sqlcln(gcb, where);
    if (where->count <= 1) {
      // Decision: the last conjunct takes the LAND's slot rather than being copied over
      // the LAND node; nothing holds the LAND's address at this point.
      sql_node* only = where->count == 1 ? sqwget(where, 0) : nullptr;
      if (only != nullptr) sqlset(gcb, where, 0, nullptr);
      sqlset(gcb, step, 2, only);
      sqlfree(gcb, &where);
    }
  }
  if (child(step, 2) == nullptr && step->count == 3) step->count = 2;
}

}  // namespace

void dfr_src(SQLGCB* gcb, sql_node* step, sql_node* scan) {
  push_into_reader(gcb, step, scan, [&](sql_node* conjunct, int32_t* slot) {
    bool correlated = false;
    if (!scan_can_take(gcb, conjunct, scan, &correlated)) return false;
    dfr_tosrc(gcb, conjunct);
    *slot = correlated ? 3 : 2;
    return true;
  });
}

int32_t dfr_src_of_join(SQLGCB* gcb, sql_node* join, sql_node* scan) {
  int32_t moved = 0;
  push_into_reader(gcb, join, scan, [&](sql_node* conjunct, int32_t* slot) {
    // Inferred and placed conditions stay for the join's own passes to drop or keep;
    // a constant belongs to no scan; an outer reference would make the scan's second
    // WHERE, which keeps its table from being read through an index.
    if ((conjunct->flags & 0x9) != 0 || xowxtgm(&conjunct->tags)) return false;
    bool correlated = false;
    if (!scan_can_take(gcb, conjunct, scan, &correlated) || correlated) return false;
    dfr_tosrc(gcb, conjunct);
    *slot = 2;
    ++moved;
    return true;
  });
  return moved;
}

void dfr_sob(SQLGCB* gcb, sql_node* step, sql_node* sob) {
  push_into_reader(gcb, step, sob, [&](sql_node* conjunct, int32_t* slot) {
    *slot = 2;
    return sob_can_take(gcb, conjunct, sob);
  });
}
