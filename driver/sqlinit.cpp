// Procedure initialisation and termination: the procedure pools, the traversal stack,
// the option defaults, and what the procedure holds until its end.
#include <cstring>

#include "driver/sqxdrv.h"
#include "driver/sqxhost.h"
#include "host/abi/m326_objects.h"

// Filled in by execution and page memory when they are built; until then the procedure
// has no installers and no procedure page memory.
__attribute__((weak)) void sqxgfpi(SQLGCB* gcb);
__attribute__((weak)) void sqzmini(SQLGCB* gcb);
__attribute__((weak)) void sqzmend(SQLGCB* gcb);
__attribute__((weak)) void sqzbtrm(void* buffer);

namespace {

constexpr int32_t kStackStart = 30;

void fill_task(SQLGCB* gcb) {
  if (gcb->host_task == nullptr) gcb->host_task = qen::binding::g_global->current_task;
}

bool make_pool(SQLGCB* gcb, qen::host_pool** pool) {
  int32_t rc = wmrpc(pool, 0, 1024, 258, gcb->host_task);
  if ((static_cast<uint32_t>(rc) & kCodeMask) != 0 && sqlxver(rc)) {
    *pool = nullptr;
    gcb->status_flags |= SQ_ERROR;
    return false;
  }
  return *pool != nullptr || (gcb->status_flags |= SQ_ERROR, false);
}

}  // namespace

void sqlinit(SQLGCB* gcb) {
  // Row moves fill the gap bytes of produced rows from this word: zeros.
  gcb->move_filler = 0;
  fill_task(gcb);
  if (!make_pool(gcb, &gcb->proc_pool)) return;
  qen::host_pool* p = gcb->proc_pool;
  size_t bytes = kStackStart * sizeof(void*);
  gcb->ts.node = static_cast<sql_node**>(p->methods->allocate(p, bytes, 0x2004));
  gcb->ts.block = static_cast<sql_node**>(p->methods->allocate(p, bytes, 0x2004));
  gcb->ts.next = static_cast<int32_t*>(p->methods->allocate(p, kStackStart * sizeof(int32_t), 0x2004));
  if (gcb->ts.node == nullptr || gcb->ts.block == nullptr || gcb->ts.next == nullptr) {
    gcb->status_flags |= SQ_ERROR;
    return;
  }
  gcb->ts.capacity = kStackStart;
  gcb->ts.top = -1;
  gcb->opts.input_row_limit = gcb->opts.output_row_limit = gcb->opts.loop_limit = -1;
  gcb->opts.option_bits = 0;
  gcb->opts.long_list_threshold = 200;
  if (!make_pool(gcb, &gcb->page_pool)) return;
  if (sqzmini != nullptr) sqzmini(gcb);
  double threads = 0;
  if (xyrngef("THREADS", &threads) == 0 && threads != 0) gcb->opts.option_bits |= OPT_THREADS;
  if (sqxgfpi != nullptr) sqxgfpi(gcb);
  xobinit(&gcb->object_factory, 0);
  int32_t capability = 0;
  xhcinfo(3, &capability);
  gcb->host_capable = (capability & 0x3) ? 1 : 0;
}

void sqlterm(SQLGCB* gcb) {
  if (gcb->ip_connection != nullptr) sqpterm(gcb);
  if (gcb->output_manager != nullptr) {
    // The manager lives for the procedure; releasing it flushes what it delivered.
    int32_t rc = wobmth(gcb->output_manager, nullptr, 4, 0, nullptr);
    if (rc < 0 && (static_cast<uint32_t>(rc) & kCodeMask) != (0x8000801Fu & kCodeMask)) xprrlog(0, rc);
    gcb->output_manager = nullptr;
    gcb->output_table = nullptr;
  }
  fill_task(gcb);
  for (void*& z : gcb->kept.zbufs) {
    if (z != nullptr && sqzbtrm != nullptr) sqzbtrm(z);
    z = nullptr;
  }
  if (sqzmend != nullptr) sqzmend(gcb);
  if (gcb->proc_pool != nullptr) xmpoold(gcb->proc_pool);
  if (gcb->page_pool != nullptr) xmpoold(gcb->page_pool);
  gcb->proc_pool = gcb->page_pool = nullptr;
  // The traversal stack lived in the procedure pool.
  std::memset(&gcb->ts, 0, sizeof gcb->ts);
  gcb->ts.top = -1;
}
