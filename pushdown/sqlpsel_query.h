// Implicit pass-through of queries (sqlpsel_query.cpp).
#pragma once
#include <cstdint>

struct SQLGCB;

// Replaces the parts of the current query (an SSEL statement) that one DBMS library can
// run by pass-through rows sources; 0 when a part was replaced, -1 when none was.
int32_t pass_query(SQLGCB* gcb);
