// Closing what a statement opened: its tables, utility files, keyed stores, pass-through
// handles and host tree entries (`sqlclos`), and the INSERT or UPDATE target kept open
// across statements (`sqlclof`).
#include <cstring>

#include "driver/sqxdrv.h"
#include "driver/sqxhost.h"
#include "operators/sqxkept.h"
#include "records/ds_ref.h"

// The procedure page memory's closing of its utility files, once page memory is built.
__attribute__((weak)) void sqzmcl2(SQLGCB* gcb, int32_t flags);
// The end of a procedure-lifetime record buffer, once paged buffers are built.
__attribute__((weak)) void sqzbtrm(void* buffer);

namespace {

constexpr int32_t kViewEngine = 0x20000;  // the view engine keeps its files itself

// The kept target's handle stays open while a keep-open switch is on.
void close_table_refs(SQLGCB* gcb) {
  const bool keep = gcb->opts.keep_insert_open || gcb->opts.keep_update_open;
  for (ds_ref* r = gcb->ds_list_head; r != nullptr; r = r->next) {
    if (r->handle == nullptr) continue;
    if (keep && r->handle == gcb->kept.handle) continue;
    sqlxcnt(gcb, static_cast<::qen::ds::handle*>(r->handle));
    sqlxver(xoclose(static_cast<::qen::ds::handle*>(r->handle), 0));
    r->handle = nullptr;
  }
}

// TODO(DBMS text): whether the DBMS descriptor of the text state belongs to this block's
// task, once the text generator's descriptor exists.
bool dbms_owned_by_task(SQLGCB*) { return true; }

void end_kept_zbufs(SQLGCB* gcb) {
  for (void*& z : gcb->kept.zbufs) {
    if (z != nullptr && sqzbtrm != nullptr) sqzbtrm(z);
    z = nullptr;
  }
}

}  // namespace

void sqlxcnt(SQLGCB* gcb, ::qen::ds::handle* h) {
  int64_t fetched = 0;
  if (h != nullptr && xoinfo(h, 99, &fetched) == 0 && fetched > 0) gcb->rows_fetched += fetched;
}

void sqlclos(SQLGCB* gcb, int32_t flags) {
  bool skip = (flags & kViewEngine) != 0;
  if (!skip) close_table_refs(gcb);
  for (open_file_entry* e = gcb->open_files; e != nullptr; e = e->next) {
    bool close = !skip;
    switch (e->kind) {
      case OFE_UTILITY:
        if (close) xcclose(e->handle, 1);
        break;
      case OFE_KEYED:
        if (close) xciclos(e->handle);
        break;
      case OFE_PASSTHRU:
        // A connection that another task's descriptor owns stays with that task.
        if (close || gcb->text_state.dbms == nullptr || dbms_owned_by_task(gcb)) sqpclos(gcb, e->handle);
        break;
      case OFE_TREE:
        if (skip) continue;
        xytrdel(e->handle);
        break;
      default:
        continue;
    }
    e->kind = OFE_FREE;
    e->handle = nullptr;
  }
}

void sqlclof(SQLGCB* gcb, int32_t flags) {
  if (flags & kViewEngine) return;
  kept_target& k = gcb->kept;
  end_kept_zbufs(gcb);
  if (k.handle != nullptr) sqlxver(xoclose(k.handle, flags));
  // Cleared also when nothing was open: a recorded table without a handle (caching not
  // in effect, or its open failed) must not be taken for the next statement's target.
  sqxkept_release(gcb);
  if (sqzmcl2 != nullptr) {
    sqzmcl2(gcb, 512);
    return;
  }
  for (open_file_entry* e = gcb->proc_files; e != nullptr; e = e->next)
    if (e->kind == OFE_UTILITY) {
      sqlxver(xcclose(e->handle, 512));
      e->kind = OFE_FREE;
      e->handle = nullptr;
    }
}
