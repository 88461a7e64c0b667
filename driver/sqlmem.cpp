// Allocation from the statement and procedure pools, and the out-of-memory exit that
// takes a statement back to the loop's recovery point.
#include <csetjmp>
#include <cstring>

#include "driver/sqxdrv.h"
#include "driver/sqxhost.h"
#include "host/abi/m326_objects.h"

namespace {

void* pool_block(SQLGCB* gcb, qen::host_pool* pool, int32_t size, int32_t flags) {
  void* block = nullptr;
  if (pool != nullptr && size >= 0)
    block = pool->methods->allocate(pool, static_cast<size_t>(size), (flags & 0x2) ? 0x2020 : 0x2000);
  if (block == nullptr) {
    if (flags & 0x1) return nullptr;
    sqlmxit(gcb);
  }
  std::memset(block, 0, static_cast<size_t>(size));
  return block;
}

}  // namespace

void* sqlmem(SQLGCB* gcb, int32_t size, int32_t flags) { return pool_block(gcb, gcb->stmt_pool, size, flags); }

void* sqsmem(SQLGCB* gcb, int32_t size, int32_t flags) { return pool_block(gcb, gcb->proc_pool, size, flags); }

void sqlmxit(SQLGCB* gcb) {
  if (gcb != nullptr) {
    gcb->status_flags |= SQ_FATAL;
    if (gcb->output_manager != nullptr && gcb->output_table != nullptr) {
      // A table cut short by the exit is cancelled, never delivered half written. No
      // failure is reported here: the statement is being abandoned anyway.
      object_attribute current = oa_object(0, gcb->output_table);
      gcb->output_table = nullptr;
      wobmth(gcb->output_manager, nullptr, 428, 1, &current);
      wobmth(gcb->output_manager, nullptr, 438, 0, nullptr);
    }
    if (gcb->stmt_jmpbuf_armed) std::longjmp(gcb->stmt_jmpbuf, 1);
  }
  xexit(1016, 0x80000803u);
  __builtin_unreachable();
}
