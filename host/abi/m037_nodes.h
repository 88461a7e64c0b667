// Module 37, slots 1..19: the statement tree's node storage and the predicate-text parser.
// The other services of module 37 (tag sets, transformations, evaluation, serialisation)
// are listed in host/abi/m037_services.h from slot 20 on.
//
// Nodes come from the control block's statement pool (the auxiliary pool, then the host's
// global pool when a block has none), so a statement's tree vanishes with its pool; the
// routines below free single nodes and subtrees earlier. `sqlaloc` never returns null: a
// node that cannot be had ends the procedure as out of memory.
//
//   sqlaloc (gcb, kind)             a zeroed node of that kind
//   sqlset  (gcb, parent, i, child) child i (through continuation blocks); -1 appends; an
//                                   index at or past the count raises it to i + 1 (the extra
//                                   pointer after the last child moves along)
//   sqlfree (gcb, &node)            that node alone (and its continuation blocks)
//   sqlfret (gcb, &tree)            the node and its whole subtree
//   sqlcpy  (gcb, node)             a deep copy (inline leaf texts re-pointed, owned texts copied)
//   sqlcln  (gcb, node)             empty child slots removed, the others kept in order
//   sqlstxt (gcb, leaf, text, n)    sets a text leaf's text: inline when it fits, else a
//                                   block owned by the leaf (freed with it); 0 or out of memory
//   xowypars(gcb, text, n, &tree)   parses predicate text into a condition tree; 0, or a
//                                   negative code after an error message on the log. It
//                                   overwrites gcb->parse_tree (callers save and restore it)
#pragma once
#include <cstdint>

#include "host/abi/binding.h"

struct SQLGCB;
struct sql_node;

inline constexpr int32_t kPredicateSyntax = static_cast<int32_t>(0x8001D020u);

#define QEN_M037_NODES(X)                                                                      \
  X(37, 1, sql_node*, sqlaloc, (SQLGCB * gcb, int32_t kind), (gcb, kind))                      \
  X(37, 2, void, sqlset, (SQLGCB * gcb, sql_node* parent, int32_t index, sql_node* child),     \
    (gcb, parent, index, child))                                                               \
  X(37, 3, void, sqlfree, (SQLGCB * gcb, sql_node** node), (gcb, node))                        \
  X(37, 4, void, sqlfret, (SQLGCB * gcb, sql_node** tree), (gcb, tree))                        \
  X(37, 5, sql_node*, sqlcpy, (SQLGCB * gcb, sql_node* node), (gcb, node))                     \
  X(37, 6, void, sqlcln, (SQLGCB * gcb, sql_node* node), (gcb, node))                          \
  X(37, 7, int32_t, sqlstxt, (SQLGCB * gcb, sql_node* leaf, const char* text, int32_t length), \
    (gcb, leaf, text, length))                                                                 \
  X(37, 8, int32_t, xowypars, (SQLGCB * gcb, const char* text, int32_t length,                 \
                               sql_node** tree), (gcb, text, length, tree))

QEN_DECLARE_STUBS(QEN_M037_NODES)
