// Opening and closing a statement's utility (spill) files, each kept in the statement's
// list of open files so that the statement's end closes whatever is still open.
#include <cstring>

#include "driver/sqxdrv.h"
#include "driver/sqxhost.h"

int32_t sqxcopn(SQLGCB* gcb, void** handle) {
  open_file_entry* e = sqxcfil(gcb, nullptr);
  qen::xc_request request;
  std::memset(&request, 0, sizeof request);
  std::memset(request.libref, ' ', sizeof request.libref);
  request.name[0] = ' ';
  std::memcpy(request.member_type, "UTILITY ", 8);
  request.flags = 0x84400008u;
  request.mode = 1;
  void* h = nullptr;
  int32_t rc = xcopen(&request, &h);
  uint32_t masked = static_cast<uint32_t>(rc) & kCodeMask;
  if (rc == 0 || masked == 0x1F822) {
    e->kind = OFE_UTILITY;
    e->handle = h;
    *handle = h;
    return 1;
  }
  if (masked == static_cast<uint32_t>(kOutOfMemoryCode)) sqlmxit(gcb);
  xprrlog(0, rc);
  return 0;
}

int32_t sqxcclo(SQLGCB* gcb, void** handle, int32_t flags) {
  if (*handle == nullptr) return 1;
  if (open_file_entry* e = sqxcfil(gcb, *handle)) {
    e->kind = OFE_FREE;
    e->handle = nullptr;
  }
  int32_t rc = xcclose(*handle, flags);
  *handle = nullptr;
  if (rc < 0) {
    xprrlog(0, rc);
    return 0;
  }
  return 1;
}
