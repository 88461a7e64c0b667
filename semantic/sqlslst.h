// The select-list pass: symbols for named select items (A, M and U symbols), the step
// lists CLST, ALST and MLST, alias and CALCULATED names resolved in every clause, view
// column lists, set-operation attributes, the outer join's preserved side and INTO.
#pragma once
#include <cstdint>

struct SQLGCB;
struct sql_node;

// Step slots this pass builds.
enum : int32_t { SLOT_CLST = 5, SLOT_ALST = 6, SLOT_MLST = 7, SLOT_INTO = 11 };

// Leaf flags of a SYM node set here.
inline constexpr uint32_t kSymCorrelatedRef = 0x2;
inline constexpr uint32_t kSymPlainCopy = 0x4;
inline constexpr uint32_t kSymCalculated = 0x40;

void sqlasgn(SQLGCB* gcb);
void asgn_step(SQLGCB* gcb, sql_node* step, int32_t flag);
void asgn_sort(SQLGCB* gcb, sql_node* step, int32_t flag);
void asgn_view(SQLGCB* gcb, sql_node* step, int32_t flag);
void asgn_setop(SQLGCB* gcb, sql_node* step, int32_t flag);
void asgn_otrj(SQLGCB* gcb, sql_node* step, int32_t flag);
sql_node* asgn_into(SQLGCB* gcb, sql_node* into);
void build_assign(SQLGCB* gcb, sql_node* step, int32_t flag);
int32_t calc_var_in_UPDATE(SQLGCB* gcb);
int32_t calc_var_in_UPDATE_helper(SQLGCB* gcb, sql_node* expression);

// The name searches of the pass (kept in their own namespace: the resolution code has
// a `find_name` of its own).
namespace qen::slst {

// A list searched up to `count` entries (a null list is empty).
struct name_list {
  sql_node* list;
  int32_t count;
};

void set_tags(SQLGCB* gcb, sql_node* expression, sql_node* alst, int32_t alst_count, sql_node* none,
              sql_node* mlst, int32_t mlst_count);
void lookup(SQLGCB* gcb, sql_node* expression, const name_list* alias_lists, const name_list* calc_lists);
int32_t lookup_tag(SQLGCB* gcb, sql_node* name, const name_list* lists, int32_t level, int32_t calculated);
sql_node* find_name(SQLGCB* gcb, const char* text, int32_t length, int32_t number, sql_node* list,
                    int32_t count, int32_t calculated);
void inherit(SQLGCB* gcb, sql_node* asgn, sql_node* swit);
int32_t list_count(const sql_node* list);

}  // namespace qen::slst
