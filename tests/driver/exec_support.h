// Test support for execution and the operators: a control block with statement pools,
// hand-built plan nodes with their step records, a row source and a statement operator
// written for the tests, and hooks on the host's message, debug, prompt, flush and
// yield services that record what execution asked of them.
#pragma once
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "driver/sqxexec.h"
#include "driver/sqxdrv.h"
#include "host/abi/m000_kernel.h"
#include "host/abi/m030_supervisor.h"
#include "host/abi/m197_debug.h"
#include "host/kernel/kernel.h"
#include "operators/sqxop.h"

namespace exec_test {

// What the hooked host services saw.
struct host_record {
  std::vector<int32_t> messages;        // SQL messages put on the log, in order
  long long loop_note_count = -1;       // the count shown by message 524
  std::vector<std::string> traces;      // "name action" of message 528
  std::string failed_step;              // the step named by message 525
  std::vector<std::string> debug;       // texts of the debug service
  std::vector<std::string> prompts;     // prompt texts asked
  int32_t prompt_answer = 0;            // what the user answers
  int32_t flushes = 0;
  int32_t yields = 0;
  int count(int32_t number) const {
    int n = 0;
    for (int32_t m : messages) n += m == number;
    return n;
  }
};
inline host_record* g_record = nullptr;

inline int32_t on_xpmlog(int32_t number, va_list args) {
  g_record->messages.push_back(number);
  if (number == 524) g_record->loop_note_count = va_arg(args, long long);
  if (number == 525) g_record->failed_step = va_arg(args, const char*);
  if (number == 528) {
    std::string name = va_arg(args, const char*);
    std::string action = va_arg(args, const char*);
    g_record->traces.push_back(name + " " + action);
  }
  return 0;
}
inline void on_xebug(const char* format, va_list args) {
  char text[512];
  std::vsnprintf(text, sizeof text, format, args);
  g_record->debug.emplace_back(text);
}
inline int32_t on_wurrqst(const char* prompt, const char*) {
  g_record->prompts.emplace_back(prompt != nullptr ? prompt : "");
  return g_record->prompt_answer;
}
inline int32_t on_xppflsh(int32_t) { return ++g_record->flushes, 0; }
inline int32_t on_vtdoit() { return ++g_record->yields, 0; }

// One event a test operator saw: "<name>.<method>".
inline std::vector<std::string>* g_events = nullptr;

// A row source for the tests: delivers `rows` rows of one 8-byte number (1, 2, ...),
// and can ask for an interrupt or fail at a chosen row.
struct source_state {
  int32_t rows = 0;
  int32_t delivered = 0;
  int32_t interrupt_at = -1;     // after this many rows the host asks for an interrupt
  int32_t fail_at = -1;          // get_next of this row (from 1) returns fail_with
  int32_t fail_with = QX_ERROR;
};

inline void note(sql_node* node, const char* method) {
  if (g_events == nullptr) return;
  char text[9];
  g_events->push_back(std::string(qx_name_text(qx_step(node)->name, text)) + "." + method);
}

inline int32_t src_init(sql_node* n, int32_t s) { return note(n, "init"), s; }
inline int32_t src_open(sql_node* n, int32_t s) {
  note(n, "open");
  static_cast<source_state*>(qx_step(n)->op_state)->delivered = 0;
  return s;
}
inline int32_t src_reopen(sql_node* n, int32_t s) {
  note(n, "reopen");
  static_cast<source_state*>(qx_step(n)->op_state)->delivered = 0;
  qx_step(n)->end_of_data = 0;
  return s;
}
inline int32_t src_get_next(sql_node* n, int32_t) {
  note(n, "get_next");
  QxSt* st = qx_step(n);
  auto* s = static_cast<source_state*>(st->op_state);
  if (s->fail_at == s->delivered + 1) return s->fail_with;
  if (s->delivered == s->rows) {
    st->end_of_data = 1;
    return QX_EOF;
  }
  ++s->delivered;
  if (st->produced_row != nullptr) {
    double v = s->delivered;
    std::memcpy(st->produced_row, &v, sizeof v);
  }
  if (s->delivered == s->interrupt_at) st->gcb->run_state = RUN_INTERRUPT;
  return QX_ROW;
}
inline int32_t src_close(sql_node* n, int32_t s) { return note(n, "close"), s; }
inline int32_t src_term(sql_node* n, int32_t s) { return note(n, "term"), s; }

inline void install_source(sql_node* node) {
  qx_methods& m = qx_step(node)->m;
  m.init = &src_init;
  m.open = &src_open;
  m.reopen = &src_reopen;
  m.get_next = &src_get_next;
  m.close = &src_close;
  m.term = &src_term;
}

// A statement operator for the tests: its init runs the whole statement over its input
// (child 0) the way the statement-level operators do, counting rows into SQLOBS and
// summing the first number of each row.
struct statement_state {
  double sum = 0;
  int32_t init_result = 0;       // nonzero: init returns it at once
};

inline int32_t stmt_term(sql_node* n, int32_t s) { return note(n, "term"), s; }
inline int32_t stmt_init(sql_node* n, int32_t s) {
  note(n, "init");
  QxSt* st = qx_step(n);
  auto* state = static_cast<statement_state*>(st->op_state);
  if (state != nullptr && state->init_result != 0) return state->init_result;
  sql_node* input = n->child[0];
  int32_t r = sqx_init(input, s);
  if (qx_passes_up(r)) return r;
  r = sqx_open_input(n, input, QX_ROW_LEFT, r);
  if (qx_passes_up(r)) return r;
  for (;;) {
    r = sqx_get_next(input, 0);
    if (r == QX_EOF) break;
    if (qx_passes_up(r)) return r;
    st->gcb->counters.rows_processed += 1;
    if (state != nullptr && st->rows[QX_ROW_LEFT] != nullptr) {
      double v;
      std::memcpy(&v, st->rows[QX_ROW_LEFT], sizeof v);
      state->sum += v;
    }
  }
  return sqx_close(input, 0);
}

inline void install_statement(sql_node* node) {
  qx_methods& m = qx_step(node)->m;
  m.init = &stmt_init;
  m.term = &stmt_term;
}

class ExecFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    qen::host::start();
    hook(30, xpmlog_slot, reinterpret_cast<void*>(static_cast<xpm_fn>(&on_xpmlog)));
    hook(197, 1, reinterpret_cast<void*>(static_cast<xebug_fn>(&on_xebug)));
    hook(30, 36, reinterpret_cast<void*>(static_cast<wurrqst_fn>(&on_wurrqst)));
    hook(30, 21, reinterpret_cast<void*>(static_cast<xppflsh_fn>(&on_xppflsh)));
    hook(0, 11, reinterpret_cast<void*>(static_cast<vtdoit_fn>(&on_vtdoit)));
    g_record = &record;
    g_events = &events;
    gcb = static_cast<SQLGCB*>(std::calloc(1, sizeof(SQLGCB)));
    std::memcpy(gcb->tag, "ESDCB ", 6);  // keeps host modules loaded
    sqlinit(gcb);
    // Nothing here reads the statement source; a scanner handle only has to be there.
    static int32_t no_scanner = 0;
    gcb->source_track = &no_scanner;
    sqlsti(gcb);
    ASSERT_NE(gcb->stmt_pool, nullptr);
    gcb->check_interval = 0;  // no yields unless a test asks for them
    static const char* prompts[4] = {"", "input rows?", "output rows?", "loop count?"};
    for (int i = 0; i < 4; ++i) gcb->prompt_texts[i] = prompts[i];
  }
  void TearDown() override {
    sqlstt(gcb);
    sqlterm(gcb);
    std::free(gcb);
    for (auto it = saved.rbegin(); it != saved.rend(); ++it)
      qen::host::global()->vector[it->module][it->slot + 3] = it->routine;
    for (sql_node* n : nodes) std::free(n);
    g_record = nullptr;
    g_events = nullptr;
  }

  void hook(int module, int slot, void* routine) {
    saved.push_back({module, slot, qen::host::global()->vector[module][slot + 3]});
    qen::host::provide(module, slot, routine);
  }

  // A plan node with a step record named `name`.
  sql_node* step_node(int32_t kind, const char* name) {
    auto* n = static_cast<sql_node*>(std::calloc(1, sizeof(sql_node)));
    nodes.push_back(n);
    n->kind = static_cast<uint16_t>(kind);
    QxSt* st = sqxstep(gcb, n);
    std::memset(st->name, ' ', sizeof st->name);
    std::memcpy(st->name, name, std::strlen(name));
    return n;
  }
  // A node without a step (a holder of children).
  sql_node* holder(int32_t kind) {
    auto* n = static_cast<sql_node*>(std::calloc(1, sizeof(sql_node)));
    nodes.push_back(n);
    n->kind = static_cast<uint16_t>(kind);
    return n;
  }
  static void set_child(sql_node* parent, int32_t i, sql_node* child) {
    parent->child[i] = child;
    if (parent->count <= i) parent->count = i + 1;
  }

  // A source of `rows` numbers producing an 8-byte row.
  sql_node* source(int32_t rows, const char* name = "testsrc") {
    sql_node* n = step_node(122, name);
    install_source(n);
    QxSt* st = qx_step(n);
    st->row_length = 8;
    auto* s = static_cast<source_state*>(sqlmem(gcb, sizeof(source_state), 2));
    *s = source_state{};
    s->rows = rows;
    st->op_state = s;
    return n;
  }
  source_state* source_of(sql_node* n) { return static_cast<source_state*>(qx_step(n)->op_state); }

  // A statement node (the current statement) whose step runs the statement over `input`.
  sql_node* statement(sql_node* input) {
    sql_node* n = step_node(600, "teststmt");
    install_statement(n);
    set_child(n, 0, input);
    auto* s = static_cast<statement_state*>(sqlmem(gcb, sizeof(statement_state), 2));
    *s = statement_state{};
    qx_step(n)->op_state = s;
    gcb->current_stmt = n;
    return n;
  }
  statement_state* statement_of(sql_node* n) { return static_cast<statement_state*>(qx_step(n)->op_state); }

  struct saved_slot {
    int module;
    int slot;
    void* routine;
  };
  std::vector<saved_slot> saved;
  std::vector<sql_node*> nodes;
  host_record record;
  std::vector<std::string> events;
  SQLGCB* gcb = nullptr;
};

}  // namespace exec_test
