// WHERE push-down of the data-flow pass: conjuncts of a step's WHERE move as far down as
// they may go, into the members of a join, below an outer join on the side where the
// join's meaning is kept, into a DISTINCT block or any other input step, so that rows are
// dropped early. A WHERE is handled conjunct by conjunct when it is a LAND; a conjunct
// that no rule may move stays where it is. Set operations (dfr_setop_push.cpp) and table
// scans (dfr_src.cpp) have their own files.
#include <cstring>

#include "records/sqlgcb.h"
#include "host/abi/m037_nodes.h"
#include "host/abi/m037_services.h"
#include "host/abi/m477_sqx.h"
#include "planner/dfl_tests.h"
#include "planner/dfr.h"
#include "records/sql_node.h"
#include "semantic/sqlrewr.h"
#include "semantic/sqltagn.h"
#include "semantic/sqltrav.h"

namespace {

sql_node* child(sql_node* n, int32_t i) {
  return n != nullptr && holds_children(n) && i >= 0 && i < n->count ? sqwget(n, i) : nullptr;
}

bool is_step(const sql_node* n) { return n != nullptr && kind_in(n->kind, NK_STLO, NK_STHI); }
bool is_join(const sql_node* n) { return n != nullptr && (n->kind == NK_JOIN || n->kind == NK_OTRJ); }

// The conjunct list of a WHERE: the LAND itself, or the step with position 2 standing
// for its single predicate.
struct conjuncts {
  sql_node* list;
  int32_t first;
  int32_t end;
  sql_node* at(int32_t j) const { return child(list, j); }
};
conjuncts conjuncts_of(sql_node* step) {
  sql_node* where = child(step, 2);
  if (where != nullptr && where->kind == NK_LAND) return {where, 0, where->count};
  return {step, 2, 3};
}

// A LAND that lost conjuncts: compacted; with at most `keep_below` conjuncts left, the
// first (or nothing) becomes the step's WHERE and the LAND is freed.
void settle_land(SQLGCB* gcb, sql_node* step, sql_node* land, int32_t keep_below) {
  sqlcln(gcb, land);
  if (land->count >= keep_below) return;
  sql_node* only = land->count > 0 ? sqwget(land, 0) : nullptr;
  if (only != nullptr) sqlset(gcb, land, 0, nullptr);
  sqlset(gcb, step, 2, only);
  sqlfree(gcb, &land);
}

bool literal_false(const sql_node* literal) {
  if (literal->kind == NK_LITN) {
    uint64_t bits;
    std::memcpy(&bits, &as_litn(literal)->value, sizeof bits);
    return (bits >> 48) == 0xFFFF || as_litn(literal)->value == 0;
  }
  if (literal->kind == NK_LITC) {
    const char* t = leaf_text_of(literal);
    for (int32_t i = 0; i < leaf_text_length(literal); ++i)
      if (t[i] != ' ') return false;
    return true;
  }
  return false;
}

}  // namespace

void move_and(SQLGCB* gcb, sql_node* list, int32_t position, sql_node* target, int32_t slot) {
  if (target == nullptr) return;
  // Conditions for a pass-through query or an outer join land on a filter above it.
  if (target->kind == NK_EXTR) make_extr(gcb, target);
  else if (target->kind == NK_OTRJ) make_fil(gcb, target);
  sqlmand(gcb, list, position, target, slot);
}

int32_t zero_and(SQLGCB* gcb, sql_node* literal, sql_node* from) {
  if (literal == nullptr || !literal_false(literal)) return 0;
  for (int32_t m = 0; m < (from != nullptr ? from->count : 0); ++m) {
    sql_node* member = child(from, m);
    if (is_step(member)) move_and(gcb, sqlcpy(gcb, literal), -1, member, 2);
  }
  return 1;
}

int32_t push_outof_oc(SQLGCB* gcb, sql_node* join, sql_node* list, int32_t position, sql_node* from,
                      int32_t member) {
  sql_node* tag = child(join, 4);
  if (tag == nullptr || tag->kind != NK_JTAG) return 0;
  const int32_t code = as_jtag(tag)->code % 10;
  if (code == JT_FULL) return 0;
  // Only the null-supplying side may take an ON conjunct.
  if (member != (code == JT_LEFT ? 1 : 0)) return 0;
  sql_node* target = child(from, member);
  sql_node* conjunct = position == -1 ? list : child(list, position);
  if (!is_step(target) || conjunct == nullptr) return 0;
  if (target->kind != NK_FIL) make_fil(gcb, target);
  sql_node* kept = as_jtag(tag)->conjuncts;
  if (kept == nullptr) kept = as_jtag(tag)->conjuncts = sqlaloc(gcb, NK_LAND);
  sqlcpyt(gcb, list, position, kept, kept->count);
  xowxtgu(&kept->tags, &conjunct->tags);
  conjunct->flags |= kConjKeptInTag;
  move_and(gcb, list, position, target, 2);
  return 1;
}

void dfr_join_where(SQLGCB* gcb, sql_node* join) {
  sql_node* where = child(join, 2);
  sql_node* from = child(join, 1);
  if (where == nullptr || from == nullptr || from->kind != NK_FROM) return;
  const conjuncts c = conjuncts_of(join);
  const bool land = where->kind == NK_LAND;  // a single literal may be freed below
  bool moved = false;
  for (int32_t j = c.first; j < c.end; ++j) {
    sql_node* conjunct = c.at(j);
    if (conjunct == nullptr) continue;
    if (join->kind == NK_JOIN && (conjunct->kind == NK_LITN || conjunct->kind == NK_LITC)) {
      if (zero_and(gcb, conjunct, from)) {
        sqlset(gcb, c.list, j, nullptr);
        sqlfret(gcb, &conjunct);
        moved = true;
      }
      continue;
    }
    const int32_t k = sqltgff(&conjunct->tags, from);
    sql_node* member = child(from, k);
    // A member that is still a leaf has no WHERE slot of its own.
    if (!is_step(member) || push_where_ok(gcb, join, member, conjunct) != 1) continue;
    if (join->kind == NK_JOIN) {
      conjunct->flags |= kConjPushedBelow;
      move_and(gcb, c.list, j, member, 2);
      moved = true;
    } else if (push_outof_oc(gcb, join, c.list, j, from, k)) {
      moved = true;
    }
  }
  if (moved && land) settle_land(gcb, join, where, 2);
}

int32_t push_where_ok(SQLGCB* gcb, sql_node* step, sql_node* target, sql_node* condition) {
  if (condition == nullptr) return 0;
  for (tree_walk w(gcb, condition, TRAV_POST); sql_node* n = w.next();) {
    if (n->kind != NK_SYM) continue;
    sql_symbol* symbol = as_sym(n)->symbol;
    if (symbol == nullptr || symbol->kind != SYMK_A) continue;
    sql_node* defined = getAliasDefinedAtLowerLevel(n, target, 0);
    const bool produced = scattered_find_sym(gcb, symbol, target) != nullptr;
    const auto* definition = static_cast<sql_node*>(symbol->owner);
    const bool calculated = (as_sym(n)->flags & kSymCalculated) != 0;
    bool allowed;
    if (produced && defined != nullptr && match_sym(symbol, defined) != nullptr) {
      allowed = !(is_join(step) && target->extra != nullptr && findDBIEng(gcb, n) != nullptr &&
                  definition != nullptr && definition->kind == NK_SUBC);
    } else if (produced) {
      allowed = isaDBISymbol(gcb, n) == 0;
    } else if (defined == nullptr) {
      allowed = (target->kind == NK_JOIN && !calculated && stepUsesDBIEng(gcb, step) == 0) ||
                find_sym(gcb, symbol, child(step, 0)) == nullptr || step->kind == NK_JOIN;
    } else {
      // Decision: "a SYM of this very symbol" is read as the referenced alias itself.
      const sql_symbol* d = defined->kind == NK_SYM ? as_sym(defined)->symbol : nullptr;
      const auto* d_definition = d != nullptr && d->kind == SYMK_A ? static_cast<sql_node*>(d->owner) : nullptr;
      if (definition != nullptr && definition->kind == NK_SYM && d_definition != nullptr &&
          d_definition->kind == NK_SYM && as_sym(d_definition)->symbol == symbol) {
        allowed = true;
      } else if (!is_join(target)) {
        allowed = calculated && is_join(step) && (target->kind == NK_VIEW || target->kind == NK_ILVW);
      } else {
        allowed = getAliasDefinedAtLowerLevel(n, target, 1) != nullptr;
      }
    }
    if (!allowed) return 0;  // leaving the loop abandons the walk
  }
  return 1;
}

void push_where_to_contributor(SQLGCB* gcb, sql_node* step, sql_node* input) {
  if (step == nullptr || input == nullptr) return;
  switch (step->kind) {
    case NK_AGGR: case NK_OTRJ: case NK_SRC: case NK_SOB: case NK_EXTR: return;
    default: break;
  }
  switch (input->kind) {
    case NK_FROM: case NK_SRC: case NK_SOB: case NK_EXTR: return;
    default: break;
  }
  sql_node* where = child(step, 2);
  // Only a step has a WHERE slot to receive conditions.
  if (where == nullptr || !is_step(input)) return;
  if (input->kind == NK_OTRJ) {
    if (push_where_ok(gcb, step, input, where) == 1) push_into_otrj(gcb, step, input);
  } else if (input->kind == NK_SELU) {
    if (push_where_ok(gcb, step, input, where) == 1) push_into_selu(gcb, step, input);
  } else if (kind_in(input->kind, NK_SETL, NK_SETH)) {
    if (push_where_ok(gcb, step, input, where) == 1) {
      const int32_t rc = push_into_setop(gcb, step, input);
      if (rc != 0 && sqlxver(rc) != 0) gcb->status_flags |= SQ_ERROR;
    }
  } else {
    push_into_other(gcb, step, input);
  }
}

void push_into_otrj(SQLGCB* gcb, sql_node* step, sql_node* input) {
  sql_node* tag = child(input, 3);
  sql_node* from = child(input, 1);
  if (tag == nullptr || tag->kind != NK_JTAG || from == nullptr || from->kind != NK_FROM) return;
  const int32_t code = as_jtag(tag)->code % 10;
  if (code == JT_FULL) return;
  const int32_t side = code == JT_LEFT ? 0 : 1;
  sql_node* member = child(from, side);
  if (member == nullptr) return;
  if (member->kind == NK_TABL) make_src(gcb, from, side, member, NK_SRC);
  else if (member->kind == NK_SOBT) make_src(gcb, from, side, member, NK_SOB);
  else if (member->kind == NK_EXTR) make_extr(gcb, member);
  member = child(from, side);
  if (!is_step(member)) return;
  sql_node* where = child(step, 2);
  const conjuncts c = conjuncts_of(step);
  const bool land = where->kind == NK_LAND;
  int32_t moved = 0;
  for (int32_t j = c.first; j < c.end; ++j) {
    sql_node* conjunct = c.at(j);
    if (conjunct == nullptr || sqltgff(&conjunct->tags, from) != side) continue;
    bool subquery = false;
    for (tree_walk w(gcb, conjunct, TRAV_PRE); sql_node* n = w.next();)
      if (n->kind == NK_SUBC) {
        subquery = true;
        break;
      }
    if (subquery) continue;
    conjunct->flags |= kConjPushedBelow;
    move_and(gcb, c.list, j, member, 2);
    ++moved;
  }
  if (moved > 0 && land) settle_land(gcb, step, where, 2);
  sql_node* received = child(member, 2);
  if (moved > 0 && received != nullptr && holds_children(received) && received->count == moved)
    received->flags |= kConjPushedBelow;
}

void push_into_selu(SQLGCB* gcb, sql_node* step, sql_node* input) {
  sql_node* where = child(step, 2);
  if (where == nullptr) return;
  for (tree_walk w(gcb, where, TRAV_PRE); sql_node* n = w.next();) {
    if (n->kind == NK_SUBC) return;
    if (n->kind == NK_SYM && on_OBJ_clause(input, n) == 0) return;
  }
  move_and(gcb, step, 2, input, 2);
}

void push_into_other(SQLGCB* gcb, sql_node* step, sql_node* input) {
  sql_node* where = child(step, 2);
  if (where == nullptr) return;
  if (where->kind != NK_LAND) {
    if (push_where_ok(gcb, step, input, where) > 0) move_and(gcb, step, 2, input, 2);
    return;
  }
  sqlset(gcb, step, 2, nullptr);
  for (int32_t j = 0; j < where->count; ++j) {
    sql_node* conjunct = child(where, j);
    if (conjunct == nullptr || push_where_ok(gcb, step, input, conjunct) != 1) continue;
    sqlset(gcb, step, 2, conjunct);
    move_and(gcb, step, 2, input, 2);
    sqlset(gcb, where, j, nullptr);
  }
  sqlset(gcb, step, 2, where);
  settle_land(gcb, step, where, 2);
}
