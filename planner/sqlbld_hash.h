// Hash-join choice and sizing (sqlbld_hash.cpp): the memory model's routines and the
// choice that plan building asks for each inner equijoin.
#pragma once
#include <cstdint>

struct SQLGCB;
struct sql_node;
struct hash_join_params;

int32_t isa_prime(int32_t n);
// The largest prime not above n; 0 below 2.
int32_t nearest_prime(int32_t n);
// Partitions with k pages for `build_bytes` of build rows (g bytes a row in a page, e a
// table entry); -1 when an entry does not fit a page.
int32_t calc_mno(SQLGCB* gcb, int32_t g, int32_t e, double build_bytes, int32_t k);
// Slots of a table of `pages` pages beside m partitions (a prime), 0 or -1.
int32_t calc_mhc(SQLGCB* gcb, int32_t e, int32_t m, int32_t pages);
// The descriptor of a hash join for the join, or null when it stays merged.
hash_join_params* handle_jm(SQLGCB* gcb, sql_node* join);
// Ends the pool that reserved the statement's partition pages.
void end_hash_pool(SQLGCB* gcb);
