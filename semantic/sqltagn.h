// Tag sets of the statement tree: which tables each node's value depends on.
#pragma once
#include <cstdint>

#include "records/ds_ref.h"

struct SQLGCB;
struct sql_node;

// Options of sqltagn.
enum : int32_t {
  TAGN_COLLECT = 0x1,       // enter unbound names into the unresolved lists
  TAGN_DROP_ITEMS = 0x4,    // remove CLST, ALST and MLST items
  TAGN_CORRELATED = 0x8,    // correlated SYM leaves keep their symbol's set
  TAGN_PREVISIT = 0x10,     // visit nodes before their children too
  TAGN_SETS_ONLY = 0x20,    // leaves untouched; SUBC includes its child 0
  TAGN_NO_LEAVES = 0x40,    // leaves untouched
};

void sqltagn(SQLGCB* gcb, int32_t options);
int32_t sqltgff(const tagset_bits* tags, sql_node* list);
