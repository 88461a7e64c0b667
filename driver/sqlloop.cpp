// The statement loop: reads one statement after another through the host's parser,
// dispatches each, publishes its outcome in the status macro variables, recovers from
// out-of-memory aborts, and decides the procedure's result.
#include <algorithm>
#include <csetjmp>
#include <cstdio>

#include "driver/sqxdrv.h"
#include "driver/sqxhost.h"
#include "host/abi/binding.h"

namespace {

// What the loop keeps across a jump back to its recovery point: it lives in memory and is
// read back through a volatile pointer after the jump.
struct loop_state {
  int32_t result;
  int32_t read;
  int32_t syntax_error;
  int32_t recovered;
  int32_t first[7];
  int32_t second[7];
};

bool phase_timing(const SQLGCB* gcb) {
  return (gcb->opts.option_bits & OPT_TIMING) && (gcb->opts.debug_bits & DBG_TABLES);
}

}  // namespace

int32_t stmt_rc(uint32_t status) {
  int32_t rc = 0;
  if (status & SQ_INTERNAL) rc = 28;
  else if (status & SQ_FATAL) rc = 24;
  else if (status & SQ_STOPPED) rc = 16;
  else if (status & SQ_RESOLVE) rc = 12;
  else if (status & SQ_ERROR) rc = 8;
  else if (status & SQ_NOTE) rc = 4;
  if (status & SQ_OUTSIDE) rc += 1000;
  return rc;
}

void setit(SQLGCB* gcb, const char* name, int32_t name_length, int64_t value) {
  char text[32];
  std::snprintf(text, sizeof text, "%24lld", static_cast<long long>(value));
  const char* p = text;
  while (*p == ' ') ++p;
  int32_t length = static_cast<int32_t>(text + 24 - p);
  xjsympc(gcb->source_track, name, name_length, p, length, 70, 0);
}

void set_macros(SQLGCB* gcb, int64_t rows, int64_t checks, int64_t fetched, uint32_t status) {
  setit(gcb, "SQLOBS", 6, rows);
  setit(gcb, "SQLOOPS", 7, checks);
  setit(gcb, "SQLXOBS", 7, fetched);
  const int32_t rc = stmt_rc(status);
  setit(gcb, "SQLRC", 5, rc);
  gcb->highest_stmt_rc = std::max(gcb->highest_stmt_rc, rc);
}

int32_t sqlloop(SQLGCB* gcb, int32_t allow_syntax_check) {
  loop_state state{};
  loop_state* volatile st = &state;

  if (setjmp(gcb->stmt_jmpbuf) != 0) {
    // Out of memory somewhere below: the statement failed; close what it opened.
    st->recovered = 1;
    xpmlog(253);
    gcb->status_flags |= SQ_ERROR;
    sqlclos(gcb, 0);
    sqlclof(gcb, 0);
    end_stmt_bracket(gcb, false);
    set_macros(gcb, 0, 0, 0, gcb->status_flags);
  } else {
    gcb->stmt_jmpbuf_armed = 1;
    st->read = 1;
  }

  for (;;) {
    if (!st->recovered) {
      if (!st->read) break;
      sqltime(st->first, st->second, "    ", 0x31);
      sqlsti(gcb);
      int32_t read = 0;
      int32_t syntax_error = 0;
      xhqrel(gcb->source_track, -1, 0);
      sqlstmt(gcb, &read, &syntax_error);
      xhqrel(gcb->source_track, -2, 5);
      st->read = read;
      st->syntax_error = syntax_error;
      if (read) {
        if (phase_timing(gcb)) sqltime(st->first, st->second, "pars", 4);
        if (syntax_error) {
          end_stmt_bracket(gcb, false);
          set_macros(gcb, 0, 0, 0, SQ_ERROR);
        } else {
          gcb->current_stmt = gcb->parse_tree;
          const int32_t not_built_before = qen::binding::g_global->not_built_calls;
          if (gcb->current_stmt != nullptr) process_sql(gcb);
          // A statement that reached a routine not built yet fails, whatever its caller
          // made of the result; the routine has said what is missing.
          if (qen::binding::g_global->not_built_calls != not_built_before &&
              !(gcb->status_flags & SQ_FAILED_MASK))
            gcb->status_flags |= SQ_ERROR;
          end_stmt_bracket(gcb, stmt_keeps_changes(gcb));
          set_macros(gcb, gcb->counters.rows_processed, gcb->counters.checks_made, gcb->rows_fetched,
                     gcb->status_flags);
        }
      }
    }
    st->recovered = 0;

    uint32_t& options = gcb->opts.option_bits;
    if (!(options & OPT_NOERRORSTOP) && ((gcb->status_flags & SQ_FAILED_MASK) || st->syntax_error)) {
      st->result = 1012;
      if (allow_syntax_check && !(options & OPT_SYNTAX_CHECK) && xwcgbit(9) == 0) {
        options |= OPT_SYNTAX_CHECK;
        xpmlog(10);
      }
    }
    if (st->result == 0 && !(options & OPT_NOERRORSTOP) && (gcb->status_flags & SQ_NOTE)) st->result = 4;
    sqlstt(gcb);
    if (st->read && (options & OPT_TIMING)) {
      if (gcb->opts.debug_bits & DBG_TABLES) sqltime(st->first, st->second, "stmt", 4);
      wttstat(1, gcb->host_task, "SQL Statement", 13);
    }
  }
  // Past the loop an out-of-memory exit ends the procedure instead.
  gcb->stmt_jmpbuf_armed = 0;
  return st->result;
}
