// SQLGCB, the statement control block: the one record that carries a procedure
// invocation's state from statement to statement. It is the first argument of nearly
// every routine of the four modules. Its creator allocates and frees it; a variant
// ("SQESUB", "ESDCB ", "ESPT  ") appends its own fields after the common part.
#pragma once
#include <csetjmp>
#include <cstdint>

namespace qen {
struct host_task;
struct host_pool;
}  // namespace qen

struct sql_node;
struct sql_symbol;
struct ds_ref;
struct view_association;
struct QxSt;
struct subq_entry;
struct open_file_entry;
struct SQXCGstr;
struct page_memory;
struct value_cell;
struct plan_magic;

// Status word bits.
enum : uint32_t {
  SQ_NOTE = 0x01,
  SQ_ERROR = 0x02,
  SQ_RESOLVE = 0x04,
  SQ_STOPPED = 0x08,
  SQ_FATAL = 0x10,
  SQ_INTERNAL = 0x20,
  SQ_OPEN_FAILED = 0x40,
  SQ_OUTSIDE = 0x80,
  SQ_CREATE_DBMS = 0x100,
  SQ_CREATE_OTHER = 0x200,
  SQ_FAILED_MASK = 0x3E,
};

// Run state.
enum : int32_t { RUN_RUNNING = 0, RUN_INTERRUPT = 1, RUN_STOPPED = 3 };

// Option bits.
enum : uint32_t {
  OPT_NOERRORSTOP = 0x1,
  OPT_SYNTAX_CHECK = 0x2,
  OPT_PRINT_TEXT = 0x4,
  OPT_NUMBER = 0x8,
  OPT_TIMING = 0x10,
  OPT_NOPRINT = 0x20,
  OPT_INTERPRET = 0x40,
  OPT_PROMPT = 0x80,
  OPT_LAYOUT = 0x100,
  OPT_SORT = 0x200,
  OPT_QUOTE_NAMES = 0x400,
  OPT_NO_IP_CHANGES = 0x800,
  OPT_NO_LOOP_NOTE = 0x1000,
  OPT_THREADS = 0x8000,
  OPT_NO_CONST_DATETIME = 0x20000,
};

// Debug bits.
enum : uint32_t {
  DBG_SUMMARY = 0x1,
  DBG_SELECT_LIST = 0x2,
  DBG_DATAFLOW = 0x4,
  DBG_VALUES = 0x8,
  DBG_ESTIMATES = 0x10,
  DBG_HASH = 0x20,
  DBG_RESOLVE = 0x40,
  DBG_SUBQUERY = 0x80,
  DBG_STEPS = 0x100,
  DBG_TRANSFORM = 0x200,
  DBG_PLAN_TREES = 0x400,
  DBG_TABLES = 0x800,
  DBG_TREE = 0x1000,
  DBG_METHOD = 0x4000,
};

// Statement options filled by the front end; the statement interface saves and
// restores the block whole.
struct sql_options {
  int64_t input_row_limit;   // -1: none
  int64_t output_row_limit;  // -1: none
  int64_t loop_limit;        // -1: none
  uint32_t debug_bits;
  uint32_t option_bits;
  int32_t join_method;       // 101 nested loop, 102 sort-merge, 103 hash; other: planner chooses
  int32_t page_size;         // <= 0: from the host's memory model
  int32_t long_list_threshold;
  int32_t keep_insert_open;
  int32_t keep_update_open;
  char sortseq_name[8];
  uint8_t* sortseq_tables;   // two 256-byte tables, or null
  int32_t compare_mode;      // 0 host missing-value rules, nonzero ANSI
  int32_t flow_min;
  int32_t flow_max;
  int32_t undo_policy;       // 1 NONE, 2 OPTIONAL, other REQUIRED
  int32_t reduce_put_mode;
  int32_t reduce_put_rows;
  int32_t reduce_put_values;
};

// The traversal stack: three parallel arrays from the procedure pool.
struct tstack {
  sql_node** node;
  sql_node** block;    // continuation block of the current child
  int32_t* next;       // next child index
  int32_t capacity;    // 30 at start, grown by 30
  int32_t top;         // -1 when empty
  uint32_t walk_flags;
};

struct stmt_counters {
  int64_t loop_count;      // operator calls counted against loop_limit
  int64_t loop_threshold;  // the armed limit, 0 until the first check
  int64_t rows_processed;  // SQLOBS
  int64_t checks_made;     // SQLOOPS
};

// One entry of a statement's (or the procedure's) list of open files.
enum : int32_t {
  OFE_UTILITY = 1,   // utility file: closed (and deleted) at statement end
  OFE_KEYED = 2,     // keyed store
  OFE_FREE = 3,      // reusable
  OFE_PASSTHRU = 4,  // pass-through handle
  OFE_TREE = 5,      // host tree entry
};
struct open_file_entry {
  open_file_entry* next;
  int32_t kind;
  void* handle;
};

// The INSERT or UPDATE target kept open across statements. The recorded identity comes
// first; the buffers that the operators bind to the kept handle follow.
struct kept_target {
  int32_t must_record;
  int32_t fresh_open;
  int32_t reused;
  void* handle;                 // null: nothing kept open
  int32_t open_flags;
  char libref[8];
  char name[32];
  int16_t name_length;
  int16_t options_length;
  char* options_text;
  char* physical_name;
  int32_t physical_length;
  int32_t has_open_attributes;
  uint8_t open_attributes[36];
  int32_t column_count;
  int32_t* column_numbers;
  int16_t insert_type;
  char* names;                  // UPDATE: entries of 32 characters and a 16-bit length
  int32_t has_subquery;
  int32_t name_count;
  int32_t name_capacity;
  // Bound by the INSERT and UPDATE operators.
  void* record_buffer;
  int32_t record_size;
  void* name_buffer;
  int32_t name_buffer_size;
  void* column_map;             // 4 bytes per column with an INSERT column order, else 34
  int32_t map_columns;
  int32_t has_insert_order;
  void* insert_state;
  void* zbufs[4];               // procedure-lifetime record buffers of the update path
};

// Fields of the DBMS text generator.
inline constexpr uint32_t TS_HANDED_WHOLE = 0x80000;  // the statement went whole to a database
inline constexpr uint32_t TS_ROWS_READ = 0x1000;      // the text is a query whose rows the host reads back
struct text_state_fields {
  void* dbms;                   // DBMS descriptor, or null
  uint32_t flags;
  void* words[6];
};

inline constexpr int kOpInstallers = 28;

// An installer fills the method slots of the step hung on a plan node.
using op_installer = void (*)(sql_node* node);

struct SQLGCB {
  // Header and parser fields.
  char tag[6];
  qen::host_task* host_task;
  qen::host_pool* aux_stmt_pool;
  sql_node* parse_tree;
  void* parser_words[4];       // cleared by statement initialisation
  void* parser_state;          // the parser's own word, kept across statements

  // Table and view lists.
  ds_ref* ds_list_head;
  ds_ref* ds_list_tail;
  int32_t table_count;
  view_association* view_list_head;
  view_association* view_list_tail;
  int32_t view_count;

  // Recovery point.
  std::jmp_buf stmt_jmpbuf;
  int32_t stmt_jmpbuf_armed;

  // Prompt texts: the second to fourth are the input-row, output-row and loop limits'.
  const char* prompt_texts[4];

  plan_magic* plan_magic_factors;

  sql_options opts;

  // Statement work area.
  tstack ts;
  stmt_counters counters;
  int32_t check_interval;
  int32_t check_countdown;
  void* ip_gates[2];
  op_installer op_installers[kOpInstallers];
  int32_t move_filler;
  void* operator_words[8];
  void* unresolved_lists[2];
  sql_node* current_stmt;
  sql_node* saved_tree;
  sql_symbol* symbol_tree;
  // Two words of the tree printer: the name buffer of `sqlcode` and the indent line.
  char tree_name_buffer[8];
  char* tree_indent_line;
  subq_entry* subq_root;
  open_file_entry* open_files;
  char* debug_text;            // 200-character switch text, or null
  qen::host_pool* stmt_pool;
  qen::host_pool* hash_pool;
  value_cell* value_stack;
  page_memory* xmem_ctl;
  QxSt* step_chain;
  SQXCGstr* code_unit;
  page_memory* zmem_ctl;
  int32_t zmem_budget;
  open_file_entry* proc_files;
  qen::host_pool* proc_pool;
  qen::host_pool* page_pool;
  int32_t symbol_number;
  int32_t temp_number;
  int32_t temp_symbol_number;
  uint32_t status_flags;
  int32_t xmem_budget;
  volatile int32_t run_state;
  // Three more words of the tree printer: the indent, the name table's slot, a spare.
  intptr_t tree_indent;
  void* tree_table_slot;
  void* tree_spare;
  // The SQL-text printer's state: query nesting level, a negated predicate being written,
  // and the stack of open subcalls (16 entries; top -1 when none is open).
  int32_t select_level;
  int32_t negated_list;
  int32_t subcall_top;
  sql_node** subcall_stack;
  int32_t value_stack_capacity;
  int32_t driver_mode;         // view engine: 1 read, 2 update
  void* view_driver_words[4];
  void* ip_connection;
  void* source_track;          // scanner handle of the statement source
  void* source_track_swap;     // the statement interface's scanner handle
  void* object_factory;
  void* output_manager;
  void* output_table;
  int32_t tag_scratch;
  int32_t host_capable;
  text_state_fields text_state;
  void* sym_cache;

  struct {
    int32_t flag;
    char libref[8];
    int16_t name_length;
    char name[32];
  } view_identity;

  void* constraint_words[4];
  int32_t error_limit;
  int32_t error_count;
  int64_t rows_fetched;        // SQLXOBS
  int32_t last_check;
  int32_t step_trace;
  void* select_list_bag;
  void* modifier_index;        // the data-flow pass's index of modified-column items
  int32_t prev_kind;
  int32_t prev_undo_policy;
  int32_t prev_keep_insert;
  int32_t prev_keep_update;
  void* operator_words2[8];
  kept_target kept;
  void* temp_name_state[2];
  int32_t datetime_taken;      // the three constants below are taken for this statement
  double datetime_constants[3];  // date, time, datetime
  int32_t udf_count;
  void* unknown_formats;       // PUT formats said not found in this statement (typing's list)

  int32_t stmt_bracket;        // 1 while the libraries' write transaction of the statement is open

  // Fields of the front end and of the host's parser that no module reads.
  int32_t last_stmt_kind;
  int32_t stmt_line;           // line of the statement in the program, for messages
  int32_t highest_stmt_rc;     // the highest SQLRC a statement of the loop left
};

// The embedded-submission variant.
struct SQESUB {
  SQLGCB common;
  void* input_file;
  int32_t reserved;
  int32_t at_eof;
  int32_t (*line_reader)(SQESUB* block, char* buffer, int32_t* length);
  int32_t pushed_text;
};
