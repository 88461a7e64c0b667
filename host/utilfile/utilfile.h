// Utility files as the rest of the host sees them: direct calls for the host's own
// scratch work (the sort's runs), and the hook through which the catalog area serves
// `xcopen` requests for members of other types.
#pragma once
#include <cstdint>

#include "host/abi/m039_utilfile.h"

namespace qen::host::utilfile {

// A member service: `xcopen` of a request whose member type is not "UTILITY " calls
// open; the other entries get the member handle that open returned.
struct member_ops {
  int32_t (*open)(xc_request* request, void** member);
  int32_t (*close)(void* member, int32_t flags);
  int32_t (*read)(void* member, void* buffer, int32_t length);
  int32_t (*write)(void* member, const void* buffer, int32_t length);
  int32_t (*point)(void* member, int32_t where);
  int32_t (*point_offset)(void* member, double offset);
  int32_t (*info)(void* member, int32_t item, void* value);
};
// The catalog area registers its service once (null withdraws it).
void set_member_ops(const member_ops* ops);
const member_ops* current_member_ops();

// Host-side scratch files, without the request: open, positional transfers, close.
int32_t open_scratch(void** handle);
int32_t write_at(void* handle, int64_t offset, const void* buffer, int64_t length);
// 0, kXcEnd when offset is at or past the end, kXcShortRecord when the file ends inside.
int32_t read_at(void* handle, int64_t offset, void* buffer, int64_t length);
int32_t close(void* handle);

// Number of utility files open now (leak checks in tests).
int32_t open_count();

// Bytes of utility files held in memory at once before a growing file moves to disk;
// 0 keeps every file on disk, a negative value restores the default.
void set_resident_limit(int64_t bytes);
// Whether a utility file has moved to disk.
bool on_disk(void* handle);

}  // namespace qen::host::utilfile
