// The keyed dictionary: a statement-lifetime map from fixed-length keys to fixed-length
// values over the host's in-memory keyed store, for hash-join keys, subquery answers
// and the distinct values of a statistic.
#include "driver/sqxdrv.h"
#include "driver/sqxhost.h"
#include "driver/sqxinterp.h"
#include "records/global.h"

namespace {

// Clears bits 22 to 30 of a return code, so that codes differing only there compare equal.
constexpr uint32_t kMasked = 0x803FFFFFu;
const char kBlankKey[1] = {' '};

// With a key length of 0 the caller's key is ignored, and may be null: each operation uses the
// same one-blank key, matching the length of 1 the store was opened with.
const void* key_of(const keyed_dict* d, const void* key) { return d->key_length == 0 ? kBlankKey : key; }

void release(SQLGCB* gcb, void* block, int32_t size) {
  if (block != nullptr && gcb->stmt_pool != nullptr)
    gcb->stmt_pool->methods->release(gcb->stmt_pool, block, static_cast<size_t>(size), 0);
}

}  // namespace

keyed_dict* sqxdcre(SQLGCB* gcb, int32_t key_length, int32_t value_length) {
  auto* d = static_cast<keyed_dict*>(sqlmem(gcb, sizeof(keyed_dict), 2));
  d->gcb = gcb;
  d->key_length = key_length;
  d->value_length = value_length;
  d->value_buffer = value_length > 0 ? sqlmem(gcb, value_length, 2) : nullptr;
  qen::keyed_open_request request{"", 2, key_length == 0 ? 1 : key_length, 2, value_length, gcb->host_task,
                                  &d->store};
  const int32_t rc = xciopen(&request);
  // A nonzero code fails the creation only when sqlxvmm also returns nonzero. The dictionary is
  // not yet in the open-file list here, so both blocks are released by hand.
  if (rc != 0 && sqlxvmm(gcb, rc) != 0) {
    release(gcb, d->value_buffer, value_length);
    release(gcb, d, sizeof(keyed_dict));
    return nullptr;
  }
  open_file_entry* e = sqxcfil(gcb, nullptr);
  e->kind = OFE_KEYED;
  e->handle = d->store;
  return d;
}

// Null after a failed truncation does not mean the dictionary is gone: it is still allocated and
// listed, so the caller must keep its own pointer for sqxdtrm.
keyed_dict* sqxdclr(keyed_dict* d) {
  if (d == nullptr) return nullptr;
  return sqlxver(xcitrnc(d->store)) != 0 ? nullptr : d;
}

int32_t sqxdtrm(keyed_dict* d) {
  if (d == nullptr) return 1;
  SQLGCB* gcb = d->gcb;
  // The list entry is freed before the close, so the list no longer holds a handle that is about
  // to become invalid.
  if (open_file_entry* e = sqxcfil(gcb, d->store)) {
    e->kind = OFE_FREE;
    e->handle = nullptr;
  }
  const int32_t rc = xciclos(d->store);
  release(gcb, d->value_buffer, d->value_length);
  release(gcb, d, sizeof(keyed_dict));
  return sqlxver(rc) != 0 ? 0 : 1;
}

// Returns 0 when found, -1 when not, -2 on an error or a null dictionary. The value handed back is
// the dictionary's own buffer, which the next successful find overwrites, so a caller that needs
// it longer must copy it.
int32_t sqxdfnd(keyed_dict* d, const void* key, void** value) {
  if (d == nullptr) return -2;
  int32_t rc = xcipnt(d->store, key_of(d, key), qen::kKeyedEqual);
  if (rc == 0) rc = xcigetn(d->store, nullptr, d->value_buffer);
  if (rc != 0) return sqlxver(rc) != 0 ? -2 : -1;
  if (value != nullptr) *value = d->value_buffer;
  return 0;
}

// A duplicate key counts as success, so 0 does not tell the caller whether the key was new.
int32_t sqxdput(keyed_dict* d, const void* key, const void* value) {
  if (d == nullptr) return -2;
  const int32_t rc = xciinsv(d->store, key_of(d, key), value);
  if (rc == 0 || (static_cast<uint32_t>(rc) & kMasked) == (static_cast<uint32_t>(qen::kKeyedDuplicate) & kMasked))
    return 0;
  xprrlog(0, rc);
  return -2;
}

int32_t sqxddel(keyed_dict* d, const void* key) {
  // The find screens out a null dictionary (-2) and an absent key (-1) before the store is
  // touched. It also reads the value, so a pointer from an earlier sqxdfnd now shows the deleted
  // entry's value.
  const int32_t found = sqxdfnd(d, key, nullptr);
  if (found != 0) return found;
  const int32_t rc = xcidltv(d->store, key_of(d, key));
  if (rc != 0) {
    xprrlog(0, rc);
    return -2;
  }
  return 0;
}
