// Code generation's shared declarations: the per-step context the clause and row-move
// generators work in, and the routines they share with the code unit (`sqlcg`).
#pragma once
#include <cstdint>

#include "host/abi/m346_codegen.h"
#include "records/qxst.h"
#include "records/sqlgcb.h"
#include "records/sqxcg.h"

struct sql_node;

// One step's generation context in one stream.
struct cg_step {
  SQLGCB* gcb;
  QxSt* step;
  SQXCGstr* unit;
  code_stream* stream;
  int32_t rows[kStepRows];  // objects for the step's eight row-address words
};

// Appends one instruction to a stream of the unit (the expression stream's position is
// counted so that a math error can name its operator).
void cg_put(SQXCGstr* unit, code_stream* s, int32_t opcode, int32_t type, int32_t mode, int64_t a, int64_t b,
            int64_t c);
// A new routine in the stream; its first instruction places the routine's entry word.
cg_thread* cg_newthread(code_stream* s, SQLGCB* gcb, SQXCGstr* unit);
// A value as an operand in position 1..3: an address constant for opcodes 77 and 78,
// else an immediate.
void addrptr(SQXCGstr* unit, int64_t value, int32_t* operand, int32_t* mode, int32_t position, int32_t opcode);
int32_t cg_label(SQXCGstr* unit);
int32_t cg_object(code_stream* s, void* word);

// The step's clauses (the representation pass, then emission for each it keeps).
int32_t cg_expr(cg_step& ctx);
// Emission of one prepared clause.
int32_t cg_emit(cg_step& ctx, sql_node* root, int32_t clause);
// The step's row-move routine.
int32_t cg_movgen(cg_step& ctx, int32_t destination_object);
