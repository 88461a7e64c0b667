// The planner entry (`sqlprep`): runs the passes of one statement in their fixed order,
// stops as soon as the run state or a pass says so, and prints the optional table list,
// the statement text, the plan report and the names left unresolved.
//
// Passes built elsewhere and called here through their entries: the select-list pass
// (sqlasgn), typing (sqltype), the summary-function pass (sqlaggr), the subquery list
// (sqlsubq), the data-flow pass (sqldfr), planning (sqlplan) and code generation (sqlcg).
#include "planner/sqlprep.h"

#include <cctype>
#include <cstring>

#include "records/qxst.h"
#include "records/sqlgcb.h"
#include "host/abi/m030_supervisor.h"
#include "host/abi/m037_services.h"
#include "host/abi/m053_sqlu.h"
#include "host/abi/m477_sqx.h"
#include "semantic/literal_rows.h"
#include "semantic/rslv_later.h"
#include "records/sql_node.h"
#include "semantic/sqlrslv.h"
#include "semantic/sqlslst.h"
#include "semantic/sqlsubq.h"
#include "semantic/sqltagn.h"
#include "semantic/sqltree.h"
#include "semantic/sqltype.h"
#include "semantic/subq_entry.h"

namespace {

class pass_timer {
 public:
  explicit pass_timer(const SQLGCB* gcb)
      : on_((gcb->opts.option_bits & OPT_TIMING) != 0 && (gcb->opts.debug_bits & DBG_TABLES) != 0) {
    if (on_) sqltime(first_, second_, "    ", 0x31);
  }
  void mark(const char* label) {
    if (on_) sqltime(first_, second_, label, 12);
  }

 private:
  bool on_;
  int32_t first_[7] = {};
  int32_t second_[7] = {};
};

void table_list(SQLGCB* gcb) {
  xpselec(0, -1);
  xpmout(347);
  for (ds_ref* r = gcb->ds_list_head; r != nullptr; r = r->next) {
    char tags[80];
    xowxtgp(&r->tags, gcb->table_count, tags, 65);
    xpm(348);
    xpsn(" ");
    sqlplm(gcb, r->libref, r->name.name_length, r->name.name, r->physical_name, r->physical_length);
    xpsn(" ");
    xpmout(349, r->table_number, tags, r->info8, r->info9, static_cast<int32_t>(r->flags));
  }
  xpselec(0, 0);
}

const char* step_name(const sql_node* node) {
  const auto* step = static_cast<const QxSt*>(node->link);
  return step != nullptr ? step->name : "sqxview ";
}

}  // namespace

void say_unresolved(SQLGCB* gcb, void* list, int32_t message) {
  (void)gcb;
  xpselec(0, -1);
  xpm(message);
  const char* separator = " ";
  for (auto* e = static_cast<unresolved_name*>(list); e != nullptr; e = e->next) {
    xpsn(separator);
    xpsn("%*s", static_cast<int32_t>(e->length), e->name);
    separator = ", ";
  }
  xpsn(".");
  xpselec(0, 0);
}

void say_extr(SQLGCB* gcb, sql_node* node) {
  sql_node* source = node_child(node, 1);
  if (source == nullptr) return;
  const bool quote = (gcb->opts.option_bits & OPT_QUOTE_NAMES) != 0;
  if (source->kind == NK_LITC) {
    sql_node* connection = node_child(node, 0);
    xpsn("connection to ");
    if (connection != nullptr && is_leaf(connection)) {
      if (quote) xpsn("\"%*s\"", static_cast<int32_t>(as_name(connection)->length), as_name(connection)->name);
      else xpsn("%*v", static_cast<int32_t>(as_name(connection)->length), as_name(connection)->name);
    }
    xpsn("( %*s )", leaf_text_length(source), leaf_text_of(source));
  } else if (source->kind == NK_EXTL) {
    const leaf_extl* x = as_extl(source);
    xpsn("connection to %*s ", static_cast<int32_t>(x->dbms_length), x->dbms);
    if (x->connection_length > 0 || x->options_length > 0) sqlblot(gcb, 0, source, 0, 1);
    const char* text = x->query;
    int32_t length = x->query_length;
    if (length > 0 && text != nullptr && text[0] == ' ') {
      ++text;
      --length;
    }
    if (length > 101) xpsn("( %*s ... )", 100, text);
    else xpsn("( %*s )", length, text);
    if (x->alias_length > 0 && !(x->alias_length == 7 && std::memcmp(x->alias, "NO-NAME", 7) == 0)) {
      xpsn(" as ");
      if (quote) xpsn("\"%*s\"", static_cast<int32_t>(x->alias_length), x->alias);
      else xpsn("%*v", static_cast<int32_t>(x->alias_length), x->alias);
    }
  }
}

void say_method(SQLGCB* gcb, sql_node* node, int32_t indent) {
  if (node == nullptr) return;
  if (indent == 0) xpslog("%n%3zSQL execution methods chosen are:%n");
  sql_node* input = nullptr;
  bool has_input = true;
  switch (node->kind) {
    case NK_SUPD: case NK_SDEL: case 502 /* SUBC */: case NK_SSEL: case NK_SVW:
      input = node_child(node, 0);
      break;
    default:
      if (kind_in(node->kind, NK_STLO, NK_STHI)) {
        const int32_t column = indent + 7;
        const char* name = step_name(node);
        if (node->kind == NK_SRC || node->kind == NK_SOB) {
          sql_node* table = node_child(node, 1);
          xpselec(0, -1);
          xpsn("%*t%8b( ", column, name);
          if (node->kind == NK_SRC && table != nullptr && table->kind == NK_TABL && as_tabl(table)->ref) {
            const ds_ref* r = as_tabl(table)->ref;
            sqlplm(gcb, r->libref, r->name.name_length, r->name.name, r->physical_name, r->physical_length);
            if (r->name.alias_length > 0) {
              xpsn("(alias = ");
              sqlpma(gcb, (r->flags & DSREF_KEEP_CASE) != 0, r->name.alias_length, r->name.alias);
              xpsn(")");
            }
          } else if (node->kind == NK_SOB && table != nullptr && table->kind == NK_SOBT) {
            const leaf_sobt* s = as_sobt(table);
            char upper[34];
            int32_t n = s->length > 32 ? 32 : s->length;
            for (int32_t i = 0; i < n; ++i)
              upper[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(s->name[i])));
            xpsn("DICTIONARY.%*s", n, upper);
            if (s->alias_length > 0) xpsn("(alias = %*s)", static_cast<int32_t>(s->alias_length), s->alias);
          }
          xpsn(" )%n");
          xpselec(0, 0);
        } else if (node->kind == NK_EXTR) {
          xpsn("%*t%8b( ", column, name);
          say_extr(gcb, node);
          xpsn(" )%n");
        } else {
          xpslog("%*t%8b", column, name);
        }
        input = node_child(node, 1);
      } else {
        has_input = false;
      }
      break;
  }
  if (has_input && input != nullptr) {
    if (input->kind == NK_FROM) {
      for (int32_t i = 0; i < input->count; ++i) say_method(gcb, sqwget(input, i), indent + 4);
    } else {
      say_method(gcb, input, indent + 4);
    }
  }
  if (node->kind == NK_REPS) {
    sql_node* tables = node_child(node, 3);
    if (tables != nullptr && tables->kind == NK_FROM) {
      for (int32_t i = 0; i < tables->count; ++i) say_method(gcb, sqwget(tables, i), indent + 4);
    } else {
      say_method(gcb, tables, indent + 4);
    }
  }
  if (indent == 0 && gcb->subq_root != nullptr) say_subqmeth(gcb, gcb->subq_root->first_child);
}

// Every subquery without inner subqueries gets its own report; a subquery with inner
// ones is reported through them.
void say_subqmeth(SQLGCB* gcb, subq_entry* entry) {
  for (; entry != nullptr; entry = entry->next_sibling) {
    if (entry->first_child != nullptr) {
      say_subqmeth(gcb, entry->first_child);
      continue;
    }
    xpslog("%n%3zSQL subquery execution methods chosen are:%n");
    say_method(gcb, entry->node, 4);
  }
}

int32_t sqlprep(SQLGCB* gcb, int32_t flags) {
  pass_timer timer(gcb);
  const uint32_t debug = gcb->opts.debug_bits;
  const int32_t trace = (debug & DBG_TRANSFORM) != 0 ? 1 : 0;
#define QEN_CHECK() \
  if (gcb->run_state != 0) return 4

  sqlrslv(gcb);
  timer.mark("rslv");
  QEN_CHECK();
  const uint32_t resolved = gcb->status_flags;
  if (resolved & SQ_RESOLVE) return 4;
  if (resolved & SQ_OPEN_FAILED) return static_cast<int32_t>(resolved & ~SQ_OPEN_FAILED);
  if (resolved & SQ_CREATE_DBMS) return 256;
  if (resolved & SQ_CREATE_OTHER) return 512;

  const bool stop_after_typing = (flags & 0x1) != 0;
  if (!stop_after_typing) {
    sqltran(gcb, gcb->current_stmt, trace);
    timer.mark("trn1");
    QEN_CHECK();
  }
  if (debug & DBG_TABLES) table_list(gcb);
  sqltagn(gcb, 0);
  QEN_CHECK();
  sqlasgn(gcb);
  timer.mark("asgn");
  QEN_CHECK();
  sqltype(gcb);
  timer.mark("type");
  QEN_CHECK();
  mark_literal_rows(gcb, false);
  if (!stop_after_typing) {
    sqltagn(gcb, 1);
    QEN_CHECK();
    sqlaggr(gcb);
    timer.mark("aggr");
    QEN_CHECK();
    if ((gcb->status_flags & SQ_ERROR) == 0) {
      sqlsubq(gcb);
      sqltagn(gcb, 28);
      timer.mark("subq");
      QEN_CHECK();
    }
    if (gcb->opts.option_bits & OPT_PRINT_TEXT) {
      xpmlog(346);
      sqltext(gcb, gcb->current_stmt);
      xpslog(";%n");
    }
    if ((gcb->status_flags & SQ_ERROR) == 0) {
      sqldfr(gcb);
      timer.mark("dfr ");
      QEN_CHECK();
    }
    if ((gcb->status_flags & SQ_ERROR) == 0) {
      sqltran(gcb, gcb->current_stmt, trace);
      timer.mark("trn2");
      QEN_CHECK();
      if (sqlplan(gcb) != 0) gcb->status_flags |= SQ_ERROR;
      timer.mark("plan");
      QEN_CHECK();
      if ((gcb->status_flags & (SQ_ERROR | SQ_RESOLVE)) == 0 &&
          (gcb->text_state.flags & TS_HANDED_WHOLE) == 0) {
        if (sqlcg(gcb) != 0) gcb->status_flags |= SQ_ERROR;
        timer.mark("cdgn");
        QEN_CHECK();
        if (debug & DBG_METHOD) say_method(gcb, gcb->current_stmt, 0);
      }
    }
  }
#undef QEN_CHECK
  if (gcb->unresolved_lists[0] != nullptr) say_unresolved(gcb, gcb->unresolved_lists[0], 350);
  if (gcb->unresolved_lists[1] != nullptr) say_unresolved(gcb, gcb->unresolved_lists[1], 352);
  return static_cast<int32_t>(gcb->status_flags);
}
