// The statement's list of open files: finding the entry of a handle, or a free entry for
// a new file.
#include "driver/sqxdrv.h"

open_file_entry* sqxcfil(SQLGCB* gcb, void* handle) {
  open_file_entry* last = nullptr;
  for (open_file_entry* e = gcb->open_files; e != nullptr; e = e->next) {
    if (handle != nullptr ? e->handle == handle : e->kind == OFE_FREE) return e;
    last = e;
  }
  if (handle != nullptr) return nullptr;
  auto* e = static_cast<open_file_entry*>(sqlmem(gcb, sizeof(open_file_entry), 0));
  e->kind = OFE_FREE;
  if (last != nullptr) last->next = e;
  else gcb->open_files = e;
  return e;
}
