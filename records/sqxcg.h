// The code unit of one statement's compiled expressions (`SQXCGstr`) and the record of one
// generated routine (`cg_thread`). Code generation in the planner module writes both; the
// driver module's run time binds the unit's two code streams, runs its routines for the
// operators and closes it at the statement's end.
#pragma once
#include <cstdint>

#include "records/value_cell.h"

struct code_stream;  // the back end's stream (host module 346)
struct sql_node;
struct SQLGCB;

namespace qen {
struct host_pool;
}

// One generated routine.
struct cg_thread {
  int32_t number;      // the unit's routine counter after it was raised
  int32_t reserved;
  void* entry;         // the routine's code address, filled when the stream is bound
  int32_t direct;      // 1: the stream's entry may be called directly; 0: the run service
  uint32_t rows_used;  // bit r: the routine reads or writes through the step's row address r
};

// What the math-error handler needs to name the operator whose arithmetic failed: the
// stream position of each arithmetic instruction and its node.
struct cg_arith_site {
  int32_t position;
  sql_node* node;
};

inline constexpr int32_t kCgExternals = 12;
// The externals in their declared order. The last one calls a character function, PUT or
// INPUT through the expression interpreter's function call, so that compiled and
// interpreted calls give the same text, notes and errors.
enum : int32_t {
  CGX_CONTAINS, CGX_SOUNDSLIK, CGX_SQXLKUP, CGX_LIKEPAT, CGX_POW_XYR, CGX_SQ_PROLOG, CGX_SQXPUTN,
  CGX_SQXPUTC, CGX_INPUTNUM, CGX_INPUTCHAR, CGX_FUNC_RC, CGX_FUNC_CALL
};

// What compiled code keeps for one subquery it calls (hung on the SUBC node with the
// extra-pointer service). Generated code writes the resume address; the driver loads the
// subquery's row into the cell (and, for a text, the text view that code reads) and the
// no-rows flag before it resumes the routine there.
struct cg_text_view {  // laid out as the back end's character descriptor
  uint16_t declared;
  uint16_t current;
  uint32_t reserved;
  char* text;
};
struct cg_subq_values {
  void* resume;
  void* block;             // the emitter's block of the node (generation time only)
  value_cell* cells;       // one cell
  int32_t cell_count;
  int32_t no_rows;         // 1 when the subquery delivered no row
  cg_text_view text;       // a character value as compiled code reads it
};

struct SQXCGstr {
  char tag[8];                  // "SQXCGstr"
  SQLGCB* gcb;
  code_stream* expr_stream;     // cleared when closed
  code_stream* move_stream;
  void* expr_entry;             // run time: the expression routine to run next
  void* move_entry;             // run time: the row-move routine to run
  void* move_destination;       // run time: the produced row a row move fills
  int32_t routine_count;
  int32_t reserved0;
  const char* running;          // "sqxexpr" or "sqxexpc" while a routine runs
  sql_node* current_subquery;
  qen::host_pool* generation_pool;
  int32_t seg_numwork, seg_char, seg_ptrwork, seg_label, seg_numconst, seg_ptrconst, seg_unused;
  int32_t const_zero, const_one, const_missing, const_blank;
  int32_t obj_in_call, obj_call_word;
  int32_t self_constant;
  int32_t resume_operand, resume_mode;
  int32_t gcb_operand, gcb_mode;
  int32_t unit_word_operand, unit_word_mode;
  int32_t externals[kCgExternals];
  int32_t obj_result_expr, obj_result_move;
  void* resume_word;            // run time: where a routine goes on after a math error in a call
  int32_t in_call;
  int32_t call_word;
  int32_t no_trap;              // 1 until a routine holds arithmetic or a call
  int32_t result_word;
  cg_arith_site* arith_sites;   // statement pool
  int32_t arith_count;
  int32_t arith_capacity;
  int32_t expr_written;         // instructions appended to the expression stream so far
};
