// The DBMS SQL text generator's shared frame: the run state every writer uses (text
// buffer, dialect, literal context, query-context frames), the one way text is appended,
// the refusal with its reason, and the writers' entry points. `sqltxt2` (sqltxt2.cpp) is
// the entry the push-down calls; the writers are in say_expr.cpp (expressions and the
// operator table), say_leaf.cpp (literals, names, columns), say_special.cpp (special
// forms), say_function.cpp (function calls and formats) and say_join.cpp (join forms).
//
// Every writer returns 0, or a negative code when the tree cannot be said in the
// database's dialect (kRefused) or memory ran short; the first negative code travels up
// at once and the caller does not send the text.
#pragma once
#include <cstdint>
#include <vector>

#include "records/dbms_caps.h"

struct SQLGCB;
struct sql_node;
struct sql_symbol;
struct ds_ref;
namespace qen {
struct host_pool;
}

namespace dbtext {

inline constexpr int32_t kRefused = static_cast<int32_t>(0x80000000u);
inline constexpr int32_t kTextOutOfMemory = static_cast<int32_t>(0x80000803u);
inline constexpr int32_t kTextFirstCap = 257;
inline constexpr int32_t kScratchSize = 32767;
inline constexpr int32_t kSubcallSlots = 16;

// Run flags (`txt_flags`, kept in the control block's text state).
enum : uint32_t {
  TXF_OJ_NESTED = 0x2,        // an outer join over a nested join under capability 0x1
  TXF_OJ_WRITTEN = 0x10,      // an outer join was written under capability 0x20
  TXF_REFUSED = 0x100,        // the tree was refused
  TXF_LIBREF_ASKED = 0x40000, // the first table without a reference asked its library
};

// Context word of a query-context frame.
enum : uint32_t {
  CTX_NESTED = 0x1, CTX_FUNCTION_NAME = 0x2, CTX_SEARCHED_CASE = 0x4, CTX_CASE_RESULT = 0x8,
  CTX_OJ_ESCAPE = 0x10, CTX_STATEMENT = 0x20, CTX_WHERE = 0x80, CTX_DELETE = 0x200,
  CTX_ON_VIEW = 0x400, CTX_SETOP_OPERAND = 0x800, CTX_SELECT_LIST = 0x1000, CTX_ON = 0x2000,
  CTX_NULL_LEAF = 0x10000, CTX_HAVING = 0x80000, CTX_FROM = 0x100000,
  CTX_QUALIFIED = 0x200000, CTX_CONCAT = 0x400000, CTX_CASE = 0x800000,
  CTX_GROUP_BY = 0x1000000, CTX_ORDER_BY = 0x2000000, CTX_VIEW_NAME = 0x40,
  CTX_CREATE_TABLE = 0x4000, CTX_STAR_FOR_EMPTY = 0x10000, CTX_NEVER_BARE = 0x4000000,
  CTX_BYTE_VALUES = 0x8000000,  // character select items are written by their trimmed bytes
  CTX_SUBQUERY = 0x10000000,    // the block is a subquery's: it takes no derived-table alias
};

// Literal-kind flags (`lit_flags`).
enum : uint32_t {
  LF_DAYS = 0x2, LF_DATETIMES = 0x4, LF_TIMES = 0x8, LF_NUMBER_OPERAND = 0x20,
  LF_PLAIN_CHAR = 0x40, LF_INTERVAL = 0x800000, LF_DATE_PART = 0x400000, LF_BYTE = 0x1000000,
};

// Marks on nodes that the writers read or set.
enum : uint32_t {
  NODE_OJ_PLUS = 0x10, NODE_OJ_STAR_LEFT = 0x20, NODE_OJ_STAR_RIGHT = 0x40,
  NODE_SAID = 0x400, NODE_CAST_FORM = 0x20000,
};
inline constexpr uint32_t kSymExpressionMark = 0x4;  // SYM leaf: write the defining expression

// One row of an operator text table.
struct optext2_entry {
  char text[14];
  int16_t kind;
  int16_t form;   // 0 infix, 1 postfix, 2 prefix, 3 special
  int16_t paren;  // 0 never, 1 when nested, 2 always
};
enum : int16_t { TXT_INFIX = 0, TXT_POSTFIX = 1, TXT_PREFIX = 2, TXT_SPECIAL = 3 };
inline constexpr int kOpRows = 44;
extern const optext2_entry sqloprep_txt2[kOpRows];

// A query block being written: its node and context word, innermost on top.
struct select_frame {
  select_frame* previous;
  sql_node* query;
  uint32_t context;
  int32_t nesting;
  sql_node* order_by;  // the block's ORDER BY list, or null
  int32_t distinct;    // 1 when the block is written SELECT DISTINCT
  struct definition_scope* definitions;  // select items' definitions being written, innermost first
};

// The state of one run, from the run's own pool; the control block's text state points
// at it while the run lasts (words[0]) and keeps the pool for the caller (words[1]).
struct txt2_run {
  dbms_caps* dbms;
  char* scratch;
  int32_t scratch_size;
  char* text_start;
  char* text_pos;
  int32_t text_room;
  int32_t text_cap;
  qen::host_pool* pool;
  const optext2_entry* op_table;
  optext2_entry* op_copy;
  int32_t fn_index;
  int32_t lit_context;
  int32_t rewind_at;
  int32_t negations;  // NOT operators around the condition being written
  int32_t field_type;
  uint32_t lit_flags;
  sql_node* say_root;
  select_frame* frame;
  select_frame bottom;  // the frame every run starts with (no query, context 0)
  sql_node** said;      // nodes other than SYM leaves this run marked said
  int32_t said_count;
  int32_t said_room;
  // The node being written stands where a value is expected (a select item, an operand),
  // not where a condition is: a comparison there is written as 1 or 0, as the host gives it.
  bool value_position;
  // The operands of a comparison of character values are being written: the host pads the
  // shorter value with blanks, so columns are compared without their trailing blanks and
  // literals are written without theirs.
  bool char_operands;
};

txt2_run* txt2_of(SQLGCB* gcb);

// A run flag set for a scope and given back its value after it.
struct scoped_flag {
  bool& flag;
  bool kept;
  scoped_flag(bool& f, bool value) : flag(f), kept(f) { f = value; }
  ~scoped_flag() { flag = kept; }
  scoped_flag(const scoped_flag&) = delete;
  scoped_flag& operator=(const scoped_flag&) = delete;
};
uint32_t& txt_flags(SQLGCB* gcb);
uint32_t caps_of(SQLGCB* gcb);  // the capability flags of the run's database
inline bool has_cap(SQLGCB* gcb, uint32_t bits) { return (caps_of(gcb) & bits) != 0; }

// Appending: a formatted piece (C's %s %c %d %g) or raw bytes; the buffer grows first.
int32_t txt_put(SQLGCB* gcb, const char* format, ...) __attribute__((format(printf, 2, 3)));
int32_t txt_raw(SQLGCB* gcb, const char* bytes, int32_t length);
int32_t realloc_text_buf(SQLGCB* gcb, int32_t needed);
int32_t text_written(SQLGCB* gcb);
// Marks a step or condition said for the rest of the run (the mark is taken back after it).
void mark_said(SQLGCB* gcb, sql_node* node);
// Takes back the marks set since the said list held `said_from` nodes, and those on the
// SYM leaves of `subtree`: a subquery written twice (a guarded comparison) says it all again.
void unsay_since(SQLGCB* gcb, int32_t said_from, sql_node* subtree);

// Refuses the tree: writes entry `entry` of catalog 578 as the reason under the host's
// trace switch (none when entry is 0) and returns kRefused.
int32_t txt_refuse(SQLGCB* gcb, int32_t entry);

// The name callback in `mode` with `name` as the name in; 0 with name_out filled.
int32_t txt_ask(SQLGCB* gcb, int32_t mode, const char* name, int32_t length);
// Writes what the last txt_ask left in name_out.
int32_t txt_put_answer(SQLGCB* gcb);

// Query-context frames.
void push_frame(SQLGCB* gcb, select_frame* frame, sql_node* query, uint32_t context);
void pop_frame(SQLGCB* gcb, select_frame* frame);
inline uint32_t& frame_context(SQLGCB* gcb) { return txt2_of(gcb)->frame->context; }
// While a select item's definition is written where the item is used (`used_for`, the
// item's node; null where it stands as a function's argument), its nodes are found under
// the definition rather than the block's own tree, and the definition itself stands where
// the item stands.
struct definition_scope {
  select_frame* frame;
  definition_scope* previous;
  const sql_node* definition;
  const sql_node* used_for;
  definition_scope(SQLGCB* gcb, const sql_node* defined, const sql_node* item)
      : frame(txt2_of(gcb)->frame), previous(frame->definitions), definition(defined), used_for(item) {
    frame->definitions = this;
  }
  ~definition_scope() { frame->definitions = previous; }
  definition_scope(const definition_scope&) = delete;
  definition_scope& operator=(const definition_scope&) = delete;
};

// Children, continuation blocks included.
sql_node* kid(sql_node* node, int32_t i);
int32_t kid_count(const sql_node* node);
bool is_missing(double value);
// The defining expression of a select item (a kind-A symbol's owner), or null.
sql_node* alias_definition(const sql_symbol* symbol);
bool is_missing_literal(const sql_node* node);
bool is_special_missing(const sql_node* node);  // .A to .Z and ._, which SQL cannot hold

// Writers.
int32_t say_tree(SQLGCB* gcb, sql_node* root);
int32_t say_expr(SQLGCB* gcb, sql_node* node, int32_t depth);
// `say_expr` where a condition (`value` false: WHERE, HAVING, ON, WHEN) or a value (`value`
// true: select items, GROUP BY and ORDER BY items) stands.
int32_t say_in_position(SQLGCB* gcb, sql_node* node, int32_t depth, bool value);
// An operand of a comparison of character values, compared as the host compares them
// (trailing blanks do not count, and neither does the database's collation).
bool character_value(const sql_node* node);
int32_t say_compared(SQLGCB* gcb, sql_node* operand, int32_t depth);
int32_t say_compared_operand(SQLGCB* gcb, sql_node* node, sql_node* operand, int32_t depth);
int32_t get_symbol_fieldtype(SQLGCB* gcb, sql_node* node);
void force_literal_fieldtype(sql_node* literal, int32_t field_type);
int32_t say_leaf(SQLGCB* gcb, sql_node* node);
int32_t say_name(SQLGCB* gcb, const char* name, int32_t length, ds_ref* ref, uint32_t node_flags, sql_node* node);
int32_t say_sym(SQLGCB* gcb, sql_node* sym, sql_node* query);
int32_t say_char(SQLGCB* gcb, const char* text, int32_t length);
int32_t say_number(SQLGCB* gcb, sql_node* literal);
int32_t say_table(SQLGCB* gcb, sql_node* tabl);
int32_t say_column_alias(SQLGCB* gcb, const char* name, int32_t length);
int32_t hexq(const char* text, int32_t length, SQLGCB* gcb);
int32_t say_special(SQLGCB* gcb, sql_node* node, sql_node* order_by, int32_t distinct);
int32_t say_inclause(SQLGCB* gcb, sql_node* list, int32_t count, int32_t start, int32_t field_type);
int32_t say_function(SQLGCB* gcb, sql_node* flst);
int32_t say_coalesce(SQLGCB* gcb, sql_node* fcoa);
int32_t say_function_name(SQLGCB* gcb, const char* name, int32_t length);
int32_t say_agfun(SQLGCB* gcb, sql_node* sym);
int32_t say_format(SQLGCB* gcb, sql_node* fmt);
int32_t say_join(SQLGCB* gcb, sql_node* join);
int32_t say_outer_join(SQLGCB* gcb, sql_node* otrj);
int32_t comma_list(SQLGCB* gcb, sql_node* list, int32_t count, sql_node* from_child);
int32_t a_nonstandard_textualization(SQLGCB* gcb, sql_node* from_child, sql_node* otrj);
int32_t say_from_item(SQLGCB* gcb, sql_node* item);

// Query blocks (say_query.cpp), set operations and the gathering of conditions
// (say_selop.cpp), whole statements (say_statement.cpp).
bool is_query_node(const sql_node* node);
int32_t say_query(SQLGCB* gcb, sql_node* query, sql_node* order_by, int32_t distinct, uint32_t context);
int32_t say_src(SQLGCB* gcb, sql_node* src);
int32_t say_subc(SQLGCB* gcb, sql_node* subp);
// What a reference to an enclosing query's column stands for there, or null.
sql_node* correlated_value(SQLGCB* gcb, sql_node* subp);
// Subqueries (say_subquery.cpp): the call as a value, EXISTS, IN with a subquery, and
// whether an operand is a subquery's value or a correlated column (guarded like a column).
int32_t say_subcall(SQLGCB* gcb, sql_node* call);
int32_t say_exists(SQLGCB* gcb, sql_node* node);
int32_t say_in_subquery(SQLGCB* gcb, sql_node* node);
bool quantified(const sql_node* node);  // a call of an ANY or ALL subquery
int32_t say_quantified(SQLGCB* gcb, sql_node* comparison);
bool subquery_operand(SQLGCB* gcb, sql_node* node);
// A symbol of a database column holding dates, times or datetimes (by its format).
bool temporal_symbol(const sql_symbol* s);
// A date, time or datetime value anywhere under `n`.
bool temporal_value(sql_node* n, int32_t depth = 0);
int32_t say_selop(SQLGCB* gcb, sql_node* setop, sql_node* order_by);
// The engine's text before (piece 0x4) or after (0x10) a character value of `width` that
// is compared and ordered by its trimmed bytes; the refusal when it has none.
int32_t say_byte_value_piece(SQLGCB* gcb, uint32_t piece, int32_t width);
// The ORDER BY of a SELECT DISTINCT whose character columns are written by their byte
// values (say_distinct.cpp): by position, the query's keys first, missing values first.
int32_t say_distinct_row_order(SQLGCB* gcb, sql_node* select_list, sql_node* order_by);
// Ordering by output position (say_distinct.cpp, also for set operations): the keys of an
// ORDER BY as positions from 1 (`position_of` gives 0 for a key that names no column),
// each once, false when a key names none; and " order by " with the positions, the missing
// value first as the host has it, refused with `reason` where the database cannot be told.
struct position_key {
  int32_t position;
  bool descending;
};
bool order_positions(sql_node* order_by, sql_node* columns, int32_t (*position_of)(sql_node* columns, sql_node* key),
                     std::vector<position_key>* keys, std::vector<bool>* listed);
int32_t say_position_order(SQLGCB* gcb, const std::vector<position_key>& keys, int32_t reason);
int32_t synthesize_where_clause(SQLGCB* gcb, sql_node* step, sql_node* holder, bool skip_said);
int32_t synthesize_on_clause(SQLGCB* gcb, sql_node* otrj, sql_node* holder, bool skip_said);
bool is_said(const sql_node* node);
void hold(SQLGCB* gcb, sql_node* holder, sql_node* condition);
int32_t say_delete(SQLGCB* gcb, sql_node* source);
int32_t say_update(SQLGCB* gcb, sql_node* step);
int32_t say_insert(SQLGCB* gcb, sql_node* step);
int32_t say_creatvw(SQLGCB* gcb, sql_node* cvew);
int32_t say_creattb(SQLGCB* gcb, sql_node* ctbl, sql_node* statement);
sql_node* join_tag_of(sql_node* otrj);

}  // namespace dbtext
