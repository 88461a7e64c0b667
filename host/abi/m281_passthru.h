// Module 281, the host's explicit pass-through: CONNECT TO, DISCONNECT FROM, EXECUTE ... BY
// and the CONNECTION TO row source, over external databases reached through ODBC.
//
//   sqpterm (gcb)          ends every connection of the procedure (procedure end)
//   sqpcon  (gcb)          runs the current SCON statement: opens a named connection
//   sqpdis  (gcb)          runs the current SDIS statement: closes it
//   sqpexe  (gcb)          runs the current SEXE statement: the text goes to the database
//   sqpmacr (gcb, stmt, done)  sets SQLXRC and SQLXMSG from the statement's last result
//   sqpclos (gcb, handle)  releases a pass-through statement (open-file entries of kind 4)
//   sqprsem (gcb, EXTR)    checks a CONNECTION TO source: 0 when its connection is not open
//   sqprslv (gcb, EXTR)    prepares the source's query in the database and hangs the
//                          statement record, with its column descriptors, on the source:
//                          child 1 becomes an EXTL leaf whose `extra` word is the record.
//                          1, or 0 after an error message
//   sqpisex (gcb, connection name, name length, text, length)
//                          checks that a statement text may go to an open connection:
//                          0, or a negative code after a message
//   sqpinit (gcb)          readies the pass-through's memory (module and connection records)
//   sqpmem  (gcb, size)    a zeroed block of it, or null
//   sqpmfr  (gcb, block)   gives a block back
//   sqpissl (gcb, connection name, name length, text, length)
//                          1 when the text is a query the database answers with rows
//                          (it is prepared and described there), 0 when not, negative
//                          after a message
//
// Every failure is logged with the database's own message (passwords masked); the host
// also keeps the last database code and message in SQLXRC and SQLXMSG.
#pragma once
#include <cstdint>

#include "host/abi/binding.h"
#include "host/abi/m203_dataset.h"

struct SQLGCB;
struct sql_node;

namespace qen::passthru {

struct statement;

// One result column of a pass-through query. `desc` is the column's description as the
// resolution pass reads it (number from 1, type 1 numeric / 2 character, length, name);
// the fetch fields are the operator's: it sets `fetch_address` (null: not delivered), and
// the fetch fills `length` bytes there (a double, or blank-padded text) and sets
// `truncated` when a character value was longer than the column.
struct column {
  int16_t name_length;
  char name[34];
  int16_t label_length;
  char label[64];
  uint8_t type;              // 1 numeric, 2 character
  uint8_t flag_byte;         // 0x1: the database hands one more byte for character data;
                             // 0x2, 0x4, 0x8: a date, time or timestamp (arrives as a number);
                             // 0x10: the database says the column holds no NULL
  int32_t length;            // 8 for numbers
  int32_t produced_offset;   // in the produced row; -99 while unbound
  int64_t truncation_count;
  char* fetch_address;
  int32_t truncated;
  qen::ds::var_desc desc;
};

// A prepared pass-through query: the connection's name, the result columns and the fetch
// method. fetch (statement, changed) runs the query on its first call and then delivers
// one row into the columns' fetch addresses: 0 a row, kFetchEnd at the end of the rows,
// kFetchTruncated (a row; some character value was cut), another negative code after an
// error message.
// `changed` says the fetch addresses moved since the last call.
struct statement {
  char tag[8];               // "SQPSTMT!"
  int32_t (*fetch)(statement* s, int32_t changed);
  void* identifier;          // the database's statement handle
  int16_t connection_name_length;
  char connection_name[34];
  int32_t result_words[2];   // cleared by the caller before each fetch
  int32_t column_count;
  column* columns;
  int64_t rows_fetched;
  int32_t renamed;           // the source's column list renamed the columns
  int16_t alias_length;      // the source's alias (0: none), which qualifies its columns
  char alias[34];
  char* scratch;             // the fetch's buffer: the widest column and its NUL
};

inline constexpr int32_t kFetchEnd = 0x801;
inline constexpr int32_t kFetchTruncated = static_cast<int32_t>(0x80002011u);  // a note, not a failure
inline constexpr int32_t kPassThroughFailed = static_cast<int32_t>(0x80121043u);
inline constexpr int32_t kProducedUnbound = -99;

}  // namespace qen::passthru

#define QEN_M281_PASSTHRU(X)                                                                  \
  X(281, 3, int32_t, sqpterm, (SQLGCB * gcb), (gcb))                                          \
  X(281, 4, int32_t, sqpcon, (SQLGCB * gcb), (gcb))                                           \
  X(281, 6, int32_t, sqpdis, (SQLGCB * gcb), (gcb))                                           \
  X(281, 9, int32_t, sqpmacr, (SQLGCB * gcb, ::qen::passthru::statement* s, int32_t done),   \
    (gcb, s, done))                                                                           \
  X(281, 10, int32_t, sqpclos, (SQLGCB * gcb, void* handle), (gcb, handle))                   \
  X(281, 11, int32_t, sqpexe, (SQLGCB * gcb), (gcb))                                          \
  X(281, 12, int32_t, sqprsem, (SQLGCB * gcb, sql_node* extr), (gcb, extr))                   \
  X(281, 13, int32_t, sqprslv, (SQLGCB * gcb, sql_node* extr), (gcb, extr))                   \
  X(281, 14, int32_t, sqpisex, (SQLGCB * gcb, const char* name, int32_t name_length,          \
                                const char* text, int32_t length),                            \
    (gcb, name, name_length, text, length))                                                   \
  X(281, 15, int32_t, sqpissl, (SQLGCB * gcb, const char* name, int32_t name_length,          \
                                const char* text, int32_t length),                            \
    (gcb, name, name_length, text, length))                                                   \
  X(281, 16, int32_t, sqpinit, (SQLGCB * gcb), (gcb))                                         \
  X(281, 17, void*, sqpmem, (SQLGCB * gcb, int32_t size), (gcb, size))                        \
  X(281, 18, int32_t, sqpmfr, (SQLGCB * gcb, void* block), (gcb, block))

QEN_DECLARE_STUBS(QEN_M281_PASSTHRU)
