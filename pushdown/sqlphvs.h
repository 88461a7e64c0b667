// Moving a view association when the data-flow pass merges a step with its input.
#pragma once
#include <cstdint>

#include "records/ds_ref.h"

struct SQLGCB;
struct sql_node;

// `kept` stays in the tree, `replaced` (the step merged away) gives up its place. The
// outputs are the flags, extra pointer and tag set the surviving node takes. 1 when an
// association was moved or dropped, else 0.
int32_t sqlphvs(SQLGCB* gcb, sql_node* kept, sql_node* replaced, uint32_t* flags, void** extra,
                tagset_bits* tags);
