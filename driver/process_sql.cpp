// Dispatch of one statement by its kind: definitions and DESCRIBE to the utility module,
// queries and data-changing statements to the planner and then to execution, pass-through
// statements to the host; then the closing of what the statement opened.
#include <cstdio>

#include "records/qxst.h"
#include "driver/sqxbind.h"
#include "driver/sqxdrv.h"
#include "driver/sqxhost.h"
#include "driver/sqxinterp.h"
#include "driver/sqxnode.h"
#include "runtime/module_entry.h"

namespace {

constexpr uint32_t kRefusedTarget = 0x800000;

bool syntax_check(const SQLGCB* gcb) { return (gcb->opts.option_bits & OPT_SYNTAX_CHECK) != 0; }
bool status_clean(const SQLGCB* gcb) { return gcb->status_flags <= SQ_NOTE; }

// A routine of another module answered with a failure code without saying so in the
// status word: the statement must fail. A routine not built yet has said so already and
// fails it as an ordinary error; any other silent failure is an internal inconsistency.
void check_callout(SQLGCB* gcb, int64_t rc) {
  const int32_t code = static_cast<int32_t>(rc);
  if (code >= 0 || (gcb->status_flags & SQ_FAILED_MASK)) return;
  gcb->status_flags |= code == qen::runtime::kNotBuiltCode ? SQ_ERROR : SQ_INTERNAL;
}

// Execution lies in this module's own table, filled once it is built.
int32_t call_sqxexec(SQLGCB* gcb, int32_t flags, int32_t operation) {
  using sqxexec_fn = int32_t (*)(SQLGCB*, int32_t, int32_t);
  qen::host_global* g = qen::binding::g_global;
  g->call_module = 477;
  g->call_slot = 15;
  return reinterpret_cast<sqxexec_fn>(sqxtbl[15 + 3])(gcb, flags, operation);
}

void print_tree(SQLGCB* gcb) { sqltrep(gcb, gcb->current_stmt); }

// The name of a node kind for messages; four decimal digits when the name service
// cannot give one.
const char* kind_name(SQLGCB* gcb, int32_t kind, char* digits) {
  const char* name = sqlcode(gcb, kind);
  if (reinterpret_cast<intptr_t>(name) <= 0) {
    std::snprintf(digits, 8, "%04d", kind % 10000);
    name = digits;
  }
  return name;
}

// The error line of an UPDATE, DELETE or INSERT whose target the parser refused.
void refuse_target(SQLGCB* gcb, int32_t kind, sql_node* target) {
  const char* name = nullptr;
  int32_t length = 0;
  table_member_name(target, &name, &length);
  xpselec(0, -1);
  if (kind == K_SUPD) {
    xpm(183);
    sqlpma(gcb, 0, length, name);
    xpsn(" ");
    xpmout(24);
  } else {
    xpm(kind == K_SDEL ? 22 : 23);
    xpsn(" ");
    xpm(21);
    xpsn(" ");
    xpm(20);
    sqlpma(gcb, 0, length, name);
    xpmout(758);
  }
  xpselec(0, 0);
  gcb->status_flags |= SQ_ERROR;
}

bool keep_open_must_close(const SQLGCB* gcb, int32_t kind) {
  const sql_options& o = gcb->opts;
  int32_t prev = gcb->prev_kind;
  return (o.keep_insert_open == 0 && gcb->prev_keep_insert == 1 && prev == K_SINS) ||
         (o.keep_insert_open == 1 && prev == K_SINS && kind != K_SINS) ||
         (o.keep_update_open == 0 && gcb->prev_keep_update == 1 && prev == K_SUPD) ||
         (o.keep_update_open == 1 && prev == K_SUPD && kind != K_SUPD);
}

struct phase_timer {
  bool on;
  int32_t first[7];
  int32_t second[7];
  void start() {
    if (on) sqltime(first, second, "    ", 0x31);
  }
  void mark(const char* label) {
    if (on) sqltime(first, second, label, 12);
  }
};

}  // namespace

void process_sql(SQLGCB* gcb) {
  sql_node* stmt = gcb->current_stmt;
  int32_t kind = stmt->kind;
  uint32_t failed_before = gcb->status_flags & SQ_FAILED_MASK;
  phase_timer timer{(gcb->opts.option_bits & OPT_TIMING) && (gcb->opts.debug_bits & DBG_TABLES), {}, {}};
  timer.start();

  if (keep_open_must_close(gcb, kind)) sqlclof(gcb, 0);

  bool query_road = false;
  bool whole_road = false;  // CREATE TABLE AS tried whole on its database first
  bool closing = true;      // step 9 runs (planned statements only)
  switch (kind) {
    case K_SDRP:
    case K_SDES:
      closing = false;
      if (!syntax_check(gcb)) check_callout(gcb, kind == K_SDRP ? sqldrop(gcb) : sqldesc(gcb));
      break;
    case K_SCRE: {
      double direct = 0;
      sql_node* def = node_child(stmt, 0);
      sql_node* cas = (def != nullptr && def->kind == K_CTBL) ? node_child(def, 1) : nullptr;
      if (wyrnget("DBIDIRECTEXEC", 13, 0, 0, 0, &direct, 0) == 0 && direct != 0 && cas != nullptr &&
          cas->kind == K_CAS) {
        if (save_tree(gcb) != 0) {
          xpmlog(253);
          gcb->status_flags |= SQ_ERROR;
          break;
        }
        gcb->current_stmt = cas;
        cas->kind = K_SSEL;
        whole_road = query_road = true;
        break;
      }
      [[fallthrough]];
    }
    case K_SALT:
      closing = false;
      if (!syntax_check(gcb) && status_clean(gcb)) {
        int32_t rc = sqlcrea(gcb);
        if (rc == 2) {
          query_road = closing = true;
        } else {
          check_callout(gcb, rc);
        }
      }
      break;
    case K_SUPD:
    case K_SDEL:
    case K_SINS: {
      sql_node* target = node_child(node_child(stmt, 0), 1);
      if (target != nullptr && (target->flags & kRefusedTarget)) {
        refuse_target(gcb, kind, target);
        closing = false;
        break;
      }
      query_road = true;
      break;
    }
    case K_SVAL:
    case K_SSEL:
      query_road = true;
      break;
    case K_SGRT: xpmlog(12); closing = false; break;
    case K_SSET: xpmlog(14); closing = false; break;
    case K_SCMT: xpmlog(11); closing = false; break;
    case K_SRBK: xpmlog(13); closing = false; break;
    case K_SCON:
    case K_SDIS:
    case K_SEXE:
      closing = false;
      if (!syntax_check(gcb)) {
        int32_t rc = kind == K_SCON ? sqpcon(gcb) : kind == K_SDIS ? sqpdis(gcb) : sqpexe(gcb);
        if (rc < 0 && !(gcb->status_flags & SQ_FAILED_MASK)) gcb->status_flags |= SQ_ERROR;
      }
      break;
    default: {
      char digits[8];
      xpmlog(19, kind, kind_name(gcb, kind, digits));
      print_tree(gcb);
      closing = false;
      break;
    }
  }

  if (query_road) {
    bool planned = true;
    if ((gcb->opts.debug_bits & DBG_TREE) && (gcb->opts.debug_bits & DBG_TABLES)) {
      xpmlog(16);
      print_tree(gcb);
    }
    if ((kind == K_SUPD || kind == K_SDEL || kind == K_SINS) && sqlpnas(gcb, 0) == 0) planned = false;
    if (planned) {
      check_callout(gcb, sqlprep(gcb, 0));
      timer.mark("prep");
      bool run = true;
      if (!whole_road && (gcb->text_state.flags & TS_HANDED_WHOLE) != 0) {
        // The database ran the statement: nothing is left for the host to run.
        gcb->text_state.flags &= ~TS_HANDED_WHOLE;
        run = false;
      }
      if (whole_road) {
        if (status_clean(gcb)) {
          if ((gcb->text_state.flags & TS_HANDED_WHOLE) || syntax_check(gcb)) {
            gcb->text_state.flags &= ~TS_HANDED_WHOLE;
            run = false;
          } else {
            gcb->current_stmt = gcb->parse_tree;
            if (sqlpnas(gcb, 1) == 0) run = false;
          }
        }
        if (run && gcb->saved_tree != nullptr) {
          // The database did not take the statement: back to the tree as parsed. The code
          // compiled for the plan that will not run goes with it.
          sqxcgcl(gcb);
          sqlclos(gcb, 0);
          gcb->current_stmt = gcb->parse_tree = gcb->saved_tree;
          gcb->saved_tree = nullptr;
          gcb->ds_list_head = gcb->ds_list_tail = nullptr;
          gcb->table_count = 0;
          gcb->view_list_head = gcb->view_list_tail = nullptr;
          gcb->view_count = 0;
          gcb->symbol_tree = nullptr;
          if (QxSt* newest = gcb->step_chain) {
            newest->plan_node = nullptr;
            newest->older = nullptr;
          }
          if (gcb->status_flags & (SQ_OPEN_FAILED | SQ_CREATE_DBMS)) {
            run = false;
          } else if (!syntax_check(gcb)) {
            int32_t rc = sqlcrea(gcb);
            if (rc == 2) {
              if ((gcb->opts.debug_bits & DBG_TREE) && (gcb->opts.debug_bits & DBG_TABLES)) {
                xpmlog(16);
                print_tree(gcb);
              }
              check_callout(gcb, sqlprep(gcb, 0));
            } else {
              check_callout(gcb, rc);
              run = false;
            }
          }
        }
      }
      if (run) {
        if (gcb->opts.debug_bits & DBG_TREE) {
          xpmlog(17);
          print_tree(gcb);
        }
        if (kind == K_SVAL) {
          if (status_clean(gcb)) xpmlog(15);
        } else if (status_clean(gcb) && !syntax_check(gcb)) {
          check_callout(gcb, call_sqxexec(gcb, 3, 0));
          timer.mark("exec");
        }
      }
    }
  }

  if (closing) {
    sqlclos(gcb, 0);
    timer.mark("clos");
    if ((gcb->status_flags & SQ_ERROR) ||
        (gcb->opts.keep_insert_open == 0 && gcb->opts.keep_update_open == 0 && (kind == K_SINS || kind == K_SUPD))) {
      sqlclof(gcb, 0);
      timer.mark("clof");
    }
  }

  if (gcb->opts.keep_insert_open == 1 || gcb->opts.keep_update_open == 1)
    gcb->prev_kind = (gcb->status_flags & SQ_ERROR) ? 0 : kind;
  gcb->prev_undo_policy = gcb->opts.undo_policy;
  gcb->prev_keep_insert = gcb->opts.keep_insert_open;
  gcb->prev_keep_update = gcb->opts.keep_update_open;
  if (syntax_check(gcb) && !(gcb->status_flags & SQ_FAILED_MASK & ~failed_before)) xpmlog(9);
}
