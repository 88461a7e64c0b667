// Module 39, utility files: nameless scratch files for page spill, sort runs and saved
// rows, and the open/read/write/position entries that catalog members share with them.
//
// A utility file exists only while it is open: it has no name in any folder from the
// moment it is made, so it is gone on close and at exit, however the process ends.
// Requests of another member type are handed to the member service that the catalog
// area registers (host/utilfile/utilfile.h). Slots 100..139 of module 39 are this area's.
#pragma once
#include <cstddef>
#include <cstdint>

#include "host/abi/binding.h"

namespace qen {

// The open request handed to `xcopen` (zeroed before use). Offsets are fixed; the record
// is packed to 4 so that the pointer at 128 keeps the record at 196 bytes.
#pragma pack(push, 4)
struct xc_request {
  char libref[8];              // 0: 8 blanks for a utility file
  uint8_t reserved0[12];       // 8
  int16_t name_length;         // 20: 0 for a utility file
  char name[32];               // 22: one blank for a utility file
  char member_type[8];         // 54: "UTILITY ", "VIEW    ", ...
  uint8_t reserved1[2];        // 62
  uint32_t flags;              // 64: 0x84400008 utility file; 0x2000001 read, 0x2000002 write
  int32_t mode;                // 68: the word 1 for a utility file
  uint8_t reserved2[12];       // 72
  uint32_t option_block[9];    // 84: copy of a name's nine-word option block
  int32_t word120;             // 120: 4 for a view member opened for output
  uint32_t extra_flags;        // 124: the caller's extra open flags
  ::qen::host_task* task;      // 128: the host task of the caller, or null
  uint8_t attributes[36];      // 136: copy of the reference's open-attribute record
  uint8_t reserved3[24];       // 172
};
#pragma pack(pop)
static_assert(sizeof(xc_request) == 196);
static_assert(offsetof(xc_request, member_type) == 54 && offsetof(xc_request, flags) == 64 &&
              offsetof(xc_request, mode) == 68 && offsetof(xc_request, option_block) == 84 &&
              offsetof(xc_request, task) == 128);

inline constexpr uint32_t kUtilityOpenFlags = 0x84400008u;

// Return codes (compare after masking with 0x803FFFFF).
inline constexpr int32_t kXcEnd = 0x801;                                       // no more data
inline constexpr int32_t kXcIoFailure = static_cast<int32_t>(0x8001F840u);     // the system refused a transfer
inline constexpr int32_t kXcBadHandle = static_cast<int32_t>(0x8001F841u);     // not an open file
inline constexpr int32_t kXcBadRequest = static_cast<int32_t>(0x8001F842u);    // bad request or argument
inline constexpr int32_t kXcShortRecord = static_cast<int32_t>(0x8001F843u);   // the file ends inside a record
inline constexpr int32_t kXcNoMemberService = static_cast<int32_t>(0x8001F844u);  // member type nobody serves

// `xcclose` flags.
inline constexpr int32_t kXcDelete = 1;       // delete (a member: discard what was written)
inline constexpr int32_t kXcKeep = 0;
inline constexpr int32_t kXcProcedure = 512;  // procedure-lifetime utility file (dumpfile)

// `xcpoint` positions.
inline constexpr int32_t kXcStart = 0;
inline constexpr int32_t kXcEndOfFile = -1;

}  // namespace qen

// xcopen: (request, out handle) -> 0 or a code. xcclose: (handle, flags).
// xcread / xcwrite: (handle, buffer, length) -> 0, kXcEnd when no byte is left, or a
// negative code. xcpoint: (handle, kXcStart | kXcEndOfFile). xcpntd: (handle, byte offset).
// xcinfo: (handle, item, out value): items are the member service's; a utility file
// answers item 1 (its size in bytes, an int64) and nonzero for the others.
#define QEN_M039_UTILFILE_SERVICES(X)                                                         \
  X(39, 100, int32_t, xcopen, (::qen::xc_request * request, void** handle), (request, handle)) \
  X(39, 101, int32_t, xcclose, (void* handle, int32_t flags), (handle, flags))                  \
  X(39, 102, int32_t, xcread, (void* handle, void* buffer, int32_t length),                     \
    (handle, buffer, length))                                                                   \
  X(39, 103, int32_t, xcwrite, (void* handle, const void* buffer, int32_t length),              \
    (handle, buffer, length))                                                                   \
  X(39, 104, int32_t, xcpoint, (void* handle, int32_t where), (handle, where))                  \
  X(39, 105, int32_t, xcpntd, (void* handle, double offset), (handle, offset))                  \
  X(39, 106, int32_t, xcinfo, (void* handle, int32_t item, void* value), (handle, item, value))

QEN_DECLARE_STUBS(QEN_M039_UTILFILE_SERVICES)
#define QEN_HAVE_M039_UTILFILE 1
