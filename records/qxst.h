// QxSt, the step record of one plan step: the operator's name and method slots, the
// rows it produces and reads, its column lists, estimates and the links to its node,
// its parent and the statement's chain of steps. Every module that plans, runs or
// drives a plan reads this header; the driver makes the records (`sqxstep`).
//
// The records the planner hangs on a step (join keys, hash-join sizes, subquery
// parameters, the keyed-access descriptor) are only named here: their layouts belong to
// the planner and to the operators that read them.
#pragma once
#include <cstddef>
#include <cstdint>

struct SQLGCB;
struct sql_node;
struct sql_symbol;
struct join_keys;
struct QxSt;

// A method of a step: (plan node of the step, status of the caller) -> step result.
using qx_method = int32_t (*)(sql_node* node, int32_t status);
// An installer: fills the method slots of the node's step.
using qx_installer = void (*)(sql_node* node);

// Step results.
enum : int32_t {
  QX_ROW = 0,           // a row is ready; success for init, open and close
  QX_EOF = 1,           // end of data
  QX_FALSE = 2,         // condition false (expression evaluation only)
  QX_NEED_ROWS = 3,     // a subquery needs rows (expression evaluation only)
  QX_STOP = 5,          // interrupt or a limit
  QX_INTERNAL = -1,     // internal error, already reported
  QX_ERROR = -3,        // error
  QX_NO_MEMORY = -4,    // out of memory
  QX_USER_STOP = -5,    // stopped by the user
};

// Results every caller hands up at once, abandoning its own work.
inline constexpr bool qx_passes_up(int32_t r) { return r == QX_STOP || (r <= -1 && r >= -5); }

// The 34 method slots in slot order; slot 17 is never filled.
struct qx_methods {
  qx_method init, open, reopen, get_next, close, term;
  qx_method open_vr, open_vu, add, del, uforce, unote, update, upoint, urecal, urecmov;
  qx_method unused17;
  qx_method uterm, free, esonewwh, esonote, esopnt, esoreca, getwh;
  qx_method attach_magic_set_where, iopen, ipoint, sb_x, rewind;
  qx_method esoadd, esodel, esoupd, esoforc, post_esoadd;
};
static_assert(sizeof(qx_methods) == 34 * sizeof(qx_method));
using qx_slot = qx_method qx_methods::*;

// Every slot, in slot order.
inline constexpr qx_slot kQxSlots[34] = {
    &qx_methods::init, &qx_methods::open, &qx_methods::reopen, &qx_methods::get_next, &qx_methods::close,
    &qx_methods::term, &qx_methods::open_vr, &qx_methods::open_vu, &qx_methods::add, &qx_methods::del,
    &qx_methods::uforce, &qx_methods::unote, &qx_methods::update, &qx_methods::upoint, &qx_methods::urecal,
    &qx_methods::urecmov, &qx_methods::unused17, &qx_methods::uterm, &qx_methods::free, &qx_methods::esonewwh,
    &qx_methods::esonote, &qx_methods::esopnt, &qx_methods::esoreca, &qx_methods::getwh,
    &qx_methods::attach_magic_set_where, &qx_methods::iopen, &qx_methods::ipoint, &qx_methods::sb_x,
    &qx_methods::rewind, &qx_methods::esoadd, &qx_methods::esodel, &qx_methods::esoupd, &qx_methods::esoforc,
    &qx_methods::post_esoadd,
};

// The description of one column of a step's produced, computed or correlation list
// (made by plan building; buffer binding fills the source fields).
struct step_column {
  sql_symbol* symbol;
  int32_t source_offset;
  int16_t source_row;       // 0 the work area, 1 + i the produced row of input i
  uint16_t length;
  uint16_t type;            // 1 numeric, 2 character
  int32_t offset;           // in the step's own row (or work area)
  step_column* shares;      // an earlier column with the same place in the row
};

// Order information: what the step's rows are sorted and unique by. Changed only
// through the planner's order routines.
struct qx_order_info {
  char sortseq[8];          // collating sequence name, blank padded
  int32_t sortseq_word;     // the word before the flags
  uint32_t flags;           // 0x1 unique, 0x2 sorted, 0x4 grouped, 0x10 planned, 0x20 unvalidated
  int32_t key_count;
  void* keys;               // list of key triples {symbol, direction, position}
  int32_t second_key_count; // SORT and grouped summary steps keep their keys twice
  void* second_keys;
};

// The keyed-access record a join hangs on a table scan: the keyed-access descriptor
// (null: keyed access off) and the WHERE a hash join's magic set attaches.
struct qx_keyed_access {
  void* descriptor;
  sql_node* magic_where;
};

// One fill-list entry of keyed access: {address, length}. A positive length is a stretch
// of a character key past its outer column, blanked before each probe; a negative one is
// a numeric key of that many bytes that must not be missing. A zero length ends the list.
struct qx_key_fill {
  void* address;
  int32_t length;
};

// The keyed-access descriptor a join hangs at a table scan (built by planning, key values
// filled by the index join; iopen makes the vectors and the fill list).
struct qx_key_descriptor {
  void* handle;                   // the table's open data set
  void* read_vector;              // get vector over the produced columns (iopen)
  void* key_vector;               // key-definition vector (iopen)
  int32_t index;                  // the host's number of the index to read by
  int32_t key_count;              // key parts
  void* key_buffer;               // the key handed to the positioning (index join)
  int32_t* key_columns;           // per key part: its position (from 0) in the outer produced list
  QxSt* outer_columns;            // the step whose produced list that is
  qx_key_fill* fill_list;         // null when no part needs filling
  int32_t pad_flag;               // nonzero: numeric keys must not be missing
  void** key_values;              // per key part: address of its value
  int32_t* key_lengths;           // per key part: its length
  int32_t* key_kinds;             // per key part: 1 numeric, 2 character
};

// A pair {count, armed limit} handed to the limit prompt (`sqxpaus`).
struct limit_counter {
  int64_t count;
  int64_t armed;
};

inline constexpr int kStepRows = 8;

struct QxSt {
  char tag[4];                    // "QxSt"
  char name[8];                   // operator name, blank padded (or NUL-ended when shorter)
  SQLGCB* gcb;
  uint32_t planner_flags;         // 0x40: an assignment list is suspended (run time)
  qx_methods m;
  void* produced_row;             // allocated by the parent when it opens this step
  int32_t row_length;             // 0 or less: no row storage
  void* rows[kStepRows];          // work area, left or only input, right input, ..., correlation row last
  step_column* produced;
  int32_t produced_count;
  step_column* computed;
  int32_t computed_count;
  step_column* correlation;
  int32_t correlation_count;
  int32_t step_number;
  int32_t last_step_number;       // last step number inside this step's subtree
  void* subq_cells;               // subquery request: value cells, their count, the node
  int32_t subq_cell_count;
  sql_node* subq_node;
  sql_node* parent_expr;          // subquery step: the expression that holds it
  sql_node* plan_node;
  QxSt* parent;
  QxSt* enclosing_subq;
  QxSt* older;                    // next in the statement's step chain
  join_keys* keys;
  qx_order_info order;
  void* method_params;            // hash-join sizes, subquery parameters, CREATE TABLE AS target
  qx_installer installer;
  void* op_state;
  qx_keyed_access* keyed_access;  // also the index probe of an index join's right input
  void* row_builder;              // compiled row move (code thread)
  uint32_t end_of_data;
  uint32_t join_kind;             // 0 inner, 1 one-sided outer, 2 full; 0x8 ANSI comparison
  int32_t suspended_assignment;
  int32_t switch_value;           // set by sqxsswi
  int32_t interpreter_resume;
  double est_rows;                // a subquery step: rows its last run delivered
  double est_bytes;
  double est_reduction;
  sql_node* extra_where;          // WHERE pushed by the view engine
  int32_t attach_extra_where;
};

// The step record hung on a plan node (its link field).
template <class Node>
inline QxSt* qx_step(const Node* node) {
  return static_cast<QxSt*>(node->link);
}

// Installers by position in the control block's table (0-based index = position - 1).
enum : int {
  QXI_SOB = 0, QXI_CRTA, QXI_DLT, QXI_FIL, QXI_INS, QXI_JHSH, QXI_JM, QXI_JNDX, QXI_JSL, QXI_NALL,
  QXI_EMPTY11, QXI_OTRU, QXI_REPS, QXI_SLCT, QXI_SORT, QXI_STJ, QXI_SRC, QXI_SUBQ, QXI_SUBA, QXI_SUMG,
  QXI_SUMN, QXI_UALL, QXI_UNIQ, QXI_UPD, QXI_XALL, QXI_EXTR, QXI_JTRE, QXI_EMTY, QXI_COUNT
};
static_assert(QXI_COUNT == 28);
