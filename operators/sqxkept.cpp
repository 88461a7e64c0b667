// Reuse of the INSERT target kept open across statements. The table of each INSERT is
// opened by resolution; when it is the kept table opened the same way and the row source
// has the same kind, this statement's handle is given up for the kept one.
#include "operators/sqxkept.h"

#include <cstring>

#include "driver/sqlgcb.h"
#include "driver/sqxdrv.h"
#include "host/abi/m203_dataset.h"
#include "runtime/wzstcmp.h"
#include "semantic/ds_ref.h"

namespace {

char* pool_copy(SQLGCB* gcb, const char* text, size_t length) {
  if (gcb->proc_pool == nullptr) return nullptr;
  auto* copy = static_cast<char*>(gcb->proc_pool->methods->allocate(gcb->proc_pool, length + 1, 0));
  if (copy == nullptr) return nullptr;
  std::memcpy(copy, text, length);
  copy[length] = '\0';
  return copy;
}

void pool_free(SQLGCB* gcb, char*& block, size_t length) {
  if (block != nullptr && gcb->proc_pool != nullptr)
    gcb->proc_pool->methods->release(gcb->proc_pool, block, length + 1, 0);
  block = nullptr;
}

// Forgets the kept table's identity, closing its handle when close is set; the operator
// buffers stay with the kept target.
int32_t drop_kept(SQLGCB* gcb, bool close) {
  kept_target& k = gcb->kept;
  int32_t rc = 0;
  if (close && k.handle != nullptr) rc = sqlxver(xoclose(static_cast<::qen::ds::handle*>(k.handle), 0));
  pool_free(gcb, k.options_text, static_cast<size_t>(k.options_length));
  pool_free(gcb, k.physical_name, static_cast<size_t>(k.physical_length));
  k.handle = nullptr;
  k.open_flags = 0;
  std::memset(k.libref, ' ', sizeof k.libref);
  std::memset(k.name, ' ', sizeof k.name);
  k.name_length = 0;
  k.options_length = 0;
  k.physical_length = 0;
  k.has_open_attributes = 0;
  std::memset(k.open_attributes, 0, sizeof k.open_attributes);
  return rc == 0 ? 0 : -1;
}

bool same_attributes(const uint8_t* a, const uint8_t* b) {
  for (int i = 0; i < 3; ++i) {
    int32_t ka = 0, kb = 0;
    std::memcpy(&ka, a + i * 12, 4);
    std::memcpy(&kb, b + i * 12, 4);
    if ((ka == 3 && kb == 3) || (ka == 0 && kb == 0)) continue;
    if (std::memcmp(a + i * 12 + 4, b + i * 12 + 4, 4) != 0) return false;
  }
  return true;
}

}  // namespace

void record_target_info(SQLGCB* gcb, const ds_ref* ref, uint32_t open_flags) {
  kept_target& k = gcb->kept;
  if (ref->physical_length <= 0) {
    std::memcpy(k.libref, ref->libref, 8);
    std::memcpy(k.name, ref->name.name, 32);
    k.name_length = ref->name.name_length;
  } else {
    k.physical_name = pool_copy(gcb, ref->physical_name, static_cast<size_t>(ref->physical_length));
    k.physical_length = k.physical_name != nullptr ? ref->physical_length : 0;
  }
  k.open_flags = static_cast<int32_t>(open_flags);
  if (ref->options_length > 0) {
    k.options_text = pool_copy(gcb, ref->options_text, ref->options_length);
    k.options_length = k.options_text != nullptr ? static_cast<int16_t>(ref->options_length) : 0;
  }
  if (ref->open_attributes != nullptr) {
    k.has_open_attributes = 1;
    std::memcpy(k.open_attributes, ref->open_attributes, sizeof k.open_attributes);
  }
}

int32_t same_target_info(const SQLGCB* gcb, const ds_ref* ref, uint32_t open_flags) {
  const kept_target& k = gcb->kept;
  if (ref->physical_length > 0 || k.physical_length > 0) {
    if (ref->physical_length <= 0 || k.physical_length <= 0) return 0;
    if (wzstcom(ref->physical_name, ref->physical_length, k.physical_name, k.physical_length) != 0) return 0;
  } else {
    if (std::memcmp(ref->libref, k.libref, 8) != 0) return 0;
    if (wzstcom(ref->name.name, ref->name.name_length, k.name, k.name_length) != 0) return 0;
  }
  if (static_cast<int32_t>(open_flags) != k.open_flags) return 0;
  if (ref->options_length > 0 || k.options_length > 0) {
    if (ref->options_length != static_cast<uint16_t>(k.options_length)) return 0;
    if (std::memcmp(ref->options_text, k.options_text, ref->options_length) != 0) return 0;
  }
  const bool has = ref->open_attributes != nullptr;
  if (has != (k.has_open_attributes != 0)) return 0;
  if (has && !same_attributes(static_cast<const uint8_t*>(ref->open_attributes), k.open_attributes)) return 0;
  return 1;
}

int32_t sqxkept(SQLGCB* gcb, ds_ref* ref, int16_t source_kind) {
  kept_target& k = gcb->kept;
  k.fresh_open = 0;
  k.reused = 0;
  if (k.handle != nullptr && k.handle == ref->handle) {
    k.reused = 1;
    return 0;
  }
  if (k.handle != nullptr && k.insert_type == source_kind && same_target_info(gcb, ref, ref->open_flags) == 1) {
    // Same table opened the same way: keep writing through the kept handle.
    int32_t rc = sqlxver(xoclose(static_cast<::qen::ds::handle*>(ref->handle), 0));
    ref->handle = k.handle;
    k.reused = 1;
    return rc == 0 ? 0 : -1;
  }
  int32_t rc = k.handle != nullptr ? drop_kept(gcb, true) : 0;
  record_target_info(gcb, ref, ref->open_flags);
  k.handle = ref->handle;
  k.insert_type = source_kind;
  k.fresh_open = 1;
  k.must_record = 0;
  return rc;
}

void sqxkept_forget(SQLGCB* gcb, const void* handle) {
  if (handle != nullptr && gcb->kept.handle == handle) drop_kept(gcb, false);
}
