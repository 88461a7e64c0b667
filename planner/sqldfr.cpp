// The data-flow pass: every query context of the statement (the query itself, each
// subquery) is reshaped, innermost first, into a chain of simple steps: SELECT blocks
// and views become filters over table scans, conditions move down to the scans that
// can test them, each step delivers only the columns its consumers use, calculated
// columns are placed where they are evaluated, and steps that add nothing are merged
// with their inputs. Column demand and the WHERE push-down have files of their own.
#include "records/sqlgcb.h"
#include "host/abi/m030_supervisor.h"
#include "host/abi/m037_nodes.h"
#include "host/abi/m053_sqlu.h"
#include "planner/dfr.h"
#include "planner/dfr_util.h"
#include "planner/sqlcarg.h"
#include "planner/sqldfl.h"
#include "planner/sqlplan_dml.h"
#include "semantic/rslv_later.h"
#include "semantic/sqlrewr.h"
#include "semantic/sqltrav.h"
#include "semantic/sqltree.h"
#include "semantic/subq_entry.h"
#include "records/view_assoc.h"

using dfr::kid;

namespace {

void trace(SQLGCB* gcb, int32_t message, sql_node* tree) {
  if ((gcb->opts.debug_bits & 0x4) == 0) return;
  xpmlog(message);
  sqltrep(gcb, tree);
}

// A symbol as the ORDER BY check compares it: an alias standing for a column, and a
// modified column, stand for that column.
const sql_symbol* normalised(const sql_symbol* s) {
  if (s == nullptr) return nullptr;
  if (s->kind == SYMK_A && s->owner != nullptr) {
    const auto* definition = static_cast<const sql_node*>(s->owner);
    if (definition->kind == NK_SYM && as_sym(definition)->symbol != nullptr) return as_sym(definition)->symbol;
  }
  if (s->kind == SYMK_M && stood_for(s) != nullptr) return stood_for(s);
  return s;
}

bool same_name(const sql_symbol* a, const sql_symbol* b) {
  return a->name_length == b->name_length && compare_vstr(a->name, a->name_length, b->name, b->name_length) == 0;
}

// ORDER BY keys that the result does not show: under DISTINCT the ordering may keep
// rows that look alike (note 124), otherwise message 98. The first such key ends it.
void check_order_keys(SQLGCB* gcb, sql_node* sort) {
  sql_node* keys = kid(sort, 3);
  sql_node* list = kid(sort, 0);
  for (int32_t i = 0; keys != nullptr && i < keys->count; ++i) {
    sql_node* key = kid(sqwget(keys, i), 0);
    if (key == nullptr || key->kind != NK_SYM) continue;
    const sql_symbol* want = normalised(as_sym(key)->symbol);
    if (want == nullptr) continue;
    bool found = false;
    for (int32_t j = 0; !found && list != nullptr && j < list->count; ++j) {
      sql_node* item = dfr::item_sym(sqwget(list, j));
      const sql_symbol* have = item != nullptr ? normalised(as_sym(item)->symbol) : nullptr;
      found = have != nullptr && (have == want || same_name(have, want));
    }
    if (found) continue;
    sql_node* input = kid(sort, 1);
    if (input != nullptr && input->kind == NK_UNIQ) {
      if ((gcb->opts.option_bits & OPT_NO_LOOP_NOTE) == 0) xpmlog(124);
      gcb->status_flags |= SQ_NOTE;
    } else {
      xpmlog(98);
    }
    return;
  }
}

struct context_walk {
  SQLGCB* gcb;
  sql_node* context_node;  // the SUBC of a subquery, else the top step
  sql_node* top;
  bool sort_seen = false;

  void pre(sql_node* step) {
    const bool is_top = step == top;
    if (dfr_fudges(gcb, step) != 0) {
      // the kind was changed; what follows reads it again
    }
    sqlcarg(step);
    if (step->kind == NK_SRC && !is_top) {
      clean_obj(gcb, step);
      return;
    }
    if (step->kind == NK_SOB) {
      if (!is_top) clean_obj(gcb, step);
      demand_sob(gcb, step);
      return;
    }
    sql_node* input = kid(step, 1);
    if (input != nullptr && input->kind == NK_EXTR && input->count > 2) input = make_extr(gcb, input);
    if (sort_seen && input != nullptr && input->kind == NK_SORT) {
      junk_step(gcb, input, nullptr, 0);
      input = kid(step, 1);
    }
    if (step->kind == NK_SORT) sort_seen = true;
    if (input != nullptr && step->kind != NK_SRC && (input->kind == NK_TABL || input->kind == NK_SOBT))
      input = make_src(gcb, step, 1, input, input->kind == NK_TABL ? NK_SRC : NK_SOB);
    if (step->kind != NK_OTRJ && input != nullptr) {
      if (input->kind == NK_SRC) dfr_src(gcb, step, input);
      else if (input->kind == NK_SOB) dfr_sob(gcb, step, input);
    }
    if (input != nullptr && input->kind == NK_FROM) {
      for (int32_t m = 0; m < input->count; ++m) {
        sql_node* member = sqwget(input, m);
        if (member == nullptr) continue;
        if (member->kind == NK_TABL) make_src(gcb, input, m, member, NK_SRC);
        else if (member->kind == NK_SOBT) make_src(gcb, input, m, member, NK_SOB);
        else if (member->kind == NK_EXTR) make_src(gcb, input, m, member, NK_FIL);
        else if (step->kind != NK_OTRJ && member->kind == NK_SRC) dfr_src(gcb, step, member);
        else if (step->kind != NK_OTRJ && member->kind == NK_SOB) dfr_sob(gcb, step, member);
      }
    }
    if (step->kind == NK_JOIN || step->kind == NK_OTRJ) {
      if (sql_node* tag = kid(step, 3)) {
        while (step->count < 5) sqlset(gcb, step, -1, nullptr);
        sqlset(gcb, step, 4, tag);
        sqlset(gcb, step, 3, nullptr);
      }
      dfr_join_where(gcb, step);
    }
    if ((step->kind == NK_AGGR || step->kind == NK_SORT) && kid(step, 3) != nullptr) clause_positions(step, input);
    if (is_top) demand_all(gcb, kid(step, 0));
    if (dfr::is_setop(step)) {
      demand_setop(step, input, is_top);
    } else {
      dfr_push(gcb, step, input, is_top ? 1 : 0);
    }
    push_where_to_contributor(gcb, step, kid(step, 1));
    if (step->kind == NK_JOIN && (input == nullptr || input->count == 0)) {
      xpmlog(97);
      gcb->status_flags |= SQ_ERROR;
    }
    clean_obj(gcb, step);
  }

  // GROUP BY and ORDER BY items given as positions or expressions.
  void clause_positions(sql_node* step, sql_node* input) {
    sql_node* clause = kid(step, 3);
    for (int32_t i = 0; i < clause->count; ++i) {
      sql_node* holder = clause;
      int32_t index = i;
      if (step->kind == NK_SORT) {
        holder = sqwget(clause, i);
        index = 0;
        if (holder == nullptr || (holder->kind != NK_ASC && holder->kind != NK_DESC)) continue;
      }
      sql_node* item = kid(holder, index);
      if (item == nullptr) continue;
      if (item->kind == NK_LITN && (item->flags & NF_FOLDED) == 0) {
        // The position is checked as a number first: one past the integer range (or a
        // missing value) is out of range for every select list, never a wrapped int.
        const double position = leaf_number(item);
        const int32_t n = position >= 1.0 ? (position < 2147483647.0 ? static_cast<int32_t>(position - 1.0)
                                                                     : INT32_MAX - 1)
                                          : -1;
        dfr_temp(gcb, holder, index, kid(step, 0), n, input, step);
      } else if (!is_leaf(item)) {
        dfr_temp_expr(gcb, holder, index, input, step);
      }
    }
  }

  // OUTER UNION: flagged calculated items are demanded from the operands by name; then
  // both operands deliver their whole lists (the set operation matches them by place).
  void demand_setop(sql_node* step, sql_node* operands, bool is_top) {
    if (step->kind == NK_OTRU)
      for (int32_t i = 0; sql_node* list = kid(step, 0); ++i) {
        if (i >= list->count) break;
        sql_node* item = sqwget(list, i);
        if (item == nullptr || item->kind != NK_SYM) continue;
        sql_symbol* s = as_sym(item)->symbol;
        if (s == nullptr || s->kind == SYMK_V || s->kind == SYMK_S || s->kind == SYMK_R) continue;
        if ((s->symbol_class & kSymbolFromView) && (as_sym(item)->flags & kSymDemanded))
          push_by_kind(gcb, item, s, operands, step, 1, is_top ? 1 : 0, 0);
      }
    for (int32_t m = 0; operands != nullptr && m < operands->count; ++m)
      if (sql_node* operand = sqwget(operands, m)) demand_all(gcb, kid(operand, 0));
  }

  void post(sql_node* step) {
    const bool is_top = step == top;
    sql_node* list = kid(step, 0);
    for (int32_t i = 0; list != nullptr && i < list->count; ++i) {
      sql_node* item = sqwget(list, i);
      if (item == nullptr || item->kind != NK_ASGN) continue;
      sql_node* target = sqwget(item, 0);
      sqlset(gcb, list, i, target);
      insert_into_assoc_array(gcb, list, target);
      dfr::clear_children(gcb, item);
      sqlfree(gcb, &item);
    }
    if (step->count > 5) sqlset(gcb, step, 5, nullptr);
    if (step->kind != NK_SRC && step->kind != NK_EXTR) {
      dfr_sym(gcb, step, 2, 5, NK_ERLY);
      if (step->kind == NK_AGGR) dfr_sym(gcb, step, 3, 5, NK_ERLY);
      for (int32_t i = 0; list != nullptr && i < list->count; ++i) {
        sql_node* item = sqwget(list, i);
        if (item == nullptr || item->kind == NK_SYM || item->kind == NK_ASGN) continue;
        sql_node* sym = sqltmx(gcb, item, nullptr, 0, list, i);
        as_sym(sym)->flags |= kSymDemanded;
        insert_into_assoc_array(gcb, list, sym);
      }
      dfr_sym(gcb, step, 0, 6, NK_OBJE);
    }
    sqlcarg(step);
    if (simple_filter(step) && merge_allowed(step))
      junk_step(gcb, step, is_top ? context_node : nullptr, is_top ? 1 : 0);
    if (step->kind == NK_FIL && kid(step, 1) != nullptr && kid(step, 1)->kind == NK_FIL)
      combine_fil(gcb, step, is_top ? 1 : 0);
    if (step->kind == NK_SORT) {
      sort_seen = false;
      dfr_sort(gcb, step);
    }
    if (is_top && (step->kind == NK_SORT || step->kind == NK_UNIQ)) {
      sql_node* input = kid(step, 1);
      if (dfr::is_step(input) && !dfr::is_setop(input) && !(step->kind == NK_UNIQ && input->kind == NK_UNIQ)) {
        input->extra = nullptr;
        input->flags &= ~kStepViewAssoc;
      }
    }
    sqltrst(gcb, nullptr);
  }

  // A filter over a DISTINCT or a dictionary scan merges only when it passes the same
  // columns on and does not count rows.
  bool merge_allowed(sql_node* step) {
    sql_node* input = kid(step, 1);
    if (input == nullptr || (input->kind != NK_UNIQ && input->kind != NK_SOB)) return true;
    sql_node* list = kid(step, 0);
    sql_node* in_list = kid(input, 0);
    if ((list != nullptr ? list->count : 0) != (in_list != nullptr ? in_list->count : 0)) return false;
    for (int32_t i = 0; list != nullptr && i < list->count; ++i) {
      sql_node* item = dfr::item_sym(sqwget(list, i));
      if (item != nullptr && as_sym(item)->symbol != nullptr && as_sym(item)->symbol->kind == SYMK_N) return false;
    }
    return true;
  }

  void run() {
    for (tree_walk w(gcb, top, TRAV_PRE | TRAV_POST); sql_node* n = w.next();) {
      if (n->kind == NK_SUBC) {
        if (w.visit() == TRAV_PRE) sqlhold(gcb);
        continue;
      }
      if (!dfr::is_step(n)) continue;
      if (w.visit() == TRAV_PRE) pre(n);
      else post(n);
    }
  }
};

}  // namespace

void dfr_subc(SQLGCB* gcb, subq_entry* context) {
  sql_node* node = context->node;
  if (node == nullptr) return;
  trace(gcb, 125, node);
  sql_node* top = node;
  if (node->kind == NK_SUBC) {
    if (gcb->current_stmt != nullptr) gcb->current_stmt->flags |= kStmtHasSubquery;
    top = kid(node, 0);
    // An ANY or ALL subquery's step stands under its SALL/SANY wrapper.
    if (top != nullptr && (top->kind == NK_SALL || top->kind == NK_SANY)) top = kid(top, 0);
    if (top != nullptr && top->kind == NK_SORT) {
      // An ORDER BY inside a subquery orders nothing anybody sees.
      if (kid(top, 0) == nullptr || kid(top, 0)->count == 0) dfr_copyobj(gcb, top);
      junk_step(gcb, top, node, 1);
    }
    sql_node* parent = context->parent_node;
    if (top != nullptr && top->kind == NK_SELU && parent != nullptr &&
        (parent->kind == NK_EXST || parent->kind == NK_NEXS))
      top->kind = NK_SLCT;
  }
  if (top != nullptr && dfr::is_step(top)) {
    context_walk walk{gcb, node, top};
    walk.run();
  }
  trace(gcb, 126, node);
}

void dfr_loop(SQLGCB* gcb, subq_entry* context) {
  for (subq_entry* child = context->first_child; child != nullptr; child = child->next_sibling)
    dfr_loop(gcb, child);
  dfr_subc(gcb, context);
}

int32_t sqldfl_query(SQLGCB* gcb, sql_node* top) {
  if (top == nullptr) return 1;
  // A query's ORDER BY shows the columns of the query it orders.
  if (top->kind == NK_SORT && (kid(top, 0) == nullptr || kid(top, 0)->count == 0)) dfr_copyobj(gcb, top);
  // Run on its own (not inside the statement's pass), the query's select-list index is
  // this call's to drop: its keys are node addresses that later statements reuse.
  const bool owns_index = gcb->modifier_index == nullptr;
  subq_entry context{};
  context.node = top;
  dfr_subc(gcb, &context);
  if (owns_index) release_modifier_index(gcb);
  return (gcb->status_flags & SQ_ERROR) == 0 ? 1 : 0;
}

namespace {

// A call that is not of a library function is a summary function the summary pass has
// not turned into a summary step: such a statement cannot be planned yet.
bool unplanned_summary(SQLGCB* gcb, sql_node* stmt) {
  for (tree_walk w(gcb, stmt, TRAV_PRE); sql_node* n = w.next();) {
    if (n->kind != NK_FLST) continue;
    sql_node* name = sqwget(n, 0);
    if (name == nullptr || name->kind != NK_SYM || as_sym(name)->symbol == nullptr ||
        as_sym(name)->symbol->kind != SYMK_F)
      return true;
  }
  return false;
}

}  // namespace

void sqldfr(SQLGCB* gcb) {
  sql_node* stmt = gcb->current_stmt;
  if (stmt == nullptr) return;
  if (unplanned_summary(gcb, stmt)) {
    // VALIDATE runs nothing: the statement stays valid without its summary steps.
    if (stmt->kind == NK_SVAL) return;
    xpmlog(288, sqlcode(gcb, NK_AGGR));
    gcb->status_flags |= SQ_ERROR;
    return;
  }
  trace(gcb, 111, stmt);
  for (view_association* v = gcb->view_list_head; v != nullptr; v = v->next)
    if (v->skip == 0 && v->node != nullptr && v->node->extra != nullptr) v->node->flags |= kStepViewAssoc;
  if (stmt->kind == NK_SINS) {
    sqldfl_insert(gcb, stmt);
  } else if (stmt->kind == NK_SSEL) {
    sql_node* into = sqldfl_take_into(gcb, stmt);
    sql_node* query = kid(stmt, 0);
    if (query != nullptr && query->kind == NK_SORT && (kid(query, 0) == nullptr || kid(query, 0)->count == 0))
      dfr_copyobj(gcb, query);
    if (gcb->subq_root != nullptr) dfr_loop(gcb, gcb->subq_root);
    else sqldfl_query(gcb, query);
    query = kid(stmt, 0);
    if (query != nullptr && query->kind == NK_SORT) check_order_keys(gcb, query);
    sqldfl_put_into(gcb, stmt, into);
  } else if (gcb->subq_root != nullptr) {
    dfr_loop(gcb, gcb->subq_root);
  }
  release_assoc_arrays(gcb);
  trace(gcb, 122, stmt);
}
