// Translation tables (`zgetttb`, `zgettab`, `zputttb`, `zputtab`): a SORTSEQ collating
// sequence read from or written to its "TRANTAB " catalog entry, whose records are
// tagged '^' (table 1, into the collating form) and '_' (table 2, back). Two language
// names fall back to a neighbour's entry when they have none of their own. The built-in
// sequences (ASCII, EBCDIC) live here too, ready to be stored as entries.
#include "runtime/trantab.h"

#include <cstring>
#include <initializer_list>
#include <new>

#include "host/abi/binding.h"
#include "host/abi/m004_charset.h"
#if __has_include("host/abi/m039_members.h")
#include "host/abi/m039_members.h"
#define QEN_TRANTAB_HOST_CATALOG 1
#endif

namespace qen::runtime {
namespace {

constexpr int32_t kMask = static_cast<int32_t>(0x803FFFFFu);
constexpr char kType[] = "TRANTAB ";

int32_t no_open(const char*, const char*, int32_t, int32_t, void** entry) {
  *entry = nullptr;
  return kTrantabUnavailable;
}
int32_t no_read(void*, uint8_t*, char*) { return kTrantabUnavailable; }
int32_t no_write(void*, const uint8_t*, char) { return kTrantabUnavailable; }
int32_t no_close(void*, int32_t) { return 0; }

const trantab_catalog kUnavailable = {&no_open, &no_read, &no_write, &no_close};

#ifdef QEN_TRANTAB_HOST_CATALOG
// The host's catalog entries (module 39) hold 256-byte records without tags, so an
// entry starts with one record listing the tags of the tables that follow, in order.
// Tables being written are kept until the close, which writes the whole entry (or
// nothing when the entry is discarded).
struct host_entry {
  ds::catalog_entry* entry;
  bool writing;
  bool tags_read;
  int32_t count;  // tables written so far, or read so far
  uint8_t tags[256];
  uint8_t tables[2][256];
};

int32_t host_open(const char* type, const char* name, int32_t length, int32_t mode, void** out) {
  *out = nullptr;
  ds::catalog_request r{};
  std::memset(r.libref, ' ', sizeof r.libref);
  std::memset(r.name, ' ', sizeof r.name);
  std::memcpy(r.name, name, static_cast<size_t>(length));
  r.name_length = static_cast<int16_t>(length);
  std::memcpy(r.entry_type, type, 8);
  r.mode = mode;
  auto* h = new (std::nothrow) host_entry{};
  if (h == nullptr) return static_cast<int32_t>(0x80000803u);
  int32_t rc = xhoopen(&r, &h->entry);
  if (rc < 0) {
    delete h;
    return rc;
  }
  h->writing = mode == kTrantabOpenWrite;
  *out = h;
  return rc;
}
int32_t host_read(void* entry, uint8_t* area, char* tag) {
  auto* h = static_cast<host_entry*>(entry);
  if (!h->tags_read) {
    int32_t rc = xhoread(h->entry, h->tags);
    if (rc != 0) return rc;
    h->tags_read = true;
  }
  int32_t rc = xhoread(h->entry, area);
  if (rc != 0) return rc;
  *tag = h->count < 256 ? static_cast<char>(h->tags[h->count]) : '^';
  ++h->count;
  return 0;
}
int32_t host_write(void* entry, const uint8_t* area, char tag) {
  auto* h = static_cast<host_entry*>(entry);
  if (h->count == 2) return static_cast<int32_t>(0x8001C00Bu);  // an entry holds two tables at most
  h->tags[h->count] = static_cast<uint8_t>(tag);
  std::memcpy(h->tables[h->count], area, 256);
  ++h->count;
  return 0;
}
int32_t host_close(void* entry, int32_t flags) {
  auto* h = static_cast<host_entry*>(entry);
  int32_t rc = 0;
  if (h->writing && flags == 0) {
    rc = xhowrit(h->entry, h->tags, 256);
    for (int32_t i = 0; rc >= 0 && i < h->count; ++i) rc = xhowrit(h->entry, h->tables[i], 256);
    if (rc > 0) rc = 0;
  }
  int32_t crc = xhoclos(h->entry, rc < 0 ? 1 : flags);
  delete h;
  return rc < 0 ? rc : crc;
}

const trantab_catalog kHost = {&host_open, &host_read, &host_write, &host_close};
const trantab_catalog* const kDefault = &kHost;
#else
const trantab_catalog* const kDefault = &kUnavailable;
#endif
const trantab_catalog* g_catalog = kDefault;

// Names are kept in upper case: through the host under a multi-byte locale, else with
// the upper-case translation table (plain ASCII before the host is up).
void upper(const char* in, int32_t length, char* out) {
  const host_global* g = binding::g_global;
  for (int32_t i = 0; i < length; ++i) {
    auto c = static_cast<unsigned char>(in[i]);
    out[i] = static_cast<char>(g != nullptr ? g->xlt[2][c] : (c >= 'a' && c <= 'z' ? c - 32 : c));
  }
  if (g != nullptr && g->locale.multibyte != 0) wzstrup(out, length);
}

bool same(const char* name, int32_t length, const char* word) {
  return static_cast<size_t>(length) == std::strlen(word) && std::memcmp(name, word, length) == 0;
}

int32_t trimmed(const char* name8) {
  int32_t n = 8;
  while (n > 0 && (name8[n - 1] == ' ' || name8[n - 1] == '\0')) --n;
  return n;
}

uint8_t identity[256];
const bool identity_made = [] {
  for (int i = 0; i < 256; ++i) identity[i] = static_cast<uint8_t>(i);
  return true;
}();

// Latin-1 bytes to the US EBCDIC code page and back: collating by table 1 orders text
// as an EBCDIC host would (lower case before upper case before digits).
const uint8_t kToEbcdic[256] = {
    0x00, 0x01, 0x02, 0x03, 0x37, 0x2D, 0x2E, 0x2F, 0x16, 0x05, 0x25, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F,
    0x10, 0x11, 0x12, 0x13, 0x3C, 0x3D, 0x32, 0x26, 0x18, 0x19, 0x3F, 0x27, 0x1C, 0x1D, 0x1E, 0x1F,
    0x40, 0x5A, 0x7F, 0x7B, 0x5B, 0x6C, 0x50, 0x7D, 0x4D, 0x5D, 0x5C, 0x4E, 0x6B, 0x60, 0x4B, 0x61,
    0xF0, 0xF1, 0xF2, 0xF3, 0xF4, 0xF5, 0xF6, 0xF7, 0xF8, 0xF9, 0x7A, 0x5E, 0x4C, 0x7E, 0x6E, 0x6F,
    0x7C, 0xC1, 0xC2, 0xC3, 0xC4, 0xC5, 0xC6, 0xC7, 0xC8, 0xC9, 0xD1, 0xD2, 0xD3, 0xD4, 0xD5, 0xD6,
    0xD7, 0xD8, 0xD9, 0xE2, 0xE3, 0xE4, 0xE5, 0xE6, 0xE7, 0xE8, 0xE9, 0xBA, 0xE0, 0xBB, 0xB0, 0x6D,
    0x79, 0x81, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x91, 0x92, 0x93, 0x94, 0x95, 0x96,
    0x97, 0x98, 0x99, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0xA8, 0xA9, 0xC0, 0x4F, 0xD0, 0xA1, 0x07,
    0x20, 0x21, 0x22, 0x23, 0x24, 0x15, 0x06, 0x17, 0x28, 0x29, 0x2A, 0x2B, 0x2C, 0x09, 0x0A, 0x1B,
    0x30, 0x31, 0x1A, 0x33, 0x34, 0x35, 0x36, 0x08, 0x38, 0x39, 0x3A, 0x3B, 0x04, 0x14, 0x3E, 0xFF,
    0x41, 0xAA, 0x4A, 0xB1, 0x9F, 0xB2, 0x6A, 0xB5, 0xBD, 0xB4, 0x9A, 0x8A, 0x5F, 0xCA, 0xAF, 0xBC,
    0x90, 0x8F, 0xEA, 0xFA, 0xBE, 0xA0, 0xB6, 0xB3, 0x9D, 0xDA, 0x9B, 0x8B, 0xB7, 0xB8, 0xB9, 0xAB,
    0x64, 0x65, 0x62, 0x66, 0x63, 0x67, 0x9E, 0x68, 0x74, 0x71, 0x72, 0x73, 0x78, 0x75, 0x76, 0x77,
    0xAC, 0x69, 0xED, 0xEE, 0xEB, 0xEF, 0xEC, 0xBF, 0x80, 0xFD, 0xFE, 0xFB, 0xFC, 0xAD, 0xAE, 0x59,
    0x44, 0x45, 0x42, 0x46, 0x43, 0x47, 0x9C, 0x48, 0x54, 0x51, 0x52, 0x53, 0x58, 0x55, 0x56, 0x57,
    0x8C, 0x49, 0xCD, 0xCE, 0xCB, 0xCF, 0xCC, 0xE1, 0x70, 0xDD, 0xDE, 0xDB, 0xDC, 0x8D, 0x8E, 0xDF,
};
const uint8_t kFromEbcdic[256] = {
    0x00, 0x01, 0x02, 0x03, 0x9C, 0x09, 0x86, 0x7F, 0x97, 0x8D, 0x8E, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F,
    0x10, 0x11, 0x12, 0x13, 0x9D, 0x85, 0x08, 0x87, 0x18, 0x19, 0x92, 0x8F, 0x1C, 0x1D, 0x1E, 0x1F,
    0x80, 0x81, 0x82, 0x83, 0x84, 0x0A, 0x17, 0x1B, 0x88, 0x89, 0x8A, 0x8B, 0x8C, 0x05, 0x06, 0x07,
    0x90, 0x91, 0x16, 0x93, 0x94, 0x95, 0x96, 0x04, 0x98, 0x99, 0x9A, 0x9B, 0x14, 0x15, 0x9E, 0x1A,
    0x20, 0xA0, 0xE2, 0xE4, 0xE0, 0xE1, 0xE3, 0xE5, 0xE7, 0xF1, 0xA2, 0x2E, 0x3C, 0x28, 0x2B, 0x7C,
    0x26, 0xE9, 0xEA, 0xEB, 0xE8, 0xED, 0xEE, 0xEF, 0xEC, 0xDF, 0x21, 0x24, 0x2A, 0x29, 0x3B, 0xAC,
    0x2D, 0x2F, 0xC2, 0xC4, 0xC0, 0xC1, 0xC3, 0xC5, 0xC7, 0xD1, 0xA6, 0x2C, 0x25, 0x5F, 0x3E, 0x3F,
    0xF8, 0xC9, 0xCA, 0xCB, 0xC8, 0xCD, 0xCE, 0xCF, 0xCC, 0x60, 0x3A, 0x23, 0x40, 0x27, 0x3D, 0x22,
    0xD8, 0x61, 0x62, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0xAB, 0xBB, 0xF0, 0xFD, 0xFE, 0xB1,
    0xB0, 0x6A, 0x6B, 0x6C, 0x6D, 0x6E, 0x6F, 0x70, 0x71, 0x72, 0xAA, 0xBA, 0xE6, 0xB8, 0xC6, 0xA4,
    0xB5, 0x7E, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7A, 0xA1, 0xBF, 0xD0, 0xDD, 0xDE, 0xAE,
    0x5E, 0xA3, 0xA5, 0xB7, 0xA9, 0xA7, 0xB6, 0xBC, 0xBD, 0xBE, 0x5B, 0x5D, 0xAF, 0xA8, 0xB4, 0xD7,
    0x7B, 0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0xAD, 0xF4, 0xF6, 0xF2, 0xF3, 0xF5,
    0x7D, 0x4A, 0x4B, 0x4C, 0x4D, 0x4E, 0x4F, 0x50, 0x51, 0x52, 0xB9, 0xFB, 0xFC, 0xF9, 0xFA, 0xFF,
    0x5C, 0xF7, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5A, 0xB2, 0xD4, 0xD6, 0xD2, 0xD3, 0xD5,
    0x30, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0xB3, 0xDB, 0xDC, 0xD9, 0xDA, 0x9F,
};

}  // namespace

void set_trantab_catalog(const trantab_catalog* catalog) { g_catalog = catalog != nullptr ? catalog : kDefault; }

bool ztranbi(const char* name8, const uint8_t** table1, const uint8_t** table2) {
  if (name8 == nullptr) return false;
  char name[8];
  upper(name8, 8, name);
  const uint8_t* a = nullptr;
  const uint8_t* b = nullptr;
  if (std::memcmp(name, "ASCII   ", 8) == 0) {
    a = b = identity;
  } else if (std::memcmp(name, "EBCDIC  ", 8) == 0) {
    a = kToEbcdic;
    b = kFromEbcdic;
  } else {
    return false;
  }
  if (table1 != nullptr) *table1 = a;
  if (table2 != nullptr) *table2 = b;
  return true;
}

int32_t ztraninst() {
  for (const char* name : {"ASCII   ", "EBCDIC  "}) {
    const uint8_t* t1;
    const uint8_t* t2;
    ztranbi(name, &t1, &t2);
    int32_t rc = zputttb(name, t1, t2);
    if (rc != 0) return rc;
  }
  return 0;
}

}  // namespace qen::runtime

using qen::runtime::g_catalog;

int32_t zgetttb(const char* name8, uint8_t* table1, uint8_t* table2) {
  if (name8 == nullptr) return qen::runtime::kTrantabNotFound;
  return zgettab(name8, qen::runtime::trimmed(name8), table1, table2);
}

int32_t zgettab(const char* name, int32_t length, uint8_t* table1, uint8_t* table2) {
  using namespace qen::runtime;
  if (table1 == nullptr && table2 == nullptr) return 0;
  // No entry can have an empty name or one longer than 8 characters.
  if (name == nullptr || length <= 0 || length > 8) return kTrantabNotFound;
  char key[8];
  upper(name, length, key);
  void* entry = nullptr;
  int32_t rc = g_catalog->open(kType, key, length, kTrantabOpenRead, &entry);
  if ((rc & kMask) == kTrantabNotFound) {
    const char* other = same(key, length, "NORWEGIA") ? "DANISH" : same(key, length, "FINNISH") ? "SWEDISH" : nullptr;
    if (other == nullptr) return rc;
    rc = g_catalog->open(kType, other, static_cast<int32_t>(std::strlen(other)), kTrantabOpenRead, &entry);
  }
  if (rc < 0) return rc;
  uint8_t area[256];
  char tag = 0;
  rc = g_catalog->read(entry, area, &tag);
  if (rc != 0) {
    g_catalog->close(entry, 0);
    return (rc & kMask) == kTrantabEnd ? 2 : rc;
  }
  if (tag == '_') {
    g_catalog->close(entry, 0);
    if (table2 != nullptr) std::memcpy(table2, area, 256);
    return table1 != nullptr ? 1 : 0;
  }
  if (table1 != nullptr) std::memcpy(table1, area, 256);
  if (table2 == nullptr) {
    g_catalog->close(entry, 0);
    return 0;
  }
  // The second record is table 2 whatever its tag; read apart so that a failed read
  // leaves the caller's buffer as it was.
  rc = g_catalog->read(entry, area, &tag);
  if (rc == 0) {
    std::memcpy(table2, area, 256);
  } else if ((rc & kMask) == kTrantabEnd) {
    rc = kTrantabEnd;
  }
  g_catalog->close(entry, 0);
  return rc;
}

int32_t zputttb(const char* name8, const uint8_t* table1, const uint8_t* table2) {
  if (name8 == nullptr) return qen::runtime::kTrantabNotFound;
  return zputtab(name8, qen::runtime::trimmed(name8), table1, table2);
}

int32_t zputtab(const char* name, int32_t length, const uint8_t* table1, const uint8_t* table2) {
  using namespace qen::runtime;
  if (name == nullptr || length <= 0 || length > 8) return kTrantabNotFound;
  char key[8];
  upper(name, length, key);
  void* entry = nullptr;
  int32_t rc = g_catalog->open(kType, key, length, kTrantabOpenWrite, &entry);
  if (rc < 0) return rc;
  rc = 0;
  if (table1 != nullptr) rc = g_catalog->write(entry, table1, '^');
  if (rc >= 0 && table2 != nullptr) rc = g_catalog->write(entry, table2, '_');
  // A failed write discards the entry rather than leave half of it.
  int32_t crc = g_catalog->close(entry, rc < 0 ? 1 : 0);
  if (rc < 0) return rc;
  return crc < 0 ? crc : 0;
}
