// Closing the tables of a part the database now reads (close_files.cpp).
#pragma once
#include <cstdint>

struct SQLGCB;
struct tagset_bits;

// Closes the host's open handle of every table of the statement whose tags meet the
// part's; 0, or the first failing close's code.
int32_t close_files(SQLGCB* gcb, const tagset_bits& part_tags);
