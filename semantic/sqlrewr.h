// The planner's tree rewriting routines: AND-ing conditions into slots, orienting and
// swapping operands, temporary select items, column and function references turned into
// the name and function nodes a table-level condition needs and back, and unlinking steps.
#pragma once
#include <cstdint>

#include "records/ds_ref.h"
#include "records/leaf_func.h"
#include "records/sql_node.h"

struct SQLGCB;
struct join_keys;
struct format_spec;
namespace qen {
struct fn_args;
}

void sqlmand(SQLGCB* gcb, sql_node* source, int32_t source_index, sql_node* target, int32_t target_index);
void sqlmako(SQLGCB* gcb, sql_node* comparison, const tagset_bits* tags);
// The comparison that holds with its operands exchanged: `a < b` is `b > a`; an equality
// or inequality stays itself. Any other kind gives 0 (its operands cannot be exchanged).
inline uint16_t mirrored_comparison(uint16_t kind) {
  switch (kind) {
    case NK_CEQ: case NK_CNE: case NK_CTEQ: case NK_CTNE: return kind;
    case NK_CLT: return NK_CGT;
    case NK_CGT: return NK_CLT;
    case NK_CLE: return NK_CGE;
    case NK_CGE: return NK_CLE;
    case NK_CTLT: return NK_CTGT;
    case NK_CTGT: return NK_CTLT;
    case NK_CTLE: return NK_CTGE;
    case NK_CTGE: return NK_CTLE;
    default: return 0;
  }
}
void sqlswap(SQLGCB* gcb, join_keys* keys, sql_node* join);

sql_node* sqltmx(SQLGCB* gcb, sql_node* expression, const char* name, int32_t name_length,
                 sql_node* parent, int32_t index);
sql_node* sqltmxa(SQLGCB* gcb, sql_node* expression, const char* name, int32_t name_length,
                  sql_node* parent, int32_t index);

void sqws2w(SQLGCB* gcb, sql_node* node);
int32_t sqwf2w(SQLGCB* gcb, sql_node* call);
void sqwf2s(SQLGCB* gcb, sql_node* func);
int32_t sqldsfn(SQLGCB* gcb, sql_node* call);

void sqldlnk(SQLGCB* gcb, sql_node* plan_node);
void sqlinfx(SQLGCB* gcb, sql_node* root, int32_t kind, sql_node* list);
