// The stored form of a library's members: member descriptions (variables, indexes,
// constraints, sort order, times and counts), the keys under which rows, index entries
// and catalog bytes live, and the order-keeping encoding of index keys.
#pragma once
#include <lmdb.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "host/library/library.h"

namespace qen::host::store {

struct variable {
  std::string name, label, format, informat;
  int16_t format_width = 0, format_decimals = 0, informat_width = 0, informat_decimals = 0;
  uint8_t type = 1;        // 1 numeric (8-byte double), 2 character (blank padded)
  int32_t length = 8;
  int32_t offset = 0;
  uint32_t flags = 0;
};

// The row count of a DBMS library's table that was not counted in its database yet.
inline constexpr uint64_t kRowsUncounted = ~uint64_t{0};

// A column of a DBMS library's table that its database declares NOT NULL (variable flag).
inline constexpr uint32_t kVarNoNulls = 0x100000;

inline constexpr uint32_t kIndexUnique = 0x2;
inline constexpr uint32_t kIndexNoMiss = 0x4;
inline constexpr uint32_t kIndexHidden = 0x4000;        // made for a constraint, not listed
inline constexpr uint32_t kIndexMissingFree = 0x10000;  // uniqueness not tested when a part is missing

struct index_def {
  std::string name;
  uint16_t number = 0;
  uint32_t flags = 0;
  std::vector<int32_t> vars;  // variable numbers from 1
};

// A table whose foreign key refers to this one.
struct referrer {
  std::string libref, member, constraint;
  int32_t on_delete = 0, on_update = 0;
  std::vector<int32_t> vars;       // the referring table's columns
};

struct constraint_def {
  int32_t type = 0;                // 1 UNIQUE, 2 CHECK, 4 NOT NULL, 8 PRIMARY KEY, 16 FOREIGN KEY
  std::string name;
  std::vector<int32_t> vars;
  std::string check;               // the condition in the evaluator's form
  int32_t on_delete = 0, on_update = 0;
  std::string ref_libref, ref_member;
  uint32_t flags = 0;
  std::string message;
  uint16_t index = 0;              // number of the index that backs it (UNIQUE, PK, FK)
};

struct member_meta {
  uint64_t id = 0;
  std::string type;                // 8 characters
  std::string name;                // upper case
  double created = 0, modified = 0;
  uint64_t rows = 0;
  uint64_t next_rid = 1;
  int32_t record_length = 0;
  std::vector<variable> vars;
  std::vector<index_def> indexes;
  std::vector<constraint_def> constraints;
  std::vector<referrer> referrers;
  std::vector<int32_t> sort_keys;  // signed variable numbers
  int16_t sort_flags = 0;
  std::string label;
  uint16_t next_index = 1;
  uint64_t blob_length = 0;        // catalog entries and views: bytes stored
};

std::string encode(const member_meta& m);
bool decode(std::string_view bytes, member_meta& m);

std::string type8(std::string_view type);   // blank padded to 8
std::string upper(std::string_view s);
std::string trim(std::string_view s);       // trailing blanks and NULs removed
std::string member_key(std::string_view type, std::string_view name);

int32_t read_member(MDB_txn* txn, lib::library* l, std::string_view type, std::string_view name,
                    member_meta* out);
int32_t write_member(MDB_txn* txn, lib::library* l, const member_meta& m);
// Removes the description and everything stored under the member's id.
int32_t remove_member(MDB_txn* txn, lib::library* l, const member_meta& m);
int32_t drop_data(MDB_txn* txn, lib::library* l, uint64_t id);
int32_t drop_index_keys(MDB_txn* txn, lib::library* l, uint64_t id, uint16_t index);
int32_t new_id(MDB_txn* txn, lib::library* l, uint64_t* out);
// Every member description of a type (blank: all types).
int32_t list_members(MDB_txn* txn, lib::library* l, std::string_view type,
                     std::vector<member_meta>* out);

// Big-endian 8-byte numbers (member ids and record ids in keys), inline because every
// row read and write goes through them.
inline void put_be64(uint8_t* p, uint64_t v) {
  if constexpr (std::endian::native == std::endian::little) v = __builtin_bswap64(v);
  std::memcpy(p, &v, 8);
}
inline uint64_t get_be64(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  if constexpr (std::endian::native == std::endian::little) v = __builtin_bswap64(v);
  return v;
}
inline void row_key(uint8_t out[16], uint64_t id, uint64_t rid) {
  put_be64(out, id);
  put_be64(out + 8, rid);
}

// Index keys: id, index number, the encoded parts, then the record id.
bool is_missing_number(const uint8_t* p);
bool is_blank(const uint8_t* p, int32_t length);
bool part_missing(const variable& v, const uint8_t* p);
// Appends one key part from its stored value (numeric 8 bytes, character `length` bytes
// compared to the column blank padded or cut).
void encode_part(std::string& key, const variable& v, const uint8_t* value, int32_t length);
std::string index_prefix(uint64_t id, uint16_t index);
std::string index_key(const member_meta& m, const index_def& x, const uint8_t* record);
// Largest encoded key an index may have (LMDB keys are at most 511 bytes).
inline constexpr size_t kMaxKey = 500;

double now_datetime();

}  // namespace qen::host::store
