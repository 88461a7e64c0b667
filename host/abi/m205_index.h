// Module 205, index and update services: rewrite, delete and force records, key vectors,
// keyed positioning, index lists, definitions and statistics, integrity constraints.
#pragma once
#include "host/abi/m203_dataset.h"

namespace qen::ds {

// Index list entry (xikobtn): a fresh chain on every call, owned by the handle.
struct index_entry {
  index_entry* next;           // +0
  char name[32];               // +8
  int16_t name_length;         // +40
  int16_t pad42;
  uint32_t flags;              // +44: 0x2 unique, 0x4 nomiss
  int32_t number;              // +48: the host's index number
  int32_t count;               // +52: key columns
  int32_t key_length;          // +56: bytes of a key built by xvkput
  uint8_t flag_byte;           // +60: 0x04 unusable
  uint8_t pad61[7];
  // From +68 on a 32-bit target: per key column {variable number, variable number}; both
  // words hold it, so either reading of the entry finds the column.
  struct { int32_t var; int32_t var2; } keys[16];
};

// Index definition (xikdef2).
struct index_definition {
  const char* name;
  int16_t name_length;
  int16_t five;                // 5
  uint32_t flags;              // 0x2 UNIQUE, 0x4 NOMISS
  const int32_t* vars;
  int32_t count;
};

// Index statistics (xikstat, 48 bytes zeroed by the caller).
struct index_stats {
  int32_t rows;                // 0: records indexed (low word)
  int32_t distinct_low;        // 4: distinct keys (low word); both 0: nothing indexed
  uint8_t pad8[12];
  uint8_t distinct[8];         // 20..27: 64-bit distinct keys (unaligned)
  uint8_t pad28[20];
};
static_assert(sizeof(index_stats) == 48);

// Constraint record (204 bytes on a 32-bit target), zeroed.
struct referring_key;
struct constraint_record {
  int32_t type;                // 0: 1 UNIQUE, 2 CHECK, 4 NOT NULL, 8 PRIMARY KEY, 16 FOREIGN KEY
  int32_t pad4;
  handle* h;                   // handle of the open table
  int32_t request;             // 1 add, 2 delete by name, 4 / 8 copy to a rebuilt table, 16 list
  int32_t pad;
  const char* name;            // constraint name (none for a column constraint)
  int16_t name_length;
  int16_t pad2;
  int32_t pad3;
  const void* columns;         // int32 variable numbers; CHECK: the check_form of module 37; 16: pool
  int32_t count;
  int32_t on_delete;           // 1 RESTRICT, 2 CASCADE, 4 SET NULL, 0 none
  int32_t on_update;
  char ref_libref[8];
  uint8_t pad_ref[12];
  int16_t ref_name_length;
  char ref_name[32];
  char ref_type[8];            // "DATA    "
  uint8_t pad_type[38];
  constraint_record* next;     // lists returned by the host
  referring_key* referring;    // first referring key of a primary key
  int32_t referring_count;
  uint8_t pad_ref2[36];
  uint32_t flags;              // 0x100 inactive, 0x1000 / 0x2000 user-message types, 0x200 copy
  const char* message;
  int32_t message_length;
};

// The words of a constraint type in messages and dictionary rows ("" for no known type).
inline const char* constraint_kind(int32_t type) {
  switch (type) {
    case 1: return "UNIQUE";
    case 2: return "CHECK";
    case 4: return "NOT NULL";
    case 8: return "PRIMARY KEY";
    case 16: return "FOREIGN KEY";
    default: return "";
  }
}

// Referring key (chain from the primary key's record).
struct referring_key {
  char libref[8];              // +0
  uint8_t pad8[12];
  int16_t name_length;         // +20
  char name[32];               // +22
  uint8_t pad54[10];
  char constraint[32];         // +64
  int32_t on_delete;           // +96
  int32_t on_update;           // +100
  int32_t constraint_length;   // +104
  int32_t count;               // +108
  const int32_t* vars;         // +112
  referring_key* next;
};

}  // namespace qen::ds

// The IN lookup through an index: xvkput1 stores key part `part` (from 1) into a key
// buffer of the index's key length (index_entry.key_length: the parts one after another
// at their columns' lengths, texts blank padded); after xikpnt on that key, xikget reads
// the next record equal to it into `row` (null: the handle's record), or gives kEnd.
// xikpnt's relations: 'E' on both bounds reads the records equal to the key's leading
// parts (a part of length 0 in the key vector, and the parts after it, take any value);
// otherwise the low bound is 'G' (at or above the low key) or 'N' (none) and the high
// bound 'L' (at or below the high key) or 'N', compared on the same leading parts.
// xikcnt counts, up to `limit`, the entries such a positioning of the leading `parts`
// key parts (each at its column's length) would read, and leaves the handle as it was.
#define QEN_M205_SERVICES(X)                                                                     \
  X(205, 1, int32_t, xoupd, (::qen::ds::record_request* r), (r))                                 \
  X(205, 2, int32_t, xodel, (::qen::ds::handle* h), (h))                                         \
  X(205, 3, int32_t, xoforce, (::qen::ds::handle* h), (h))                                       \
  X(205, 4, int32_t, xvkdefi, (::qen::ds::handle* h, const void* index_or_count,                 \
                               ::qen::ds::key_vector** out), (h, index_or_count, out))           \
  X(205, 5, int32_t, xvkdefd, (::qen::ds::key_vector* v, int32_t position, int32_t zero,         \
                               const void* value, int32_t length), (v, position, zero, value, length)) \
  X(205, 6, int32_t, xvkdefe, (::qen::ds::key_vector* v), (v))                                   \
  X(205, 7, int32_t, xikset, (::qen::ds::handle* h, const ::qen::ds::index_entry* index), (h, index)) \
  X(205, 8, int32_t, xikpnt, (::qen::ds::handle* h, const ::qen::ds::index_entry* index,         \
                              const void* low, int32_t low_relation, const void* high,           \
                              int32_t high_relation), (h, index, low, low_relation, high, high_relation)) \
  X(205, 9, int32_t, xvkput, (::qen::ds::key_vector* v, const void* row, void* key), (v, row, key)) \
  X(205, 10, int32_t, xikstat, (::qen::ds::handle* h, const ::qen::ds::index_entry* index,       \
                                ::qen::ds::index_stats* out), (h, index, out))                   \
  X(205, 11, int32_t, xikobtn, (::qen::ds::handle* h, ::qen::ds::index_entry** out), (h, out))   \
  X(205, 12, int32_t, xikdef2, (::qen::ds::handle* h, const ::qen::ds::index_definition* d,      \
                                int32_t zero), (h, d, zero))                                     \
  X(205, 13, int32_t, xikdrop, (::qen::ds::handle* h, const ::qen::ds::index_entry* index),      \
    (h, index))                                                                                  \
  X(205, 14, int32_t, xocset, (::qen::ds::constraint_record* c), (c))                            \
  X(205, 15, int32_t, xvkput1, (::qen::ds::handle* h, const ::qen::ds::index_entry* index,       \
                                void* key, int32_t part, const void* value, int32_t length),      \
    (h, index, key, part, value, length))                                                        \
  X(205, 16, int32_t, xikget, (::qen::ds::handle* h, void* row), (h, row))                       \
  X(205, 17, int32_t, xikcnt, (::qen::ds::handle* h, const ::qen::ds::index_entry* index,         \
                              const void* low, int32_t low_relation, const void* high,            \
                              int32_t high_relation, int32_t parts, int32_t limit),               \
    (h, index, low, low_relation, high, high_relation, parts, limit))

QEN_DECLARE_STUBS(QEN_M205_SERVICES)
