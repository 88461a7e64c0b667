// Embedded submission: a host component runs SQL text of its own through the statement
// loop. `sqesubi` makes the submission block (a control block with a scanner of its own
// and a line reader), `sqesub` runs the loop over one source file and answers the loop's
// result, `sqesubx` abandons a submission interrupted from outside, `sqesubt` destroys
// the block. Lines of any length reach the scanner whole (in pieces it joins again), so
// no statement is ever run cut short.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "driver/sqxdrv.h"
#include "driver/sqxexec.h"
#include "driver/sqxhost.h"
#include "host/abi/m326_objects.h"
#include "records/global.h"
#include "records/qxst.h"

namespace {

constexpr int32_t kSqlCatalog = 375;
constexpr int32_t kFirstPrompt = 254;
constexpr int32_t kLinePiece = 256;
constexpr int32_t kToStart = -5;

qen::host_pool* pool_of(qen::host_task* task) {
  if (task != nullptr && task->pool != nullptr) return task->pool;
  return qen::binding::g_global != nullptr ? qen::binding::g_global->global_pool : nullptr;
}

void set_sqlrc(SQLGCB* gcb, int32_t rc) {
  char text[16];
  const int32_t n = std::snprintf(text, sizeof text, "%d", rc);
  xjsympc(gcb->source_track, "SQLRC", 5, text, n, 70, 0);
}

// The line reader the scanner calls: the next piece (at most 256 bytes) of the current
// line; 1 when the line goes on in the next piece. At the end length -1.
int32_t getline(SQESUB* block, char* buffer, int32_t* length) {
  if (block == nullptr || block->input_file == nullptr || !block->at_eof) {
    *length = -1;
    return 0;
  }
  const int32_t more = xneread(block->input_file, buffer, kLinePiece, length);
  if (more < 0 || *length < 0) {
    if (more < 0) xprrlog(0, more);
    *length = -1;
    block->at_eof = 0;
    return 0;
  }
  return more == 1 ? 1 : 0;
}

}  // namespace

SQESUB* sqesubi(qen::host_task* task) {
  if (task == nullptr && qen::binding::g_global != nullptr) task = qen::binding::g_global->current_task;
  qen::host_pool* pool = pool_of(task);
  if (pool == nullptr) return nullptr;
  auto* block = static_cast<SQESUB*>(pool->methods->allocate(pool, sizeof(SQESUB), 0x2000));
  if (block == nullptr) return nullptr;
  std::memset(static_cast<void*>(block), 0, sizeof(SQESUB));
  SQLGCB* gcb = &block->common;
  std::memcpy(gcb->tag, "SQESUB", 6);
  gcb->move_filler = 0;  // the gap bytes of produced rows are zeros
  gcb->host_task = task;
  block->line_reader = &getline;
  gcb->source_track = xtrakcp(task);
  if (gcb->source_track == nullptr) {
    xpslog("ERROR: unable to create new source track.");
    pool->methods->release(pool, block, sizeof(SQESUB), 0);
    return nullptr;
  }
  for (int32_t i = 0; i < 4; ++i) {
    char text[512];
    int32_t length = sizeof text - 1;
    if (wkread(kSqlCatalog, kFirstPrompt + i, text, &length) < 0 || length < 0) continue;
    length = std::min(length, static_cast<int32_t>(sizeof text) - 1);
    auto* copy = static_cast<char*>(pool->methods->allocate(pool, static_cast<size_t>(length) + 1, 0x2000));
    if (copy == nullptr) continue;
    std::memcpy(copy, text, static_cast<size_t>(length));
    copy[length] = '\0';
    gcb->prompt_texts[i] = copy;
  }
  sqlinit(gcb);
  return block;
}

int32_t sqesub(SQESUB* block, void* input_file) {
  if (block == nullptr) return static_cast<int32_t>(0x80000000u);
  SQLGCB* gcb = &block->common;
  block->input_file = input_file;
  if (input_file != nullptr) {
    if (const int32_t rc = xneseek(input_file, kToStart); rc < 0) {
      xprrlog(0, rc);
      set_sqlrc(gcb, 8);
      return rc;
    }
  }
  block->at_eof = input_file != nullptr ? 1 : 0;
  xttksp(gcb->source_track, 14, 1);
  xttksp(gcb->source_track, 19, 1);
  xttscri(gcb->source_track, reinterpret_cast<scan_getline>(block->line_reader), block);
  block->pushed_text = 1;
  gcb->highest_stmt_rc = 0;
  const int32_t result = sqlloop(gcb, 0);
  // The caller sees the worst statement of the submission, not only the last one's.
  if (gcb->highest_stmt_rc > 0) set_sqlrc(gcb, gcb->highest_stmt_rc);
  if (gcb->output_manager != nullptr) {
    wobmth(gcb->output_manager, nullptr, 4, 0, nullptr);
    gcb->output_manager = nullptr;
    gcb->output_table = nullptr;
  }
  const int32_t ended = xttpshe(gcb->source_track);
  block->pushed_text = 0;
  return result != 0 ? result : ended;
}

int32_t sqesubx(SQESUB* block) {
  if (block == nullptr) return static_cast<int32_t>(0x80000000u);
  SQLGCB* gcb = &block->common;
  if (gcb->value_stack != nullptr)
    for (QxSt* step = gcb->step_chain; step != nullptr; step = step->older)
      if (step->plan_node != nullptr && step->installer != nullptr && step->m.term != nullptr)
        step->m.term(step->plan_node, 0);
  sqlclos(gcb, 0);
  sqxterm(gcb);
  sqlstt(gcb);
  const int32_t rc = xjsympc(gcb->source_track, "SQLRC", 5, "1000", 4, 70, 0);
  if (gcb->output_manager != nullptr) return wobmth(gcb->output_manager, nullptr, 456, 0, nullptr);
  return rc;
}

void sqesubt(SQESUB* block) {
  if (block == nullptr) return;
  SQLGCB* gcb = &block->common;
  gcb->output_manager = nullptr;
  sqlterm(gcb);
  if (block->pushed_text) {
    xttpshe(gcb->source_track);
    block->pushed_text = 0;
  }
  xtrakdp(gcb->source_track);
  gcb->source_track = nullptr;
  qen::host_pool* pool = pool_of(gcb->host_task);
  if (pool == nullptr) return;
  for (const char*& text : gcb->prompt_texts) {
    if (text != nullptr) pool->methods->release(pool, const_cast<char*>(text), std::strlen(text) + 1, 0);
    text = nullptr;
  }
  pool->methods->release(pool, block, sizeof(SQESUB), 0);
}
