// Module 39, the data-set side: the read filter, variable descriptions, libraries,
// members and catalog entries. Slots 40..59 are these; xvname is slot 42.
#pragma once
#include "host/abi/m203_dataset.h"

namespace qen::ds {

// Name block of a member: the head of an open request.
struct name_block {
  char libref[8];            // 0
  int32_t reserved8[3];
  int16_t name_length;       // 20
  char name[32];             // 22
  char member_type[8];       // 54
};
static_assert(offsetof(name_block, name_length) == 20);
static_assert(offsetof(name_block, member_type) == 54);

// Engine record of a library: byte 24 bit 0x2 = DBMS engine.
struct engine_record {
  char name[8];
  char text[16];
  uint8_t flags;             // 24
  uint8_t pad[7];
};

// Library information block (108 bytes on a 32-bit target), zeroed by the caller.
struct library_info {
  char libref[8];            // 0
  int32_t reserved8[3];
  const engine_record* engine;  // 20 on a 32-bit target
  uint32_t withhold;         // bit 0x1: whole statements withheld from the DBMS
  uint8_t byte36;
  uint8_t byte37;            // 0x10: the library cannot hold views
  uint16_t attributes;       // 0x200: names kept as written
  uint8_t attribute_block;   // 0x20: views not expanded
  uint8_t flag_word;         // 0x10: views not expanded
  uint8_t external;          // 0x1: external-database engine
  int8_t not_here;           // sign bit: not to be used here
  char engine_name[8];
  uint8_t tail[48];
};

// Catalog entry request (xhoopen).
struct catalog_request {
  char libref[8];            // blank: WORK
  int16_t name_length;
  char name[32];             // upper case, up to 32 (TRANTAB names up to 8)
  char entry_type[8];        // "TRANTAB ", "FORMAT  ", "FORMATC ", "VIEW    ", ...
  int32_t mode;              // 1 read, 2 write (replaces the entry at a successful close)
};

struct catalog_entry;

// Codes of catalog entries.
inline constexpr int32_t kEntryNotFound = static_cast<int32_t>(0x8001C006u);
inline constexpr int32_t kEntryEnd = 0x1C00A;

}  // namespace qen::ds

#define QEN_M039_DS_SERVICES(X)                                                                  \
  X(39, 40, int32_t, xofprc, (::qen::ds::record_request* r, int32_t code, int32_t phase),        \
    (r, code, phase))                                                                            \
  X(39, 42, int32_t, xvname, (::qen::ds::handle* h, int32_t var, ::qen::ds::var_desc* out),      \
    (h, var, out))                                                                               \
  X(39, 43, int32_t, xhlinf2, (void* environment, const char* libref,                            \
                               ::qen::ds::library_info* out), (environment, libref, out))        \
  X(39, 44, int32_t, xyhlenm, (const char* libref, char* engine8), (libref, engine8))            \
  X(39, 45, int32_t, xhlasn2, (void* environment, const char* libref, const char* engine,        \
                               const char* path, int32_t path_length, void* scanner),            \
    (environment, libref, engine, path, path_length, scanner))                                   \
  X(39, 46, int32_t, xdfxst2, (void* environment, const ::qen::ds::name_block* name),            \
    (environment, name))                                                                         \
  X(39, 47, int32_t, xddel2, (void* environment, const ::qen::ds::name_block* name,              \
                              const void* options, int32_t z1, int32_t z2, int32_t generation),  \
    (environment, name, options, z1, z2, generation))                                            \
  X(39, 48, int32_t, xhoopen, (const ::qen::ds::catalog_request* r,                              \
                               ::qen::ds::catalog_entry** out), (r, out))                        \
  X(39, 49, int32_t, xhoread, (::qen::ds::catalog_entry* e, void* area), (e, area))              \
  X(39, 50, int32_t, xhowrit, (::qen::ds::catalog_entry* e, const void* area, int32_t length),   \
    (e, area, length))                                                                           \
  X(39, 51, int32_t, xhoclos, (::qen::ds::catalog_entry* e, int32_t flags), (e, flags))          \
  X(39, 52, int32_t, xhcinfo, (int32_t item, int32_t* value), (item, value))

QEN_DECLARE_STUBS(QEN_M039_DS_SERVICES)
