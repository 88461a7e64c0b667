// Identity of the table kept open for the next INSERT or UPDATE: what is recorded when a
// target becomes the kept one, and whether a new reference names that table and opens it
// the same way. The copies live in the procedure pool, like the kept target itself.
#include "semantic/kept_target.h"

#include <cstring>

#include "records/sqlgcb.h"
#include "host/abi/m477_sqx.h"
#include "runtime/wzstcmp.h"
#include "records/ds_ref.h"

namespace {

char* pool_copy(SQLGCB* gcb, const char* text, int32_t length) {
  auto* copy = static_cast<char*>(sqsmem(gcb, length + 1, 0));
  std::memcpy(copy, text, static_cast<size_t>(length));
  copy[length] = '\0';
  return copy;
}

// Entries of the open-attribute record: {kind (32 bits), value (8 bytes)}.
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
    k.physical_name = pool_copy(gcb, ref->physical_name, ref->physical_length);
    k.physical_length = ref->physical_length;
  }
  k.open_flags = static_cast<int32_t>(open_flags);
  if (ref->options_length > 0) {
    k.options_text = pool_copy(gcb, ref->options_text, ref->options_length);
    k.options_length = static_cast<int16_t>(ref->options_length);
  }
  if (ref->open_attributes != nullptr) {
    k.has_open_attributes = 1;
    std::memcpy(k.open_attributes, ref->open_attributes, sizeof k.open_attributes);
  }
}

int32_t same_target_info(const SQLGCB* gcb, const ds_ref* ref, uint32_t open_flags) {
  const kept_target& k = gcb->kept;
  if (ref->physical_length > 0 || k.physical_length > 0) {
    // A member reached once by libref and once by a physical name is not the same target.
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
