// The records the host and the view engine (module `qenesql`) exchange: the out record
// of the engine's named entry, the engine vector the entry builds, the library nodes of
// the libraries assigned to the engine, and the parsed SQLDEBUG option block.
//
// The engine vector is a record of 189 words. The host names each routine by the byte
// offset it has on a 4-byte-word layout (12 `eshterm`, 28 `eshlasg`, ...); here word
// n is the routine at byte offset 4n, each word wide enough for a routine address. Word
// 0 holds the tag "ESQL", word 188 the head of the library node list; a word the engine
// does not fill stays null, and the host refuses a request whose routine is null.
#pragma once
#include <cstddef>
#include <cstdint>

struct sql_node;

namespace qen::esql {

inline constexpr int32_t kVectorWords = 189;
inline constexpr int32_t kAttributeCount = 42;

// Words of the vector (byte offset / 4).
enum vector_word : int32_t {
  kTag = 0,
  kSecond = 1,
  kEshterm = 3,
  kEshlasg = 7,
  kEshldas = 8,
  kEsoclos = 26,
  kEsoopen = 29,
  kEspars = 30,
  kEspfre = 31,
  kEsoropn = 32,
  kEsvallv = 36,
  kEsvprjl = 42,
  kEsvprjd = 43,
  kEsvprje = 44,
  kEsvnamf = 45,
  kEsoadd = 48,
  kEsodel = 50,
  kEsoforc = 51,
  kEsoget = 52,
  kEsoinfo = 53,
  kEsonote = 56,
  kEsoordr = 57,
  kEsopnt = 58,
  kEsoreca = 59,
  kEsoupd = 61,
  kEsowset = 65,
  kEsptest = 144,
  kLibraryList = 188,
};

struct engine_vector {
  void* words[kVectorWords];
};

// Out record of the named entry: the vector's second word, the attribute table, the
// vector, and where the entry's result goes.
struct entry_out {
  void* second_word;
  const uint16_t* attributes;
  engine_vector* vector;
  int32_t* result;
};

// One library reference assigned to the engine.
struct eng_lib_node {
  eng_lib_node* next;
  char libref[8];
  char engine_text[8];     // the first 8 bytes of the library's option text, blank padded
  int32_t flag_word;       // as the host passed it at assignment
  char option_text[200];   // the rest of the option text, lower-cased, blank padded
};

// The parsed SQLDEBUG= data-set option (204 bytes).
struct sqldebug_block {
  int32_t debug_word;
  char debug_text[200];    // NUL-padded; empty when the value was a number
};
static_assert(sizeof(sqldebug_block) == 204);

// The part of the host's open request that the option parser fills.
struct open_request_options {
  sqldebug_block* sqldebug;  // null when the open named no SQLDEBUG=
};

// The host's open request for a view (what the engine reads of it).
struct open_request {
  open_request_options options;  // SQLDEBUG=, filled by the option parser
  char libref[8];
  int16_t name_length;
  char name[32];
  int16_t word40;                // copied into the information block
  int32_t word52;                // copied into the information block
  uint32_t open_mode;            // 0x1 input; one of 0x10000008 update; one of 0x5800000 random access
  int32_t sort_area[2];          // handed to information request 27 at open
  void* task;                    // the host task whose pool holds the control block
  const int16_t* attribute_source;  // 48 half-words, or null
  void* member;                  // the member the host opened, used when the library has no node
};

// One entry of the host's column list.
struct column_entry {
  int32_t offset;
  int32_t length;
  int16_t host_word;
  int16_t type;                  // 1 numeric, 2 character
};
static_assert(sizeof(column_entry) == 12);

// The host's open record, filled by the open.
struct open_record {
  int32_t row_length;
  uint32_t flag_word;            // 0x2: a table under the view loses characters
  column_entry* column_list;     // the host's, filled by the column list
  void** descriptors;            // the host's, one slot per column
  void* esdcb;
  int32_t column_count;
  int32_t longest_name;
  int32_t record_id_length;
  char blanks[8];
  int16_t label_length;
  char label[256];
  void* info_words[2];
  void* row;                     // the host's row for add and update
};

// A row request.
struct row_request {
  open_record* open;
  void* record_id_record;        // the view's record id (out)
  void* record_id_buffer;        // where a noted record id goes
  void* row;                     // the delivered row (out)
  int64_t number;                // record number counted from 1
  uint8_t flags;
  int32_t kind;
};

// Row request kinds.
enum : int32_t {
  kReqFirst = 1, kReqById = 2, kReqEnd = 3, kReqNumber = 4, kReqPrevious = 5, kReqRelative = 6,
  kReqCurrent = 7, kReqNext = 9, kReqContinue = 11, kReqByIdPlain = 102,
};

using esoopen_fn = int32_t (*)(engine_vector* vector, open_record* record, open_request* request);
using esoclos_fn = int32_t (*)(open_record* record, int32_t flags);
using esorow_fn = int32_t (*)(row_request* request);
using esoinfo_fn = int32_t (*)(open_record* record, int32_t item, void* out);
using esorecord_fn = int32_t (*)(open_record* record);
using esoropn_fn = int32_t (*)(open_record* record, uint32_t mode);
using esoordr_fn = int32_t (*)(open_record* record, int32_t word, int32_t count, const int32_t* columns,
                               int32_t last);
// The column list's callback: (host data, column name, name length, the host's column
// list, position from 1); nonzero leaves the column without a description.
using esvprjl_callback = int32_t (*)(void* host_data, const char* name, int32_t name_length, column_entry* list,
                                     int32_t position);
using esvprjl_fn = int32_t (*)(open_record* record, esvprjl_callback callback, void* host_data);
using esowset_fn = int32_t (*)(open_record* record, sql_node* tree);
// The answer of a WHERE that did not go into the view whole: the host applies it itself.
inline constexpr int32_t kNotAllPushed = 0x1F805;
using esvprje_fn = int32_t (*)(open_record* record, int32_t* out);
using esvnamf_fn = int32_t (*)(open_record* record, int32_t flags);
using esoreca_fn = int32_t (*)(open_record* record, void* row);

// The SQL statement interface. The caller's interface table: word n is the routine at
// byte offset 4n (76 connect ... 112 isexecute).
enum interface_word : int32_t {
  kSiConnect = 19, kSiDisconnect = 20, kSiTerminate = 21, kSiPrepare = 22, kSiDescribe = 23,
  kSiFetch = 24, kSiDestroy = 25, kSiExecute = 26, kSiIsSelect = 27, kSiIsExecute = 28,
};
struct interface_table {
  void* words[29];
};

// The caller's record of a connection.
struct espt_vector {
  void* connection;              // out: the connection record
  int32_t connect_text_length;   // a statement run at connect, or none
  const char* connect_text;
  int32_t rc_text_length;        // out: the last code in decimal
  const char* rc_text;
  int32_t message_length;        // out: its message
  const char* message;
  int64_t out_word;              // out: rows processed after execute, -1 after a failure
  void* pool_owner;              // the host task whose pool serves the connection, or null
};

// One column described to the caller (448 bytes).
struct column_descriptor {
  int16_t type;                  // 0: 1 numeric, 2 character
  int16_t pad2;
  int32_t length;                // 4: the column length for character, 8 for numeric
  int32_t pad8;
  int16_t name_length;           // 12
  char name[32];                 // 14
  int16_t name_length2;          // 46
  char name2[32];                // 48
  int16_t label_length;          // 80
  char label[256];               // 82
  int16_t format_length;         // 338
  char format[32];               // 340
  int16_t format_width;          // 372
  int16_t format_decimals;       // 374
  int16_t informat_length;       // 376
  char informat[32];             // 378
  int16_t informat_width;        // 410
  int16_t informat_decimals;     // 412
  char pad414[18];
  void* buffer;                  // 432: where fetch puts the value (set by the caller)
  char pad440[8];
};
static_assert(offsetof(column_descriptor, name) == 14 && offsetof(column_descriptor, label) == 82 &&
              offsetof(column_descriptor, format) == 340 && offsetof(column_descriptor, informat) == 378 &&
              offsetof(column_descriptor, buffer) == 432 && sizeof(column_descriptor) == 448);

using esptest_fn = int32_t (*)(interface_table* table);
using si_connect_fn = int32_t (*)(espt_vector* caller);
using si_prepare_fn = int32_t (*)(espt_vector* caller, const char* text, int32_t length, void** statement,
                                  int32_t* columns);
using si_describe_fn = int32_t (*)(void* statement, column_descriptor* columns);
using si_statement_fn = int32_t (*)(void* statement);
using si_execute_fn = int32_t (*)(espt_vector* caller, const char* text, int32_t length);

using eshterm_fn = int32_t (*)(engine_vector* vector);
using eshlasg_fn = int32_t (*)(engine_vector* vector, const char* libref, const char* engine,
                               const char** option_text, int32_t* option_length, int32_t ignored,
                               int32_t* flag_word);
using eshldas_fn = int32_t (*)(engine_vector* vector, const char* libref);
using espars_fn = int32_t (*)(void* ignored1, void* ignored2, void* scanner, int32_t* token_count,
                              open_request_options* request);
using espfre_fn = int32_t (*)();

// Codes of the entry and the hooks.
inline constexpr int32_t kNoMemory = static_cast<int32_t>(0x80000803u);
inline constexpr int32_t kOwnEngineName = static_cast<int32_t>(0x8002E003u);
inline constexpr int32_t kAssigned = 0x0002E003;
inline constexpr int32_t kUnknownOption = static_cast<int32_t>(0x80003816u);
inline constexpr int32_t kBadOptionValue = static_cast<int32_t>(0x80003817u);
inline constexpr int32_t kOpenFailed = static_cast<int32_t>(0x8042E001u);
inline constexpr int32_t kNotAvailable = static_cast<int32_t>(0x8000080Bu);
inline constexpr int32_t kNoCurrentRow = static_cast<int32_t>(0x8041F80Bu);
inline constexpr int32_t kEndOfRows = 0x801;
inline constexpr int32_t kBeforeFirst = 0x1C801;
inline constexpr int32_t kOperatorError = static_cast<int32_t>(0x8001C80Bu);
inline constexpr int32_t kSiFailed = static_cast<int32_t>(0x8002E00Au);
inline constexpr int32_t kSiQueryExecuted = static_cast<int32_t>(0x8002E00Cu);
inline constexpr int32_t kSiPassThrough = static_cast<int32_t>(0x8002E00Du);
inline constexpr int32_t kSiFailedWithText = static_cast<int32_t>(0x8002E010u);
inline constexpr int32_t kSiNoteWithText = 0x0002E011;
inline constexpr int32_t kSiOrdered = 0x0002E00D;

}  // namespace qen::esql
