// Module 203, data sets and variables: the records the operators fill or read directly
// (open request, record request, open table handle, variable description, vectors,
// information blocks) and the service list for opening, reading, adding, information
// items and variable vectors.
//
// Field order and the codes are fixed; where a 32-bit layout held a pointer the record
// grows naturally, so offsets are asserted only up to the first pointer.
#pragma once
#include <cstddef>
#include <cstdint>

#include "host/abi/binding.h"

namespace qen::ds {

// Return codes (compared after masking with kMask).
inline constexpr uint32_t kMask = 0x803FFFFFu;
inline constexpr int32_t kEnd = 0x801;                                        // end of data
inline constexpr int32_t kNotAvailable = static_cast<int32_t>(0x8000080Bu);   // item / request refused
inline constexpr int32_t kMemberNotAvailable = static_cast<int32_t>(0x8001F84Fu);
inline constexpr int32_t kNoMember = static_cast<int32_t>(0x80003809u);       // member does not exist
inline constexpr int32_t kLockRefused = static_cast<int32_t>(0x80003818u);
inline constexpr int32_t kFolderRefused = static_cast<int32_t>(0x8001F873u);  // a view's USING LIBNAME folder
inline constexpr int32_t kNoRecord = static_cast<int32_t>(0x8001F831u);       // record id not (or no longer) there
inline constexpr int32_t kNoCurrent = static_cast<int32_t>(0x8041F80Bu);      // no current record
inline constexpr int32_t kBadName = static_cast<int32_t>(0x8001F860u);        // libref or member name not valid
inline constexpr int32_t kNoLibrary = static_cast<int32_t>(0x8001F861u);      // libref not assigned
inline constexpr int32_t kStoreFailed = static_cast<int32_t>(0x8001F862u);    // the store refused (disk, map full)
inline constexpr int32_t kReadOnly = static_cast<int32_t>(0x8001F863u);       // not opened for that access
inline constexpr int32_t kNoVariable = static_cast<int32_t>(0x8001F864u);     // no such variable
inline constexpr int32_t kBadArgument = static_cast<int32_t>(0x8001F865u);
inline constexpr int32_t kDiskFull = static_cast<int32_t>(0x8001F870u);       // no space left on the library's disk
inline constexpr int32_t kMapFull = static_cast<int32_t>(0x8001F871u);        // the store's map size is reached
inline constexpr int32_t kLibraryReadOnly = static_cast<int32_t>(0x8001F872u);  // library on read-only media
inline constexpr int32_t kNameDefined = 0x1F813;                              // xvputd: name already defined
inline constexpr int32_t kVarAbsent = 0x1F874;                                // xvname: variable not present
inline constexpr int32_t kDuplicateKey = static_cast<int32_t>(0x8001F83Au);   // UNIQUE index refused the key
inline constexpr int32_t kNoConstraints = 0x21039;                            // xocset: no constraint set
// Integrity refusals (add, update, delete).
inline constexpr int32_t kNotNull = static_cast<int32_t>(0x8001F880u);
inline constexpr int32_t kCheckFailed = static_cast<int32_t>(0x8001F881u);
inline constexpr int32_t kUniqueViolated = static_cast<int32_t>(0x8001F882u);
inline constexpr int32_t kForeignKeyMissing = static_cast<int32_t>(0x8001F883u);  // no parent row
inline constexpr int32_t kRestricted = static_cast<int32_t>(0x8001F884u);         // referring rows exist
inline constexpr int32_t kNoMissInIndex = static_cast<int32_t>(0x8001F885u);      // NOMISS key missing (not refused: skipped)
// Constraint definitions the table cannot take.
inline constexpr int32_t kConstraintExists = static_cast<int32_t>(0x8001F867u);   // a constraint of that name
inline constexpr int32_t kSecondPrimaryKey = static_cast<int32_t>(0x8001F869u);   // a primary key exists
inline constexpr int32_t kNoParentKey = static_cast<int32_t>(0x8001F886u);        // parent lacks a matching key
inline constexpr int32_t kParentKeyType = static_cast<int32_t>(0x8001F887u);      // key columns differ in type

// Open modes (word at +64 of the open request).
inline constexpr uint32_t kOpenInput = 0x1;
inline constexpr uint32_t kOpenCreate = 0x2;
inline constexpr uint32_t kOpenUpdate = 0x8;
inline constexpr uint32_t kOpenRandom = 0x5800000;
inline constexpr uint32_t kOpenResolveOnly = 0xFFFFFFFFu;

// Close flags.
inline constexpr int32_t kCloseDiscard = 0x1;
inline constexpr int32_t kCloseReferring = 0x8;
inline constexpr int32_t kCloseDiscard2 = 0x10000;
inline constexpr int32_t kCloseAbandon = 0x40000;

// Open request (652 bytes on a 32-bit target), zeroed before use.
struct open_request {
  char libref[8];            // 0
  int32_t reserved8[3];      // 8
  int16_t name_length;       // 20
  char name[32];             // 22
  char member_type[8];       // 54
  char pad62[2];             // 62
  uint32_t open_flags;       // 64
  int32_t words68[6];        // 68..88
  uint32_t control;          // 92
  int32_t word96;            // 96
  int32_t copied100;         // 100
  int32_t copied104;         // 104
  int32_t word108;           // 108
  int32_t copied112;         // 112
  int32_t words116[7];       // 116..140
  int32_t generation;        // 144
  int32_t word148;           // 148
  uint8_t attributes[36];    // 152: the three 12-byte entries {kind, 8-byte value}
  uint8_t pad188[8];         // 188
  char blanks196[8];         // 196
  int16_t zero204;           // 204 (label length when copied from an old table)
  char label[256];           // 206
  char pad462[2];            // 462
  int16_t half464;           // 464
  int16_t half466;           // 466
  // Set by xhopt: index named in the options and the index-use flag.
  int16_t index_name_length; // 468
  char index_name[32];       // 470
  int16_t index_use;         // 502
  void* library;             // library handle or host task (the library context)
  int32_t words[32];
  const char* physical;      // pointer and length of a quoted physical name
  int32_t physical_length;
};
static_assert(offsetof(open_request, name_length) == 20);
static_assert(offsetof(open_request, name) == 22);
static_assert(offsetof(open_request, member_type) == 54);
static_assert(offsetof(open_request, open_flags) == 64);
static_assert(offsetof(open_request, control) == 92);
static_assert(offsetof(open_request, generation) == 144);
static_assert(offsetof(open_request, attributes) == 152);
static_assert(offsetof(open_request, blanks196) == 196);
static_assert(offsetof(open_request, zero204) == 204);
static_assert(offsetof(open_request, half464) == 464);

struct handle;
struct record_request;
using record_method = int32_t (*)(record_request* request);
using fetch_method = int32_t (*)(handle* h);

// Handle flags.
inline constexpr uint32_t kFlagCheckWhere = 0x20;          // update side evaluates the installed WHERE
inline constexpr uint32_t kFlagFilter = 0x100;             // reads and adds go through xofprc
inline constexpr uint32_t kFlagScanWhere = 0x20000000;     // the scan's WHERE is installed
inline constexpr uint32_t kFlagCharLoss = 0x2;             // character values of the table were cut

// Evaluator of an installed WHERE (length 0: `condition` is the tree) or of a CHECK
// condition (its stored body, `length` bytes) against `record` of the table `h`:
// nonzero when it holds, negative on failure. By default the table services call module
// 37 (`sqweval` for a WHERE, `sqwcond` for a CHECK); tests may install their own.
using condition_evaluator = int32_t (*)(const void* condition, int32_t length, handle* h,
                                        const uint8_t* record);

// Open table handle. The operators read and write the named fields; `host` is ours.
struct handle {
  char tag[8];                 // "QENDSH  "
  record_method read;          // the data set's own read method (kind 11 next)
  record_method add;           // add / write method
  fetch_method fetch;          // next record of a keyed (DBKEY) read
  void* where_tree;            // the data set's own WHERE= tree
  void* where_installed;       // installed WHERE (sqwnew); evaluated by xofprc when kFlagFilter
  uint32_t flags;
  uint32_t open_mode;          // the open flags of the request
  uint32_t access;             // 0x1 add, 0x2 update, 0x4 delete (read_only tests)
  int64_t record_number;       // records delivered since the last reposition
  uint8_t* rid;                // current record id (rid_length bytes)
  int32_t rid_length;
  uint8_t* record;             // record buffer: the fixed-length record image
  int32_t record_length;
  uint8_t engine_flag;         // bit 0x40: re-read engine (we are not one)
  uint8_t capability[40];      // byte 4 bit 0x01 key lists; byte 37 bit 0x08 index without statistics
  uint16_t attribute_word;     // bit 0x01 with 0x10 clear: no random access
  int32_t selection;           // nonzero: a row selection is active
  void* host;                  // the host's own state
};

// Record request: handle, record-id pointer, record buffer, record number, flags, kind.
struct record_request {
  handle* h;
  uint8_t* rid;                // where a record id is taken (kind 2) or left (reads, xonote)
  uint8_t* buffer;             // record buffer (null: the handle's)
  int64_t record_number;
  uint32_t flags;              // 0x40 on every read, 0x4 with engine flag 0x40
  int32_t kind;                // 1 first, 2 by record id, 5 backward, 9 forward, 11 next
};

// Record request flag of a read: the caller looks at the record only through the handle
// (its record pointer, its get vectors, its installed WHERE) before its next request on
// the handle, and never writes it. The host may then leave the record where it is stored
// and point the handle's record at it instead of copying it into the handle's buffer.
inline constexpr uint32_t kReadInPlace = 0x1000;

// Variable description (156 bytes on a 32-bit target).
struct var_desc {
  char tag[4];                 // "NAME"
  int32_t number;              // variable number from 1
  int32_t offset;              // offset in the record
  int16_t format_width;        // 12
  int16_t format_decimals;     // 14
  int16_t informat_width;      // 16
  int16_t informat_decimals;   // 18
  uint32_t flags;              // 20: 0x4 cannot be changed, 0x8 feeds a calculated column, 0x800 copied
  int32_t position;            // 24: position from 1
  uint8_t insert_flags;        // 28: 0x04 not insertable
  uint8_t attribute;           // 29: 0x08 symbol attribute -1
  uint8_t flag_byte;           // 30: 0x10 the same name from different sources
  uint8_t pad31;
  int32_t char_length;         // 32
  int32_t length;              // 36
  int32_t reserved40;
  int16_t name_length;         // 44
  int16_t label_length;        // 46
  uint8_t type;                // 48: 1 numeric, 2 character
  uint8_t pad49[11];
  uint8_t note_flags;          // 60: 0x10 quiet-able note
  uint8_t pad61[7];
  const char* name;            // 68 on a 32-bit target
  const char* label;
  uint8_t reserved[28];
  const char* format;
  const char* informat;
  int16_t format_length;
  int16_t informat_length;
  uint8_t tail[40];
};
static_assert(offsetof(var_desc, length) == 36);
static_assert(offsetof(var_desc, name_length) == 44);
static_assert(offsetof(var_desc, type) == 48);
static_assert(offsetof(var_desc, note_flags) == 60);

// Get and put vectors: a compiled move (null here) then the host's entries.
struct vector {
  int32_t (*move)(vector* v, void* row);   // the vector's own move when offered
  handle* h;
  void* host;
};

// Key vector of xvkdef*.
struct key_vector {
  handle* h;
  void* host;
};

// Data-set information block (item 1, 616 bytes), laid out as the view engine lays its own.
struct info_block {
  char libref[8];              // 0
  int16_t name_length;         // 8
  char name[32];               // 10
  uint8_t pad42[26];
  uint32_t open_mode;          // 68
  uint8_t pad72[4];
  char engine[8];              // 76
  uint8_t created[8];          // 84: datetime (double, unaligned)
  uint8_t modified[8];         // 92
  int32_t columns;             // 100
  int32_t word104;             // 104
  int32_t word108;
  int32_t rid_length;          // 112
  uint8_t pad116[16];
  int16_t label_length;        // 132
  char label[256];             // 134
  uint8_t pad390[2];
  int32_t row_length;          // 392
  uint8_t rows[8];             // 396: 64-bit row count (unaligned)
  uint8_t pad404[8];
  int16_t sort_flags;          // 412: 0xC0 sorted bits (mask 0xFF3F clears them)
  int16_t sort_count;          // 414
  int32_t sort_keys[8];        // 416: signed variable numbers (negative = descending)
  int32_t attributes;          // 448: 0x400 compressed, 0x800 reuse space
  uint8_t pad452[72];
  char compression[8];         // 524
  int32_t buffer_size;         // 532
  uint8_t tail[80];
};
static_assert(offsetof(info_block, engine) == 76);
static_assert(offsetof(info_block, columns) == 100);
static_assert(offsetof(info_block, label_length) == 132);
static_assert(offsetof(info_block, row_length) == 392);
static_assert(offsetof(info_block, sort_flags) == 412);
static_assert(offsetof(info_block, attributes) == 448);
static_assert(offsetof(info_block, compression) == 524);
static_assert(offsetof(info_block, buffer_size) == 532);
static_assert(sizeof(info_block) == 616);

// Item 56 (get, 20 bytes): sort-sequence name, flags (0x02 validated, 0x04 not usable,
// 0x80 no duplicate keys), key count.
struct sort_info {
  char sequence[8];
  uint8_t flags;
  uint8_t pad[3];
  int32_t count;
  int32_t reserved;
};
static_assert(sizeof(sort_info) == 20);

// Item 57 (set): order head, flags, 2, key count, the keys (variable numbers, negative DESC).
struct sort_set {
  char head[8];
  int16_t flags;
  int16_t two;
  int32_t count;
  const int32_t* keys;
};

// Variable list of xvallvr: count then descriptions, valid until xvnamfr or close.
struct var_list {
  int32_t count;
  var_desc* vars;
};

}  // namespace qen::ds

// Module 203. Slot numbers are ours.
#define QEN_M203_SERVICES(X)                                                                     \
  X(203, 1, int32_t, xoopen, (::qen::ds::open_request* request, ::qen::ds::handle** out),        \
    (request, out))                                                                              \
  X(203, 2, int32_t, xoclose, (::qen::ds::handle* h, int32_t flags), (h, flags))                 \
  X(203, 3, int32_t, xoreopn, (::qen::ds::handle* h, uint32_t mode), (h, mode))                  \
  X(203, 4, int32_t, xoinfo, (::qen::ds::handle* h, int32_t item, void* area), (h, item, area))  \
  X(203, 5, int32_t, xoget, (::qen::ds::record_request* r), (r))                                 \
  X(203, 6, int32_t, xopnt, (::qen::ds::record_request* r), (r))                                 \
  X(203, 7, int32_t, xonote, (::qen::ds::record_request* r), (r))                                \
  X(203, 8, int32_t, xhopt, (int32_t mode, const char* options, ::qen::ds::open_request* request, \
                             int32_t flag), (mode, options, request, flag))                      \
  X(203, 9, int32_t, xoordr, (::qen::ds::handle* h, int32_t operation, int32_t count,            \
                              const int32_t* keys), (h, operation, count, keys))                 \
  X(203, 10, int32_t, xvgeti, (::qen::ds::handle* h, int32_t count, ::qen::ds::vector** out),    \
    (h, count, out))                                                                             \
  X(203, 11, int32_t, xvgetd, (::qen::ds::vector* v, int32_t var, int32_t offset, int32_t zero,  \
                               int32_t length, int32_t type, int32_t z1, int32_t z2),            \
    (v, var, offset, zero, length, type, z1, z2))                                                \
  X(203, 12, int32_t, xvgete, (::qen::ds::vector* v), (v))                                       \
  X(203, 13, int32_t, xyvget, (::qen::ds::vector* v, void* row), (v, row))                       \
  X(203, 14, int32_t, xvputi, (::qen::ds::handle* h, int32_t count, int32_t flags,               \
                               ::qen::ds::vector** out), (h, count, flags, out))                 \
  X(203, 15, int32_t, xvputd, (::qen::ds::vector* v, const ::qen::ds::var_desc* d,               \
                               int32_t offset, const void* value, int32_t length, int32_t z1,    \
                               int32_t z2), (v, d, offset, value, length, z1, z2))               \
  X(203, 16, int32_t, xvpute, (::qen::ds::vector* v), (v))                                       \
  X(203, 17, int32_t, xyvput, (::qen::ds::vector* v, const void* row), (v, row))                 \
  X(203, 18, int32_t, xvput1, (::qen::ds::handle* h, int32_t var, const void* value,             \
                               int32_t length), (h, var, value, length))                         \
  X(203, 19, int32_t, xvmiss, (::qen::ds::handle* h, int32_t flags), (h, flags))                 \
  X(203, 20, int32_t, xvallvr, (::qen::ds::handle* h, ::qen::ds::var_list** out), (h, out))      \
  X(203, 21, int32_t, xvfind, (::qen::ds::handle* h, const char* name, int32_t length,           \
                               int32_t* number, int32_t zero), (h, name, length, number, zero))  \
  X(203, 22, int32_t, xvnamfr, (::qen::ds::handle* h, int32_t how), (h, how))                    \
  X(203, 23, int32_t, xvnamei, (::qen::ds::var_desc* d), (d))                                    \
  X(203, 24, int32_t, xvnameu, (::qen::ds::handle* h, int32_t var, const ::qen::ds::var_desc* d), \
    (h, var, d))                                                                                 \
  X(203, 25, int32_t, xvputt, (::qen::ds::handle* h, int32_t count,                              \
                               const ::qen::ds::var_desc* descs), (h, count, descs))             \
  X(203, 26, int32_t, xvgett, (::qen::ds::vector* v), (v))                                       \
  X(203, 27, int32_t, xostmt, (int32_t operation), (operation))                                  \
  X(203, 28, int32_t, xvsele, (::qen::ds::handle* h), (h))

QEN_DECLARE_STUBS(QEN_M203_SERVICES)
