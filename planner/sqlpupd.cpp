// Updatability of a view the engine opens (`sqlpupd`): rows can be updated, added and
// deleted through the view only when its plan is a scan of one writable table, or a
// filter over such a scan that no other reference of the statement shares. The answer
// goes into the engine's control block; planning goes on either way, because a view that
// cannot be updated can still be read.
#include <cstring>

#include "planner/dfr.h"
#include "planner/sqlbld.h"
#include "records/ds_ref.h"
#include "records/esdcb.h"
#include "records/sql_node.h"
#include "records/sqlgcb.h"

namespace {

constexpr uint32_t kOpenCreate = 0x2;
constexpr uint32_t kOpenUpdate = 0x8;

// The table under a scan step, or null.
ds_ref* scanned_table(const sql_node* src) {
  if (src == nullptr || src->kind != NK_SRC || (src->flags & kSortByTable) != 0) return nullptr;
  const sql_node* table = node_child(src, 1);
  return table != nullptr && table->kind == NK_TABL ? as_tabl(table)->ref : nullptr;
}

// Another reference of the statement names the same table (same library and the same
// first 8 characters of the member name).
bool shared(const SQLGCB* gcb, const ds_ref* ref) {
  for (const ds_ref* r = gcb->ds_list_head; r != nullptr; r = r->next)
    if (r != ref && std::memcmp(r->libref, ref->libref, 8) == 0 &&
        std::memcmp(r->name.name, ref->name.name, 8) == 0)
      return true;
  return false;
}

}  // namespace

// The table cannot be written through this statement: it was opened without write or
// update access (the host's open flags put input at 0x1, creation at 0x2, update at 0x8).
int32_t read_only(const ds_ref* ref) {
  if (ref == nullptr || ref->handle == nullptr) return 1;
  return (ref->open_flags & (kOpenCreate | kOpenUpdate)) == 0 ? 1 : 0;
}

int32_t sqlpupd(SQLGCB* gcb, sql_node* stmt) {
  if (gcb == nullptr || std::memcmp(gcb->tag, "ESDCB ", 6) != 0) return 0;
  auto* es = reinterpret_cast<ESDCB*>(gcb);
  const sql_node* top = stmt != nullptr ? node_child(stmt, 0) : nullptr;
  bool updatable = false;
  if (top != nullptr && top->kind == NK_SRC) {
    const ds_ref* ref = scanned_table(top);
    updatable = ref != nullptr && !read_only(ref);
  } else if (top != nullptr && top->kind == NK_FIL && (top->flags & kSortByTable) == 0) {
    const ds_ref* ref = scanned_table(node_child(top, 1));
    updatable = ref != nullptr && !read_only(ref) && !shared(gcb, ref);
  }
  es->view_updatable = updatable ? 1 : 0;
  if (!updatable) es->engine_code = kEsNotUpdatable;
  return 0;
}
