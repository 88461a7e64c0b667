// Module 31, the scanner: the statement source of a procedure (the program text, a pushed
// text, or lines pulled from a caller's line reader) and its tokens.
//
//   xalanch (task)                       the statement scanner of the procedure (the program's)
//   xtrakcp (task)                       a new scanner with no text; null when none can be made
//   xtrakdp (scanner)                    deletes a scanner made by xtrakcp
//   xttksp  (scanner, option, on)        sets a scanner option (kept; no option changes tokens)
//   xttscri (scanner, getline, block)    lines come from getline(block, buffer, &length) (256
//                                        bytes at most, length -1 at the end); getline answers
//                                        1 when the bytes continue on the next call (a longer
//                                        line comes in pieces), else 0
//   xttpshi (scanner)                    prepares a push; xttpsh (scanner, text, n) pushes text:
//                                        until xttpshe, reads come from it alone
//   xttpshe (scanner)                    ends the pushed text; 0
//   xttk    (scanner)                    the next token (valid until the next call), or null
//   xtokstr (token, out)                 the token's value (strings unquoted, doubled quotes
//                                        made single) into out (length + 1 bytes); its length
//   xhqrel  (scanner, level, n)          release level around a parse; 0
//
// Source files a host component hands to the SQL procedure (embedded submission):
//   xneopen (path)                       a source file over a file, or null when it cannot be read
//   xnelines (text, length)              a source file over lines (separated by newlines)
//   xneread (file, buffer, capacity, &n) the next piece of the current line: 0 when the line
//                                        ends with it, 1 when more of the same line follows;
//                                        n = -1 (result 0) at the end of the file
//   xneseek (file, code)                 -5: back to the start; 0, or 0x80000000 for another code
//   xneclose (file)                      deletes a source file; 0
//
// Token kinds: 1 ";", 2 name, 3 number, 4 quoted string, 5 special (operators and
// punctuation), 30 end of text, 65467 a malformed token (unterminated string).
#pragma once
#include <cstdint>

#include "host/abi/binding.h"

namespace qen {
struct host_task;
}

enum : uint16_t {
  TK_SEMI = 1,
  TK_NAME = 2,
  TK_NUMBER = 3,
  TK_STRING = 4,
  TK_SPECIAL = 5,
  TK_END = 30,
  TK_ERROR = 65467,
};

struct scan_token {
  uint16_t kind;
  char quote;         // strings: ' or "
  char suffix[3];     // strings: "D", "T", "DT", "X", "N" or empty (upper case, NUL ended)
  int32_t length;     // bytes of the token as written
  const char* bytes;  // the token as written
  int32_t line;       // from 1
  int32_t column;     // from 1
  double number;      // numbers: the value
  const char* value;  // the value xtokstr gives
  int32_t value_length;
};

using scan_getline = int32_t (*)(void* block, char* buffer, int32_t* length);

#define QEN_M031_SCANNER(X)                                                                     \
  X(31, 1, void*, xalanch, (::qen::host_task * task), (task))                                   \
  X(31, 2, void*, xtrakcp, (::qen::host_task * task), (task))                                   \
  X(31, 3, int32_t, xtrakdp, (void* scanner), (scanner))                                        \
  X(31, 4, int32_t, xttksp, (void* scanner, int32_t option, int32_t on), (scanner, option, on)) \
  X(31, 5, int32_t, xttscri, (void* scanner, scan_getline getline, void* block),                \
    (scanner, getline, block))                                                                  \
  X(31, 6, int32_t, xttpshi, (void* scanner), (scanner))                                        \
  X(31, 7, int32_t, xttpsh, (void* scanner, const char* text, int32_t length),                  \
    (scanner, text, length))                                                                    \
  X(31, 8, int32_t, xttpshe, (void* scanner), (scanner))                                        \
  X(31, 9, scan_token*, xttk, (void* scanner), (scanner))                                       \
  X(31, 10, int32_t, xtokstr, (const scan_token* token, char* out), (token, out))               \
  X(31, 11, int32_t, xhqrel, (void* scanner, int32_t level, int32_t n), (scanner, level, n))    \
  X(31, 12, void*, xneopen, (const char* path), (path))                                         \
  X(31, 13, void*, xnelines, (const char* text, int32_t length), (text, length))                \
  X(31, 14, int32_t, xneread, (void* file, char* buffer, int32_t capacity, int32_t* length),    \
    (file, buffer, capacity, length))                                                           \
  X(31, 15, int32_t, xneseek, (void* file, int32_t code), (file, code))                         \
  X(31, 16, int32_t, xneclose, (void* file), (file))

QEN_DECLARE_STUBS(QEN_M031_SCANNER)
