// Giving back the kept target's record: the copies of its name and options, the INSERT
// column order, the UPDATE names and the buffers the operators bound to the handle all
// live in the procedure pool; the record itself is cleared so that no later statement
// can take a handle that is no longer open.
#include "operators/sqxkept.h"

#include <cstring>

#include "records/sqlgcb.h"
#include "records/global.h"

namespace {

void give_back(SQLGCB* gcb, void* block, size_t size) {
  if (block != nullptr && gcb->proc_pool != nullptr) gcb->proc_pool->methods->release(gcb->proc_pool, block, size, 0);
}

}  // namespace

void sqxkept_release(SQLGCB* gcb) {
  kept_target& k = gcb->kept;
  give_back(gcb, k.options_text, static_cast<size_t>(k.options_length) + 1);
  give_back(gcb, k.physical_name, static_cast<size_t>(k.physical_length) + 1);
  give_back(gcb, k.column_numbers, static_cast<size_t>(k.column_count) * 4);
  give_back(gcb, k.names, static_cast<size_t>(k.name_capacity) * 34);
  give_back(gcb, k.record_buffer, static_cast<size_t>(k.record_size));
  give_back(gcb, k.name_buffer, static_cast<size_t>(k.name_buffer_size));
  give_back(gcb, k.column_map, static_cast<size_t>(k.map_columns) * (k.has_insert_order ? 4 : 34));
  // The procedure-lifetime record buffers are ended by their owner before this.
  void* zbufs[4];
  std::memcpy(zbufs, k.zbufs, sizeof zbufs);
  std::memset(&k, 0, sizeof k);
  std::memcpy(k.zbufs, zbufs, sizeof zbufs);
}

void sqxkept_forget(SQLGCB* gcb, const void* handle) {
  if (handle != nullptr && gcb->kept.handle == handle) sqxkept_release(gcb);
}
