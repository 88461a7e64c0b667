// Name resolution: the pass, its scopes and FROM stack, and the lookup routines shared
// by the table pass, the scope walk, column lookup and star expansion.
#pragma once
#include <cstdint>

struct SQLGCB;
struct sql_node;
struct ds_ref;
struct view_tree;
namespace qen {
struct host_pool;
}

struct fs_entry {
  sql_node* step;
  sql_node* holder;   // the FROM list, or the step whose slot 1 is the single source
  sql_node* inner;    // SORT: the sorted query step
  int32_t first;
  int32_t end;
  int32_t kind;
};

struct rslv_scope {
  SQLGCB* gcb;
  int32_t depth;      // top entry; 0 when empty (entry 0 unused)
  fs_entry* entries;
  rslv_scope* next;
  sql_node* root;
  int32_t capacity;
};

// A source that a qualifier (or no qualifier) may denote in one lookup pass.
struct source_candidate {
  source_candidate* next;
  sql_node* source;
  const char* text;
  int32_t length;
};

// Nodes removed by a walk, freed when the walk has ended.
struct free_entry {
  sql_node* node;
  free_entry* next;
};

// NATURAL-join mark set on a join's subtree by the scope walk.
inline constexpr uint32_t NF_NATURAL = 0x4000000;
// A select item found through a qualified lookup inside an inline view.
inline constexpr uint32_t NF_ILVW_ITEM = 0x800;

void sqlrslv(SQLGCB* gcb);
void rslv_tables(SQLGCB* gcb);
void rslv_asgn(SQLGCB* gcb, sql_node* asgn);
// The next sequence number of a select-list assignment (names made after the table pass).
int32_t rslv_next_assignment(SQLGCB* gcb);
void rslv_var(rslv_scope* scope);
int32_t push_fs(rslv_scope* scope, sql_node* step, int32_t kind, sql_node* arg);
void rslv_step_var(rslv_scope* scope, sql_node* step, int32_t report);
void rslv_step_arg(rslv_scope* scope, sql_node* step, sql_node* clause, int32_t report,
                   int32_t select_count, int32_t slot);
int32_t look_from(rslv_scope* scope, sql_node* target, const char* qualifier, int32_t qlength,
                  const char* name, int32_t length, int32_t alias_flag);
int32_t look_name(SQLGCB* gcb, const char* qualifier, int32_t qlength, const char* name,
                  int32_t length, sql_node* target, sql_node* holder, int32_t first, int32_t end,
                  int32_t outer, int32_t* matches, int32_t last_level);
void look_ds(SQLGCB* gcb, const char* qualifier, int32_t qlength, sql_node* holder, int32_t first,
             int32_t end, int32_t pass, source_candidate** list);
void free_candidates(SQLGCB* gcb, source_candidate* list);
// Refuses (931, error bit) a FROM clause that gives one alias to two sources.
void check_repeated_aliases(SQLGCB* gcb, sql_node* holder, int32_t first, int32_t end);
void free_queued(SQLGCB* gcb, free_entry** list);
void queue_free(SQLGCB* gcb, free_entry** list, sql_node* node);

// Tables (rslv_ds.cpp, dsopen.cpp).
void rslv_ds(SQLGCB* gcb, sql_node* node, qen::host_pool* pool, view_tree** tree, free_entry** list);
void dsopen(SQLGCB* gcb, ds_ref* ref, int32_t role, uint32_t table_flags);

// Column lookup and stars (find_name.cpp, rslv_step_star.cpp).
sql_node* find_name(SQLGCB* gcb, const char* name, int32_t length, sql_node* step, int32_t* count);
int32_t find_in_source(SQLGCB* gcb, sql_node* source, const char* name, int32_t length,
                       sql_node* target, int32_t outer);
void rslv_step_star(rslv_scope* scope, sql_node* step);
sql_node* make_newobj(SQLGCB* gcb, sql_node* list, int32_t last);
void copy_obj(SQLGCB* gcb, sql_node* source, sql_node* list);
void allvar_tabl(SQLGCB* gcb, sql_node* list, ds_ref* ref);
void allvar_sobt(SQLGCB* gcb, sql_node* list, sql_node* sobt);
int32_t copy_one_obj(rslv_scope* scope, const char* qualifier, int32_t qlength, sql_node* list);

// Shared helpers.
void* rslv_alloc(SQLGCB* gcb, int32_t size);
void rslv_release(SQLGCB* gcb, void* p);
bool name_present(const char* text, int32_t length);
bool same_name(const char* a, int32_t alen, const char* b, int32_t blen);
void list_append(SQLGCB* gcb, sql_node* list, sql_node* item);
