// Whole-statement push-down: whether an UPDATE, DELETE, INSERT, CREATE TABLE AS or
// CREATE VIEW is handed whole to the database behind its target's library.
//
// Only native libraries exist so far, so no statement is ever handed over: every
// statement takes the normal road. The offer itself (connect, write the statement's
// text, execute) comes with the push-down of whole statements.
#include "pushdown/sqlpnas.h"

int32_t sqlpnas(SQLGCB*, int32_t) { return -1; }
