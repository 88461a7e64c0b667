// Module 37, the common SQL services beyond node storage (host/abi/m037_nodes.h has the
// node routines, slots 1..19): tag sets, the tree transformations, evaluation and WHERE
// installation, tree serialisation for stored views, CHECK condition records.
//
// Tag sets are 32 bytes (tag n, 1..256, at bit (n-1) % 32 of 32-bit word (n-1) / 32);
// the services take any 32-byte set, so they are passed as plain addresses.
//
//   xowxtgi..xowxtgn   clear, add, copy, union, a-without-b, equal, contains, disjoint,
//                      empty, member count; tags outside 1..256 are ignored
//   xowxtgw (s)        lowest member n given as n - 1 (its entry index); -1 when empty
//   xowxtgp (s, count, buffer, size)  members up to count as text ("1-3 7 9"), at most
//                      size - 1 characters, ending in "..." when cut; returns buffer
//   sqltran (gcb, node, trace)  comparison chains folded, IN value lists kept to literals
//                      and literal ranges in ascending order (other elements become
//                      comparisons of their own); idempotent; 0 or a negative code
//   sqwrnge (gcb, comparison)   a comparison of more than two operands becomes x IN
//                      (range) for literal ends of three, else the AND of neighbouring pairs
//   sqweval (tree, table or null, work or null)  1 holds, 0 not; `work`, a zeroed node,
//                      receives the value as LITN (-8) or LITC. Errors: without a table
//                      a longjmp to the task's recovery point (else 0); with one, negative
//   sqwnew (gcb, table, condition)  a private copy of the condition becomes the handle's
//                      installed WHERE (columns checked now), flag kFlagFilter set; free
//                      it with sqwfree; negative: failure, the handle unchanged
//   sqwcond (condition, length, table, record)  length 0: an installed WHERE tree;
//                      length > 0: a check_form's bytes; 1, 0 or negative
//   sqwtput (tree, pool, &first)  pieces whose bytes are a 4-byte little-endian body
//                      length and the body (first 5 bytes = last 5 bytes)
//   sqwtget (gcb, body, length, root)  body without its length word, into an empty node
//                      (kind 0 from sqlaloc); kTreeDamaged and the root unchanged when the
//                      body is damaged in any way
//   xowsay (pool, condition, width, width, &word, &first)  condition text in pieces of
//                      at most width characters; word set to 0
//   xowrinit / xowrcpyt / xowrfret  a CHECK condition as a check_form in the task's pool
#pragma once
#include <cstdint>

#include "host/abi/binding.h"
#include "host/abi/m203_dataset.h"

struct SQLGCB;
struct sql_node;

namespace qen::sqlsvc {

// A piece of serialised text or tree in a pool: `sqwtput` writes the tree as a chain.
struct tree_piece {
  tree_piece* next;
  int32_t length;
  uint8_t bytes[4];  // `length` bytes from here
};

// A piece of condition text made by `xowsay`.
struct text_piece {
  text_piece* next;
  int32_t words[3];  // line number from 1, column from 1, 0
  int32_t length;
  char text[4];      // `length` characters from here, then a NUL
};

// A CHECK condition in the constraint record's host form (word +20 of the record): the
// serialised tree body, self-contained, so the table services may keep it with the
// table and test records with `sqwcond` (bytes, length, handle, record).
struct check_form {
  char tag[4];       // "QCHK"
  int32_t length;    // bytes of the body
  uint8_t bytes[4];  // `length` bytes from here
};

// Codes of the serialised-tree reader and of the services that use it.
inline constexpr int32_t kTreeDamaged = static_cast<int32_t>(0x8001D00Eu);  // body not readable
inline constexpr int32_t kTreeNoMemory = static_cast<int32_t>(0x80000803u);

}  // namespace qen::sqlsvc

#define QEN_M037_SERVICES(X)                                                                     \
  X(37, 20, void, xowxtgi, (void* set), (set))                                                   \
  X(37, 21, void, xowxtgs, (void* set, int32_t n), (set, n))                                     \
  X(37, 22, void, xowxtga, (void* destination, const void* source), (destination, source))       \
  X(37, 23, void, xowxtgu, (void* destination, const void* source), (destination, source))       \
  X(37, 24, void, xowxtgt, (void* destination, const void* a, const void* b),                    \
    (destination, a, b))                                                                         \
  X(37, 25, int32_t, xowxtge, (const void* a, const void* b), (a, b))                            \
  X(37, 26, int32_t, xowxtgc, (const void* a, const void* b), (a, b))                            \
  X(37, 27, int32_t, xowxtgd, (const void* a, const void* b), (a, b))                            \
  X(37, 28, int32_t, xowxtgm, (const void* set), (set))                                          \
  X(37, 29, int32_t, xowxtgn, (const void* set), (set))                                          \
  X(37, 30, int32_t, xowxtgw, (const void* set), (set))                                          \
  X(37, 31, char*, xowxtgp, (const void* set, int32_t table_count, char* buffer, int32_t size),  \
    (set, table_count, buffer, size))                                                            \
  X(37, 32, int32_t, sqltran, (SQLGCB * gcb, sql_node* stmt, int32_t trace), (gcb, stmt, trace)) \
  X(37, 33, int32_t, sqwrnge, (SQLGCB * gcb, sql_node* comparison), (gcb, comparison))          \
  X(37, 34, int32_t, sqweval, (sql_node * tree, ::qen::ds::handle* table, sql_node* work),       \
    (tree, table, work))                                                                         \
  X(37, 35, int32_t, sqwnew, (SQLGCB * gcb, ::qen::ds::handle* table, sql_node* condition),      \
    (gcb, table, condition))                                                                     \
  X(37, 36, int32_t, sqwtput, (sql_node * tree, ::qen::host_pool* pool,                          \
                               ::qen::sqlsvc::tree_piece** first), (tree, pool, first))          \
  X(37, 37, int32_t, sqwtget, (SQLGCB * gcb, const uint8_t* body, int32_t length,                \
                               sql_node* root), (gcb, body, length, root))                       \
  X(37, 38, int32_t, sqwcfnc, (void* context, sql_node* call, const char* name, int32_t length), \
    (context, call, name, length))                                                               \
  X(37, 39, int32_t, xowsay, (::qen::host_pool* pool, sql_node* condition, int32_t width,        \
                              int32_t width2, int32_t* word, ::qen::sqlsvc::text_piece** first), \
    (pool, condition, width, width2, word, first))                                               \
  X(37, 40, int32_t, xowrinit, (::qen::host_task* task, int32_t flags), (task, flags))           \
  X(37, 41, ::qen::sqlsvc::check_form*, xowrcpyt, (::qen::host_task* task, sql_node* condition), \
    (task, condition))                                                                           \
  X(37, 42, void, xowrfret, (::qen::host_task* task, ::qen::sqlsvc::check_form** copy),         \
    (task, copy))                                                                                \
  X(37, 43, int32_t, sqwcond, (const void* condition, int32_t length, ::qen::ds::handle* h,      \
                               const uint8_t* record), (condition, length, h, record))           \
  X(37, 44, void, sqwfree, (void* where), (where))

QEN_DECLARE_STUBS(QEN_M037_SERVICES)
