// Catalog-entry services of the modules (xhoopen, xhoread, xhowrit, xhoclos) and the
// member service behind xcopen for requests that are not utility files (view members
// and other catalog entries opened by member type).
#include <cstring>
#include <string>

#include "host/abi/m039_members.h"
#include "host/abi/m039_utilfile.h"
#include "host/catalog/catalog.h"
#include "host/kernel/kernel.h"
#include "host/utilfile/utilfile.h"

namespace qen::host::catalog {
namespace {

// Gives catalog entries two sets of calls over the same entry type. The xho services read fixed
// records of this size and pad the last one, while the member routines, handed over through kOps,
// move any length and report a short read. Both end in the same open, read, write and close
// functions, so written data reaches the library only at close.
constexpr int32_t kRecord = 256;

entry* as_entry(ds::catalog_entry* e) { return reinterpret_cast<entry*>(e); }

int32_t xhoopen_impl(const ds::catalog_request* r, ds::catalog_entry** out) {
  if (!r || !out) return ds::kBadArgument;
  *out = nullptr;
  if (r->name_length <= 0 || r->name_length > 32) return ds::kBadName;
  entry* e = nullptr;
  // The libref and type are fixed 8-character fields, so their lengths are given instead of
  // relying on a terminator.
  int32_t code = open(std::string_view(r->libref, 8), std::string_view(r->name, r->name_length),
                      std::string_view(r->entry_type, 8), r->mode == 2 ? kWrite : kRead, &e);
  if (code == ds::kNoMember) return ds::kEntryNotFound;
  if (code < 0) return code;
  *out = reinterpret_cast<ds::catalog_entry*>(e);
  return 0;
}

// One 256-byte record; a short last record is padded with zeros.
int32_t xhoread_impl(ds::catalog_entry* e, void* area) {
  if (!e || !area) return ds::kBadArgument;
  // An entry of 600 bytes gives two full records, then 88 bytes with 168 zeros, then kEntryEnd.
  // The padded record also returns 0, so the caller cannot see its true length.
  int32_t n = read(as_entry(e), area, kRecord);
  if (n < 0) return n;
  if (n == 0) return ds::kEntryEnd;
  if (n < kRecord) std::memset(static_cast<char*>(area) + n, 0, kRecord - n);
  return 0;
}

// Adds exactly length bytes without padding: two writes of 100 bytes come back within one 256-byte
// record.
int32_t xhowrit_impl(ds::catalog_entry* e, const void* area, int32_t length) {
  int32_t n = write(as_entry(e), area, length);
  return n < 0 ? n : 0;
}

int32_t xhoclos_impl(ds::catalog_entry* e, int32_t flags) {
  // Bit 1 of flags discards what was written.
  return close(as_entry(e), (flags & 1) != 0);
}

// Member service of xcopen.
int32_t member_open(xc_request* r, void** member) {
  if (!r || !member) return kXcBadRequest;
  *member = nullptr;
  // Writing needs bit 2 without bit 1; flags 0, 1 and 3 all open for reading.
  int mode = (r->flags & 0x2) && !(r->flags & 0x1) ? kWrite : kRead;
  if (r->name_length <= 0 || r->name_length > 32) return ds::kBadName;
  entry* e = nullptr;
  std::string libref;
  int32_t code = open(std::string_view(r->libref, 8), std::string_view(r->name, r->name_length),
                      std::string_view(r->member_type, 8), mode, &e, &libref);
  if (code < 0) return code;  // kNoMember (0x80003809) when the member is not there
  // Blanks first, then the name: a blank request comes back as "WORK    ".
  std::memset(r->libref, ' ', 8);
  std::memcpy(r->libref, libref.data(), libref.size());
  *member = e;
  return 0;
}

int32_t member_close(void* m, int32_t flags) {
  return close(static_cast<entry*>(m), (flags & kXcDelete) != 0);
}

int32_t member_read(void* m, void* buffer, int32_t length) {
  auto* e = static_cast<entry*>(m);
  int32_t n = read(e, buffer, length);
  if (n < 0) return n;
  // A read of length 0 is not taken for the end. With 88 bytes left, a 256-byte read returns
  // kXcShortRecord and leaves the rest of the buffer untouched.
  if (n == 0 && length > 0) return kXcEnd;
  return n < length ? kXcShortRecord : 0;
}

int32_t member_write(void* m, const void* buffer, int32_t length) {
  int32_t n = write(static_cast<entry*>(m), buffer, length);
  return n < 0 ? n : 0;
}

int32_t member_point(void* m, int32_t where) {
  return point(static_cast<entry*>(m), where == kXcEndOfFile ? -1 : 0);
}

int32_t member_point_offset(void* m, double offset) {
  // Written as a negated test so that NaN is refused too. The cast drops fractions, so 12.7
  // becomes 12.
  if (!(offset >= 0)) return kXcBadRequest;
  return point(static_cast<entry*>(m), static_cast<int64_t>(offset));
}

// Items: 3 creation datetime (double); 6 libref (8 characters); 7 name (32 characters).
int32_t member_info(void* m, int32_t item, void* value) {
  auto* e = static_cast<entry*>(m);
  if (!value) return kXcBadRequest;
  switch (item) {
    case 3: {
      double d = created(e);
      // Copied bytewise, since value need not be aligned for a double.
      std::memcpy(value, &d, 8);
      return 0;
    }
    case 6:
      std::memset(value, ' ', 8);
      std::memcpy(value, libref_of(e).data(), libref_of(e).size());
      return 0;
    case 7:
      // The area must hold 32 characters; no terminator is added.
      std::memset(value, ' ', 32);
      std::memcpy(value, name_of(e).data(), name_of(e).size());
      return 0;
    default:
      return ds::kNotAvailable;
  }
}

// Filled by position, so the order must match the fields of member_ops.
const utilfile::member_ops kOps = {member_open,  member_close,        member_read, member_write,
                                   member_point, member_point_offset, member_info};

registrar reg([] {
  QEN_PROVIDE(xhoopen, &xhoopen_impl);
  QEN_PROVIDE(xhoread, &xhoread_impl);
  QEN_PROVIDE(xhowrit, &xhowrit_impl);
  QEN_PROVIDE(xhoclos, &xhoclos_impl);
  // Only the address is passed; kOps has static storage and outlives this call.
  utilfile::set_member_ops(&kOps);
});

}  // namespace
}  // namespace qen::host::catalog
