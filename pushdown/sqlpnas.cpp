// Whole-statement push-down: whether an UPDATE, DELETE, INSERT, CREATE TABLE AS or
// CREATE VIEW is handed whole to the database behind its target's library.
//
// The driver asks before the statement is resolved and typed, when its names are not yet
// known to be the table's columns: nothing is offered then (a name the database took for
// something else could change other rows). A DELETE on a DBMS library is offered once it
// has been checked, by the planner's pass-through hook (sqlpsel.cpp); UPDATE, INSERT and
// the CREATE statements have no text writer and take the normal road.
#include "pushdown/sqlpnas.h"

int32_t sqlpnas(SQLGCB*, int32_t) { return -1; }
