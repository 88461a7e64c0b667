// The statement's collating sequence (SORTSEQ) and its comparison with a table's.
#pragma once
#include <cstdint>

struct SQLGCB;
struct QxSt;

void sqlsseq(SQLGCB* gcb, char* name8);
void sqlpsss(SQLGCB* gcb, QxSt* step);
// sort_information: a record whose first 8 characters are the table's sort-sequence
// name and whose next 16 bits are its code.
int32_t sqlpess(const void* sort_information, const char* name8);
