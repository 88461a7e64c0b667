// Index-join choice of plan building: whether an equijoin reads one input through an
// index of its table, and the index probe it then reads.
#pragma once
#include <cstdint>

struct SQLGCB;
struct sql_node;
struct join_keys;

// For a join whose keys `jk` were found: 1 when it becomes an index join (inputs possibly
// exchanged, the probe built and hung in the keys and in the probed scan), 0 when it does
// not (the inputs as they were), -1 when the probe could not be built. `notes` on: the
// chosen index is named in the log.
int32_t plan_index_join(SQLGCB* gcb, sql_node* join, join_keys* jk, int32_t notes);
