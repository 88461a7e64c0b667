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
#include <cstdint>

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

}  // namespace qen::esql
