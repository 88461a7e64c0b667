// Entering a view name into the view-name tree of one table pass (`place_in_vwtree`):
// a name already there means the view is being expanded inside its own expansion, which
// is reported once and refuses the reference.
#include <cstring>

#include "records/sqlgcb.h"
#include "host/abi/m030_supervisor.h"
#include "host/abi/m477_sqx.h"
#include "records/global.h"
#include "runtime/wzstcmp.h"
#include "semantic/rslv_later.h"
#include "semantic/sqlrslv.h"
#include "semantic/vwtree.h"

namespace {

view_tree* new_entry(SQLGCB* gcb, qen::host_pool* pool) {
  if (pool == nullptr) return static_cast<view_tree*>(rslv_alloc(gcb, sizeof(view_tree)));
  void* p = pool->methods->allocate(pool, sizeof(view_tree), 0x2000);
  if (p == nullptr) sqlmxit(gcb);
  std::memset(p, 0, sizeof(view_tree));
  return static_cast<view_tree*>(p);
}

void release_entry(SQLGCB* gcb, qen::host_pool* pool, view_tree* entry) {
  if (pool == nullptr) rslv_release(gcb, entry);
  else pool->methods->release(pool, entry, sizeof(view_tree), 0);
}

}  // namespace

int32_t nmlz_cmp(const void* a, const void* b, int32_t, int32_t) {
  const auto* x = static_cast<const view_tree*>(a);
  const auto* y = static_cast<const view_tree*>(b);
  return wzstcmn(x->name, x->name_length, y->name, y->name_length, 0);
}

// Nonzero when the name was already in the tree (reported); 0 when it was entered.
int32_t place_in_vwtree(SQLGCB* gcb, qen::host_pool* pool, view_tree** tree, const char* libref,
                        const char* name, int32_t length) {
  if (length < 0) length = 0;
  if (length > 32) length = 32;
  view_tree* entry = new_entry(gcb, pool);
  std::memcpy(entry->libref, libref, 8);
  std::memset(entry->name, ' ', sizeof entry->name);
  std::memcpy(entry->name, name, static_cast<size_t>(length));
  entry->name_length = static_cast<int16_t>(length);
  void** root = reinterpret_cast<void**>(tree);
  if (ztrefdf(root, entry, 0, 0, &nmlz_cmp) != nullptr) {
    gcb->status_flags |= SQ_RESOLVE;
    xpselec(0, -1);
    xpm(404);
    sqlplm(gcb, entry->libref, entry->name_length, entry->name, nullptr, 0);
    xpmout(405);
    xpselec(0, 0);
    release_entry(gcb, pool, entry);
    return 1;
  }
  ztrebdf(root, entry, 0, 0, &nmlz_cmp);
  return 0;
}
