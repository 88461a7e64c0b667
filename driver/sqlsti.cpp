// Statement initialisation and termination: the statement pools, the clearing of every
// per-statement field, the yield interval of the per-call check, and the unloading of host
// modules that a statement may have loaded.
#include <cmath>
#include <cstring>

#include "driver/sqxdrv.h"
#include "driver/sqxhost.h"

// Release of the statement's compiled code, once code generation's run time is built.
__attribute__((weak)) void sqxterm(SQLGCB* gcb);

namespace {

const uint32_t kUnloaded[9] = {0x70110, 0x20037, 0x7010F, 0x200CA, 0x7010E, 0x20038, 0x200B4, 0x200B3, 0x20039};

void drop_pool(qen::host_pool*& pool) {
  if (pool != nullptr) xmpoold(pool);
  pool = nullptr;
}

}  // namespace

int32_t yield_interval(int32_t v) {
  if (v == 0) return 0;
  if (v > 99000) return 1;
  double dv = static_cast<double>(v);
  double part = std::trunc(5000000.0 / std::pow(dv, 1.5));
  return static_cast<int32_t>(std::trunc((100000.0 - dv) / 2000.0 + part));
}

namespace {

bool own_block(const SQLGCB* gcb) { return std::memcmp(gcb->tag, "SQLGCB", 6) == 0; }

}  // namespace

// Every library a statement of the front end's block changes is one write transaction:
// committed when the statement succeeded (or failed under UNDO_POLICY=NONE, which keeps
// what was done), else rolled back. A commit that fails fails the statement: the host
// reports it (naming the library) and leaves out the notes of the changes, and SQLOBS
// counts no rows, as none were kept.
void end_stmt_bracket(SQLGCB* gcb, bool commit) {
  if (!gcb->stmt_bracket) return;
  gcb->stmt_bracket = 0;
  int32_t rc = xostmt(commit ? 2 : 3);
  if (rc < 0) {
    gcb->status_flags |= SQ_ERROR;
    gcb->counters.rows_processed = 0;
  }
}

bool stmt_keeps_changes(const SQLGCB* gcb) {
  return !(gcb->status_flags & SQ_FAILED_MASK) || gcb->opts.undo_policy == 1;
}

void sqlsti(SQLGCB* gcb) {
  if (gcb->host_task == nullptr) gcb->host_task = qen::binding::g_global->current_task;
  if (gcb->source_track == nullptr) {
    gcb->source_track = xalanch(gcb->host_task);
    if (gcb->source_track == nullptr) xexit(1012, 0x80000000u);
  }
  gcb->parse_tree = nullptr;
  std::memset(gcb->parser_words, 0, sizeof gcb->parser_words);
  if (wmrpc(&gcb->aux_stmt_pool, 2000, 4000, 2, gcb->host_task) < 0) gcb->aux_stmt_pool = nullptr;
  gcb->ds_list_head = gcb->ds_list_tail = nullptr;
  gcb->table_count = 0;
  gcb->view_list_head = gcb->view_list_tail = nullptr;
  gcb->view_count = 0;
  gcb->current_stmt = nullptr;
  gcb->symbol_tree = nullptr;
  std::memset(gcb->tree_name_buffer, 0, sizeof gcb->tree_name_buffer);
  gcb->tree_indent_line = nullptr;
  std::memset(gcb->unresolved_lists, 0, sizeof gcb->unresolved_lists);
  gcb->subq_root = nullptr;
  gcb->open_files = nullptr;
  gcb->value_stack = nullptr;
  gcb->xmem_ctl = nullptr;
  gcb->step_chain = nullptr;
  gcb->code_unit = nullptr;
  gcb->unknown_formats = nullptr;
  gcb->run_state = RUN_RUNNING;
  gcb->symbol_number = gcb->temp_number = gcb->temp_symbol_number = 0;
  gcb->status_flags = 0;
  std::memset(&gcb->counters, 0, sizeof gcb->counters);
  gcb->rows_fetched = 0;
  gcb->datetime_taken = 0;
  std::memset(gcb->datetime_constants, 0, sizeof gcb->datetime_constants);
  gcb->error_count = 0;
  if (wmrpc(&gcb->stmt_pool, 0, 1024, 2, gcb->host_task) < 0) gcb->stmt_pool = nullptr;
  if (gcb->aux_stmt_pool == nullptr || gcb->stmt_pool == nullptr) xexit(1016, 0x80000803u);
  int32_t v = 0;
  xhcinfo(1, &v);
  gcb->check_interval = yield_interval(v);
  gcb->check_countdown = 0;
  if (own_block(gcb) && xostmt(1) >= 0) gcb->stmt_bracket = 1;
}

void sqlstt(SQLGCB* gcb) {
  // A statement that never reached its end (out of memory, a syntax error) keeps nothing.
  end_stmt_bracket(gcb, gcb->status_flags == 0);
  if (sqxterm != nullptr) sqxterm(gcb);
  gcb->code_unit = nullptr;
  gcb->ts.top = -1;
  gcb->ts.walk_flags = 0;
  drop_pool(gcb->aux_stmt_pool);
  drop_pool(gcb->stmt_pool);
  drop_pool(gcb->hash_pool);
  gcb->parse_tree = nullptr;
  gcb->current_stmt = nullptr;
  // Everything below lived in the statement pools.
  gcb->saved_tree = nullptr;
  gcb->open_files = nullptr;
  gcb->step_chain = nullptr;
  if (own_block(gcb)) {
    for (uint32_t code : kUnloaded) {
      void* handle = nullptr;
      if (wis2idb(&handle, code) == 0) widelet(handle, 0);
    }
  }
}
