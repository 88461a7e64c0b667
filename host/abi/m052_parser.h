// Module 52, the SQL statement parser.
//
//   sqlstmt (gcb, &read, &syntax_error)  reads the next statement through the scanner in
//       gcb->source_track (the statement scanner when that is null) and hangs its tree in
//       gcb->parse_tree and gcb->current_stmt. read = 0 when the source holds no further
//       statement. A syntax error is written to the log ("ERROR: Syntax error at line L
//       column C: expected X, found Y."), sets syntax_error to 1 and leaves no tree; the
//       next call reads on after the failed statement. Result 0.
#pragma once
#include <cstdint>

#include "host/abi/binding.h"

struct SQLGCB;

#define QEN_M052_PARSER(X)                                                                 \
  X(52, 5, int32_t, sqlstmt, (SQLGCB * gcb, int32_t* read, int32_t* syntax_error),         \
    (gcb, read, syntax_error))

QEN_DECLARE_STUBS(QEN_M052_PARSER)
