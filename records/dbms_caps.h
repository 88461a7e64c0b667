// The descriptor of an external database that the DBMS SQL text generator writes for, and
// the dialect record that the database's pass-through engine supplies: capability flags
// that choose the generator's texts and the map of host function names to the database's.
// The engine fills the capabilities record when it connects; the text generator reads it
// and talks to the engine's name callback through the descriptor's name-in and name-out
// fields. Both modules include this header, so its layout is fixed here.
#pragma once
#include <cstdint>

// One host function the database also knows, under its own name (104 bytes).
struct fnmap_entry {
  char host_name[32];
  int32_t host_name_len;
  char dbms_name[52];
  int32_t dbms_name_len;
  uint32_t flags;           // bits 0x1 and 0x8 are read by the function writer
  int32_t special_handler;  // nonzero: the engine's function handler writes the whole call
  int32_t reserved;
};
static_assert(sizeof(fnmap_entry) == 104);

// How the database is told to group and order character values by their bytes.
enum : int32_t {
  DBKEYS_NONE = 0,            // it cannot be: character keys stay with the host
  DBKEYS_COLLATE_C = 1,       // " collate \"C\"" after the key
  DBKEYS_COLLATE_BINARY = 2,  // " collate binary" after the key
  DBKEYS_BINARY = 3,          // "binary " before the key
};

// How the host's equality of two number columns (a missing value equal to a missing value)
// is written.
enum : int32_t {
  DBJOIN_GUARDED = 0,    // "(a = b or a is null and b is null)"
  DBJOIN_COALESCED = 1,  // one equality of coalesced keys, which the database can hash
};

// The database's dialect: capability flags, two words the generator does not read, the
// function map (`functions` points at `function_count` entries held by the engine), the
// byte order of character keys and the form of key equalities.
struct dbms_capabilities {
  uint32_t cap_flags;
  int32_t word1;
  int32_t word2;
  int32_t function_count;
  const fnmap_entry* functions;
  int32_t character_keys;  // DBKEYS_*
  int32_t join_keys;       // DBJOIN_*
};

// Capability flag bits (the generator chooses texts by them; which bits a database has is
// the engine's business).
enum : uint32_t {
  DBCAP_OJ_STAR_EQ = 0x1,            // outer joins in WHERE with " *= " / " =* "
  DBCAP_OJ_PLUS = 0x2,               // outer joins in WHERE with " (+)"
  DBCAP_OJ_ESCAPE = 0x10,            // outer joins in the "{oj " ... "}" escape
  DBCAP_NO_NESTED_OJ = 0x20,
  DBCAP_CONCAT_WORD = 0x40,          // " CONCAT "
  DBCAP_CONCAT_PLUS = 0x80,          // " + "
  DBCAP_NO_FUNCTIONS = 0x100,
  DBCAP_NO_WHERE = 0x200,
  DBCAP_DELETE = 0x4000,
  DBCAP_UPDATE = 0x1000,             // UPDATE and INSERT text may be written (no dialect sets it)
  DBCAP_CONCAT_FUNC = 0x8000,        // " CONCAT(" a " , " b ") "
  DBCAP_LIBREF_NAMES = 0x10000,
  DBCAP_CREATE = 0x20000,
  DBCAP_NO_HEX_LITERALS = 0x100000,  // character literals never need the hexadecimal form
  DBCAP_MISSING_LITERALS = 0x400000,
  DBCAP_DATE_ARITH = 0x800000,
  DBCAP_NO_WHOLE_STMTS = 0x01000000,
  DBCAP_UNQUALIFIED = 0x40000000,
  // Character values compare by their collation, which may ignore case: comparisons are
  // written over the values' bytes (`binary`), and character values are not grouped or
  // made distinct there.
  DBCAP_BYTE_COMPARE = 0x10000000,
  // CREATE TABLE ... AS takes the query without parentheses.
  DBCAP_BARE_CREATE_AS = 0x20000000,
  // A column that CREATE TABLE ... AS computes has no type unless its value is cast.
  DBCAP_UNTYPED_COMPUTED = 0x2000,
  // LIKE ignores case.
  DBCAP_CASE_BLIND_LIKE = 0x80000000,
  DBCAP_NULL_SMALLEST = 0x400,       // NULL sorts before every value (last when descending)
  DBCAP_NULLS_FIRST = 0x800,         // ORDER BY takes " nulls first" and " nulls last"
  // The operands of a compound SELECT are plain SELECTs (a nested set operation is read
  // from a derived table), and EXCEPT and INTERSECT have no ALL form.
  DBCAP_PLAIN_COMPOUND = 0x02000000,
};

struct dbms_connection;  // the pass-through connection record

// What the caller hands the text generator for one run, and what the name callback fills.
struct dbms_caps {
  char name_out[100];          // the database's form of the name or literal asked for
  int32_t name_out_len;
  char name_in[32];            // the host's name handed to the callback
  int32_t name_in_len;
  int32_t callback_word;       // in: host field type of the column; out: literal-kind flags
  void* table_handle;          // open handle of the table whose name or column is asked for
  dbms_connection* connection;
  double literal_value;        // modes 2, 3, 4, 14, 15, 16
  void* handler_record;        // handler_call_args of a function handler call (mode 8)
  const dbms_capabilities* capabilities;
  uint32_t call_flags;         // 0x1 table-name callback of the column writer; 0x4/0x8/0x10 mode 13 pieces
  char libref[8];              // mode 10
  char saved_name[100];        // name-out text of the table being created
  int32_t saved_name_len;
  // The engine's name callback (mode, this descriptor): 0 with name_out filled, nonzero
  // when the database has no form for what was asked. Filled by the engine with the
  // descriptor; a descriptor without one makes every name unsayable.
  int32_t (*name_callback)(int32_t mode, dbms_caps* caps);
};

// Name callback modes.
enum : int32_t {
  NAMECB_COLUMN = 1, NAMECB_DATE = 2, NAMECB_TIME = 3, NAMECB_DATETIME = 4, NAMECB_TABLE = 6,
  NAMECB_ALIAS = 7, NAMECB_HANDLER = 8, NAMECB_TABLE_LIBREF = 10, NAMECB_TABLE_MISSING = 12,
  NAMECB_CREATE_PIECE = 13, NAMECB_DAYS = 14, NAMECB_TIMES = 15, NAMECB_DATETIMES = 16,
  // A character value compared and ordered by its bytes without its trailing blanks: the
  // text before it (call_flags 0x4) and after it (0x10); name_in holds its width.
  NAMECB_BYTE_VALUE = 17,
};

// Literal-kind flags the callback reports in callback_word.
enum : uint32_t {
  NAMECB_LIT_DATE = 0x80, NAMECB_LIT_DATETIME = 0x100, NAMECB_LIT_TIME = 0x200,
  NAMECB_LIT_NONE = 0x800, NAMECB_LIT_TRIM = 0x1000,
  NAMECB_LIT_NO_NULLS = 0x2000,  // a column the database declares NOT NULL
};
