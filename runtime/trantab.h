// Translation tables: the collating sequences named by SORTSEQ, kept as catalog entries
// of type "TRANTAB " holding up to two 256-byte tables (into the collating form, and
// back), read and written here; and the built-in sequences the host installs.
#pragma once
#include <cstdint>

namespace qen::runtime {

// The catalog-entry services the entries go through. open: the entry type (8 chars),
// the name (upper case) with its length, mode 1 read / 2 write; read: a 256-byte record
// and its one-character tag, 0 or the end code (masked 0x1C00A); close flags: 0 keep,
// 1 discard what was written.
struct trantab_catalog {
  int32_t (*open)(const char* type, const char* name, int32_t length, int32_t mode, void** entry);
  int32_t (*read)(void* entry, uint8_t* area, char* tag);
  int32_t (*write)(void* entry, const uint8_t* area, char tag);
  int32_t (*close)(void* entry, int32_t flags);
};
// Null restores the default: the host's catalog entries (module 39, `xhoopen` and its
// family), whose first 256-byte record lists the tags of the tables that follow.
void set_trantab_catalog(const trantab_catalog* catalog);

inline constexpr int32_t kTrantabNotFound = static_cast<int32_t>(0x8001C006u);
inline constexpr int32_t kTrantabEnd = 0x1C00A;
inline constexpr int32_t kTrantabUnavailable = static_cast<int32_t>(0x8000F003u);
inline constexpr int32_t kTrantabOpenRead = 1;
inline constexpr int32_t kTrantabOpenWrite = 2;

// A built-in sequence by its 8-character blank-padded name ("ASCII   ", "EBCDIC  "):
// its two tables, or false.
bool ztranbi(const char* name8, const uint8_t** table1, const uint8_t** table2);
// Stores every built-in sequence as a catalog entry; 0 or the first failing code.
int32_t ztraninst();

}  // namespace qen::runtime

// name8: 8 characters, blank padded. Tables are 256 bytes; a null table is not read or
// not written.
int32_t zgetttb(const char* name8, uint8_t* table1, uint8_t* table2);
int32_t zgettab(const char* name, int32_t length, uint8_t* table1, uint8_t* table2);
int32_t zputttb(const char* name8, const uint8_t* table1, const uint8_t* table2);
int32_t zputtab(const char* name, int32_t length, const uint8_t* table1, const uint8_t* table2);
