// Expression code emission: one routine of the expression stream for one prepared clause
// of one step. Conditions compile into jumps: a logical node computes no value but jumps
// to a true (T) or false (F) label, and its sense says which of the two its successor
// expects (1: jump to T when it holds, fall through when it fails; 2: jump to F when it
// fails). Values go into temporaries of the code unit's segments. A condition routine
// returns 0 when the condition holds and 2 when it fails; an assignment list stores every
// value into its target and returns 0.
#include <cstddef>
#include <cstring>
#include <deque>
#include <unordered_map>

#include "host/abi/m030_supervisor.h"
#include "host/abi/m038_functions.h"
#include "host/abi/m477_sqx.h"
#include "planner/sqlcg.h"
#include "records/sql_node.h"
#include "records/sql_symbol.h"
#include "records/value_cell.h"
#include "semantic/sqltrav.h"

namespace {

enum : int16_t { REP_CHAR = 1, REP_NUM = 2, REP_LOGIC = 4 };
enum : int32_t { OWN_T = 0x1, OWN_F = 0x2, OWN_L = 0x4, OWN_X = 0x8, OWN_Y = 0x10, OWN_SUBQ_COMPARED = 0x20 };

static_assert(sizeof(cg_text_view) == sizeof(cg_chardesc) && offsetof(cg_text_view, text) == offsetof(cg_chardesc, text),
              "compiled code reads a subquery's text through its text view as a character descriptor");

// Called by compiled code: a value cell pointing at a text with its current length (the
// tested value of an IN subquery, which the subquery's step reads).
int32_t cg_text_cell(value_cell* cell, const cg_chardesc* text) {
  cell->text = text->text;
  cell->length = text->current;
  cell->capacity = text->current;
  cell->kind = VC_CHAR;
  return 0;
}

struct operand {
  int32_t v = 0;
  int32_t mode = 0;
  bool pointer = false;  // a pointer item: the value lies at the address it holds
};

struct cg_block {
  sql_node* node = nullptr;
  cg_block* parent = nullptr;
  int32_t value = 0;  // the value item (0: none)
  int32_t sense = 0;
  int32_t own = 0;
  int32_t T = 0, F = 0, L = 0, X = 0, Y = 0;
  int32_t pointer = 0;  // CASE and COALESCE: the pointer temporary
  operand case_operand;
  bool has_operand = false;
};

const int32_t kPtrMode[3] = {CGM_PTR_A, CGM_PTR_B, CGM_PTR_C};
const int32_t kFixMode[3] = {CGM_FIX_A, CGM_FIX_B, CGM_FIX_C};
const int32_t kLitMode[3] = {CGM_LIT_A, CGM_LIT_B, 0};

bool numeric(const sql_node* n) {
  if (n->kind == NK_LITC) return false;
  if (n->kind == NK_LITN) return true;
  if (n->kind == NK_SYM && as_sym(n)->type_code != 0) return as_sym(n)->type_code == 1;
  if (!is_leaf(n) && (n->scratch & REP_NUM)) return true;
  if (!is_leaf(n) && (n->scratch & REP_CHAR)) return false;
  return n->type <= 0;
}

struct emitter {
  cg_step& ctx;
  SQXCGstr* u;
  code_stream* s;
  cg_thread* thread;
  std::deque<cg_block> blocks;
  std::unordered_map<sql_node*, cg_block*> of;

  void put(int32_t opcode, int32_t type, int32_t mode, int64_t a, int64_t b, int64_t c) {
    if ((opcode >= CGO_ADD && opcode <= CGO_NEG) || opcode == CGO_CALL) {
      thread->direct = 0;
      u->no_trap = 0;
    }
    cg_put(u, s, opcode, type, mode, a, b, c);
  }
  int32_t label() { return cg_label(u); }
  void place(int32_t l) { put(CGO_PLACE, CGT_NONE, 0, 0, 0, l); }
  void jump(int32_t l) { put(CGO_JUMP, CGT_NONE, 0, 0, 0, l); }
  int32_t temp(int32_t segment, int32_t type, int32_t length) {
    int32_t item = 0;
    wgsegal(s, segment, type, length, 1, &item);
    return item;
  }
  int32_t num_temp() { return temp(u->seg_numwork, CGT_NUM, 8); }
  int32_t ptr_temp() { return temp(u->seg_ptrwork, CGT_ADDR, 0); }
  int32_t char_temp(int32_t length) { return temp(u->seg_char, CGT_CHAR, length < 1 ? 1 : length); }
  // Notes the node whose arithmetic the next instruction is, for the math-error handler.
  void arith_site(sql_node* n) {
    if (u->arith_count == u->arith_capacity) {
      const int32_t bigger = u->arith_capacity < 8 ? 8 : u->arith_capacity * 2;
      auto* fresh = static_cast<cg_arith_site*>(sqlmem(ctx.gcb, bigger * static_cast<int32_t>(sizeof(cg_arith_site)), 2));
      if (u->arith_count > 0) std::memcpy(fresh, u->arith_sites, sizeof(cg_arith_site) * static_cast<size_t>(u->arith_count));
      u->arith_sites = fresh;
      u->arith_capacity = bigger;
    }
    u->arith_sites[u->arith_count++] = cg_arith_site{u->expr_written, n};
  }

  cg_block* block_of(sql_node* n) {
    auto it = of.find(n);
    return it == of.end() ? nullptr : it->second;
  }

  void getblk(sql_node* n, cg_block* parent) {
    if (n == nullptr || is_leaf(n) || n->kind == NK_SET || n->kind == NK_LKUP) return;
    blocks.emplace_back();
    cg_block* b = &blocks.back();
    b->node = n;
    b->parent = parent;
    if (n->kind == NK_SUBC || n->kind == NK_SUBA) {
      subquery_values(n, b);
      of[n] = b;
      return;
    }
    if (n->kind != NK_WHEN && n->kind != NK_ASGN) {
      if (n->scratch & REP_NUM) b->value = num_temp();
      else if (n->scratch & REP_CHAR) b->value = char_temp(n->type);
    }
    of[n] = b;
  }

  // The record compiled code keeps for a subquery (hung on its node): one value cell,
  // the text view of a character value, the resume address and the no-rows flag. The
  // node's value item is the cell's number or the text view. A subquery compared
  // directly makes its comparison fail when it delivers no row (own bit 0x20).
  void subquery_values(sql_node* n, cg_block* b) {
    auto* r = static_cast<cg_subq_values*>(sqlmem(ctx.gcb, sizeof(cg_subq_values), 2));
    std::memset(r, 0, sizeof *r);
    r->cells = static_cast<value_cell*>(sqlmem(ctx.gcb, sizeof(value_cell), 2));
    std::memset(r->cells, 0, sizeof(value_cell));
    r->cell_count = 1;
    r->block = b;
    sqlsetx(n, r);
    const QxSt* sub = qx_step(n);
    const bool text = sub != nullptr && sub->produced_count > 0 && sub->produced[0].type == 2;
    b->value = text ? cg_object(s, &r->text) : cg_object(s, &r->cells[0].number);
    const sql_node* parent = b->parent != nullptr ? b->parent->node : nullptr;
    if (n->kind == NK_SUBC && parent != nullptr &&
        (kind_in(parent->kind, NK_CEQ, NK_CGE) || kind_in(parent->kind, NK_CTEQ, NK_CTGE)))
      b->own |= OWN_SUBQ_COMPARED;
  }

  static cg_subq_values* values_of(sql_node* n) { return static_cast<cg_subq_values*>(sqlgetx(n)); }

  // The call of a subquery: the routine records the request and returns 3 (sq_prolog);
  // the driver runs the subquery, loads its row and resumes the routine at R.
  void callsubq(sql_node* n, cg_block* b) {
    cg_subq_values* r = values_of(n);
    put(CGO_PUSH, CGT_ADDR, CGM_IMM_C, 0, 0, reinterpret_cast<intptr_t>(ctx.step));
    put(CGO_PUSH, CGT_ADDR, CGM_IMM_C, 0, 0, reinterpret_cast<intptr_t>(n));
    put(CGO_PUSH, CGT_ADDR, CGM_IMM_C, 0, 0, reinterpret_cast<intptr_t>(r->cells));
    put(CGO_CALL, CGT_INT, 0, u->externals[CGX_SQ_PROLOG], 0, u->obj_call_word);
    const int32_t resume = makeres(&r->resume);
    put(CGO_RETURN, CGT_INT, 0, u->obj_call_word, 0, u->obj_call_word);
    place(resume);
    if (b->own & OWN_SUBQ_COMPARED) {
      cg_block* pb = b->parent;
      int32_t target = b->F;
      cg_block* value = pb->parent;
      if (value != nullptr && value->node != nullptr && value->node->kind == NK_LTON) {
        // A comparison taken as a number is missing when its subquery has no row.
        if (value->X == 0) value->X = label();
        target = value->X;
      } else if ((b->sense & 2) == 0) {
        if (pb->L == 0) {
          pb->L = label();
          pb->own |= OWN_L;
        }
        target = pb->L;
      }
      put(CGO_JTRUE, CGT_INT, 0, cg_object(s, &r->no_rows), 0, target);
    }
  }

  // A new label R and the move of its code address into the word.
  int32_t makeres(void* word) {
    const int32_t l = label();
    int32_t to = 0, mode = 0;
    addrptr(u, reinterpret_cast<intptr_t>(word), &to, &mode, 3, CGO_MOVE);
    put(CGO_MOVE, CGT_LABEL, mode, l, 0, to);
    return l;
  }

  // Stores the value of n into a value cell and sets the cell's type word.
  void loadval(sql_node* n, value_cell* cell) {
    const operand x = address(n, 1);
    int32_t kind = 0, kind_mode = 0;
    addrptr(u, reinterpret_cast<intptr_t>(&cell->kind), &kind, &kind_mode, 3, CGO_MOVE);
    if (numeric(n)) {
      put(CGO_MOVE, CGT_NUM, x.mode, x.v, 0, cg_object(s, &cell->number));
      put(CGO_MOVE, CGT_INT, CGM_IMM_A | kind_mode, VC_NUMBER, 0, kind);
      return;
    }
    // A text: the cell points at it with its current length.
    int32_t routine = 0;
    wgintrn(s, reinterpret_cast<void*>(&cg_text_cell), &routine);
    put(CGO_PUSH, CGT_ADDR, CGM_IMM_C, 0, 0, reinterpret_cast<intptr_t>(cell));
    put(CGO_PUSH, CGT_CHAR, x.mode & (CGM_PTR_C | CGM_IMM_C), 0, 0, x.v);
    put(CGO_CALL, CGT_INT, 0, routine, 0, u->obj_call_word);
  }

  static void swaplabel(cg_block* b) {
    std::swap(b->T, b->F);
    b->sense = (b->sense & 1) ? 2 : 1;
  }

  // The operand of node n in position pos (1..3).
  operand address(sql_node* n, int32_t pos) {
    operand o;
    const int32_t p = pos - 1;
    if (!is_leaf(n)) {
      cg_block* b = block_of(n);
      o.v = b != nullptr ? b->value : 0;
      return o;
    }
    if (n->kind == NK_LITN) {
      const double d = leaf_number(n);
      int32_t item = 0;
      wgsegad(s, u->seg_numconst, &d, 8, CGT_NUM, 8, 1, &item);
      o.v = item;
      if (missing_order(d) == 0 && !is_missing(d)) o.mode = kLitMode[p];
      return o;
    }
    if (n->kind == NK_LITC) {
      const int32_t length = leaf_text_length(n);
      int32_t item = 0;
      if (length > 0) {
        wgsegad(s, u->seg_char, leaf_text_of(n), length, CGT_CHAR, length, 1, &item);
        o.mode = kFixMode[p];
      } else {
        item = char_temp(1);  // an empty text: a temporary that holds no character
      }
      o.v = item;
      return o;
    }
    if (n->kind == NK_SUBP) {
      // A column of the enclosing query: its place in the enclosing subquery's
      // correlation row.
      QxSt* q = ctx.step->enclosing_subq;
      const step_column& c = q->correlation[as_subp(n)->column - 1];
      return column(cg_object(s, &q->rows[kStepRows - 1]), c.offset, c.length, c.type != 2, p);
    }
    // SYM: the column in one of the step's rows.
    const leaf_sym* sym = as_sym(n);
    thread->rows_used |= 1u << sym->row;
    return column(ctx.rows[sym->row], sym->offset, sym->length, numeric(n), p);
  }

  // The operand of a column at an offset of the row whose address the row object holds.
  operand column(int32_t row, int32_t offset, int32_t length, bool number, int32_t p) {
    operand o;
    if (number) {
      if (length == 8) {
        const int32_t ptr = ptr_temp();
        put(CGO_ADDR, CGT_BYTES, CGM_IMM_B, row, offset, ptr);
        o.v = ptr;
        o.mode = kPtrMode[p];
        o.pointer = true;
      } else {
        const int32_t t = num_temp();
        put(CGO_AREA, CGT_NONE, CGM_IMM_B | CGM_IMM_C, row, offset, length);
        put(CGO_AREA, CGT_NONE, CGM_OWN_A | CGM_IMM_B | CGM_IMM_C, t, 0, 8);
        put(CGO_COPY, CGT_NUM, 0, 0, 0, 0);
        o.v = t;
      }
      return o;
    }
    auto* d = static_cast<cg_chardesc*>(sqlmem(ctx.gcb, sizeof(cg_chardesc), 2));
    std::memset(d, 0, sizeof *d);
    d->declared = d->current = static_cast<uint16_t>(length);
    const int32_t text_word = cg_object(s, &d->text);
    put(CGO_ADDR, CGT_BYTES, CGM_IMM_B, row, offset, text_word);
    o.v = cg_object(s, d);
    return o;
  }

  // Points a pointer temporary at the value of n (position 1).
  void point_at(int32_t pointer, sql_node* n, int32_t type) {
    const operand x = address(n, 1);
    if (x.pointer) put(CGO_MOVE, CGT_ADDR, x.mode, x.v, 0, pointer);
    else put(CGO_ADDR, type, (x.mode & ~kFixMode[0]) | CGM_OWN_A | CGM_IMM_B, x.v, 0, pointer);
  }

  // Moves the value of n into the value item v.
  void move_value(sql_node* n, int32_t value) {
    const operand x = address(n, 1);
    if (numeric(n)) put(CGO_MOVE, CGT_NUM, x.mode, x.v, 0, value);
    else put(CGO_MOVE, CGT_CHAR, x.mode | CGM_TO_RESULT, x.v, 0, value);
  }

  // NULLIF(a, b): a, or a missing value (an empty text) when a equals b.
  void nullif(sql_node* n, cg_block* b) {
    sql_node* a = sqwget(n, 0);
    const bool character = !numeric(n);
    move_value(a, b->value);
    const operand x = address(a, 1);
    const operand y = address(sqwget(n, 1), 2);
    const int32_t done = label();
    put(CGO_JNE, character ? CGT_CHAR : CGT_NUM, x.mode | y.mode, x.v, y.v, done);
    if (character) put(CGO_MOVE, CGT_CHAR, CGM_TO_RESULT, char_temp(1), 0, b->value);
    else put(CGO_MOVE, CGT_NUM, 0, u->const_missing, 0, b->value);
    place(done);
  }

  // Moves the value a pointer temporary points at into v.
  void move_pointed(int32_t pointer, int32_t value, bool character) {
    if (character) put(CGO_MOVE, CGT_CHAR, CGM_PTR_A | CGM_TO_RESULT, pointer, 0, value);
    else put(CGO_MOVE, CGT_NUM, CGM_PTR_A, pointer, 0, value);
  }

  // A jump on the comparison of a with b: to T under sense 1, to F (negated) under sense 2.
  void compare(cg_block* b, int32_t opcode, int32_t negated, const operand& x, const operand& y, int32_t type) {
    const int32_t mode = x.mode | y.mode;
    if (b->sense & 1) put(opcode, type, mode, x.v, y.v, b->T);
    else put(negated, type, mode, x.v, y.v, b->F);
  }

  void test_true(cg_block* b, int32_t type, const operand& x) {
    if (b->sense & 1) put(CGO_JTRUE, type, x.mode, x.v, 0, b->T);
    else put(CGO_JFALSE, type, x.mode, x.v, 0, b->F);
  }

  void pre(sql_node* n) {
    if (n->kind == NK_SET || n->kind == NK_LKUP) {
      sqlhold(ctx.gcb);
      return;
    }
    cg_block* b = block_of(n);
    cg_block* pb = b->parent;
    if ((n->scratch & REP_LOGIC) && pb != nullptr) {
      b->T = pb->T;
      b->F = pb->F;
      b->sense = pb->sense;
    }
    switch (n->kind) {
      case NK_CASE:
        b->F = label();
        b->Y = label();
        b->pointer = ptr_temp();
        b->sense = 2;
        break;
      case NK_LAND:
        b->sense = 2;
        b->T = 0;
        if (b->F == 0) {
          b->F = label();
          b->own |= OWN_F;
        }
        break;
      case NK_LOR:
        b->sense = 1;
        b->F = 0;
        if (b->T == 0) {
          b->T = label();
          b->own |= OWN_T;
        }
        break;
      case NK_LNOT:
        swaplabel(b);
        break;
      case NK_LTON:
        b->T = label();
        b->F = 0;
        b->sense = 1;
        break;
      case NK_WHEN:
        b->F = pb->F;
        b->sense = 2;
        break;
      case NK_FCOA:
        if (n->flags2 & NF2_NULLIF) break;
        b->X = label();
        b->pointer = ptr_temp();
        break;
      case NK_SWIT:
        // The right input's value when the step's switch says so.
        b->X = label();
        b->Y = label();
        put(CGO_JTRUE, CGT_INT, 0, cg_object(s, &ctx.step->switch_value), 0, b->X);
        break;
      case NK_NEXS:
        swaplabel(b);
        break;
      case NK_SUBC: {
        // Its plan is not walked. The IN above a subquery makes the call itself.
        sqlhold(ctx.gcb);
        if (pb != nullptr) {
          b->T = pb->T;
          b->F = pb->F;
          b->sense |= pb->sense;
        }
        sql_node* parent = pb != nullptr ? pb->node : nullptr;
        if (parent != nullptr && (parent->kind == NK_IN || parent->kind == NK_NIN) && sqwget(parent, 1) == n) return;
        if (pb != nullptr && pb->F == 0 && (pb->sense & 1) != 0) {
          pb->F = label();
          pb->own |= OWN_F;
          b->F = pb->F;
        }
        callsubq(n, b);
        return;
      }
      case NK_SUBA: {
        // The ANY or ALL step answers with its truth as a number.
        sqlhold(ctx.gcb);
        callsubq(n, b);
        if ((b->sense & 2) == 0) put(CGO_JTRUE, CGT_NUM, 0, b->value, 0, b->T);
        else put(CGO_JFALSE, CGT_NUM, 0, b->value, 0, b->F);
        return;
      }
      default:
        break;
    }
    for (int32_t i = 0; i < n->count; ++i) getblk(sqwget(n, i), b);
  }

  void between(sql_node* n, int32_t i) {
    cg_block* b = block_of(n);
    if (b == nullptr) return;
    switch (n->kind) {
      case NK_CASE:
        if (i == 1 && sqwget(n, 0) != nullptr) {
          b->case_operand = address(sqwget(n, 0), 1);
          b->has_operand = true;
        } else if (i >= 2) {
          place(b->F);
          b->F = label();
        }
        break;
      case NK_WHEN: {
        cg_block* c = b->parent;
        if (i == 1 && c != nullptr && c->has_operand) {
          sql_node* v = sqwget(n, 0);
          const operand y = address(v, 2);
          put(CGO_JNE, numeric(v) ? CGT_NUM : CGT_CHAR, c->case_operand.mode | y.mode, c->case_operand.v, y.v, c->F);
        }
        break;
      }
      case NK_SWIT:
        move_value(sqwget(n, 0), b->value);
        jump(b->Y);
        place(b->X);
        break;
      case NK_FCOA: {
        if (n->flags2 & NF2_NULLIF) break;
        sql_node* x = sqwget(n, i - 1);
        const bool num = numeric(n);
        point_at(b->pointer, x, num ? CGT_NUM : CGT_CHAR);
        const operand o = address(x, 1);
        if (num) {
          put(CGO_JTRUE, CGT_NUM, o.mode, o.v, 0, b->X);
          put(CGO_JEQ, CGT_NUM, o.mode, o.v, u->const_zero, b->X);
        } else {
          put(CGO_JNE, CGT_CHAR, o.mode | CGM_FIX_B, o.v, u->const_blank, b->X);
        }
        break;
      }
      default:
        break;
    }
  }

  void in_list(sql_node* n, cg_block* b) {
    if (n->kind == NK_NIN) swaplabel(b);
    sql_node* x = sqwget(n, 0);
    sql_node* list = sqwget(n, 1);
    const int32_t type = numeric(x) ? CGT_NUM : CGT_CHAR;
    if (b->sense & 1) {
      b->X = b->T;
    } else {
      b->X = label();
      b->own |= OWN_X;
    }
    if (b->sense & 2) {
      b->Y = b->F;
    } else {
      b->Y = label();
      b->own |= OWN_Y;
    }
    const operand xv = address(x, 1);
    // Every element is tested in turn: the list is not assumed to be in order.
    for (int32_t i = 0; i < list->count; ++i) {
      sql_node* e = sqwget(list, i);
      if (e->kind == NK_LITN || e->kind == NK_LITC) {
        const operand ev = address(e, 2);
        put(CGO_JEQ, type, xv.mode | ev.mode, xv.v, ev.v, b->X);
        continue;
      }
      const operand lo = address(sqwget(e, 0), 2);
      const operand hi = address(sqwget(e, 1), 2);
      const bool low_open = e->kind == NK_RANH || e->kind == NK_RANN;
      const bool high_open = e->kind == NK_RANL || e->kind == NK_RANN;
      const int32_t next = label();
      put(low_open ? CGO_JLE : CGO_JLT, type, xv.mode | lo.mode, xv.v, lo.v, next);
      put(high_open ? CGO_JGE : CGO_JGT, type, xv.mode | hi.mode, xv.v, hi.v, next);
      jump(b->X);
      place(next);
    }
    if (b->sense & 2) jump(b->F);
  }

  // IN over a subquery: the tested value goes into the subquery's cell, the subquery
  // answers with its truth as a number.
  void in_subquery(sql_node* n, cg_block* b) {
    if (n->kind == NK_NIN) swaplabel(b);
    if (b->F == 0 && (b->sense & 1) != 0) {
      b->F = label();
      b->own |= OWN_F;
    }
    sql_node* sub = sqwget(n, 1);
    cg_subq_values* r = values_of(sub);
    loadval(sqwget(n, 0), r->cells);
    callsubq(sub, block_of(sub));
    const operand truth{block_of(sub)->value, 0, false};
    if ((b->sense & 2) == 0) put(CGO_JTRUE, CGT_NUM, 0, truth.v, 0, b->T);
    else put(CGO_JFALSE, CGT_NUM, 0, truth.v, 0, b->F);
  }

  // IN answered by the index of the subquery's table: the tested value goes into a cell,
  // and the driver's lookup says whether a row has it as its key.
  void lookup(sql_node* n, cg_block* b) {
    if (n->kind == NK_NINX) swaplabel(b);
    auto* cell = static_cast<value_cell*>(sqlmem(ctx.gcb, sizeof(value_cell), 2));
    std::memset(cell, 0, sizeof *cell);
    loadval(sqwget(n, 0), cell);
    put(CGO_PUSH, CGT_ADDR, CGM_IMM_C, 0, 0, reinterpret_cast<intptr_t>(ctx.gcb));
    put(CGO_PUSH, CGT_ADDR, CGM_IMM_C, 0, 0, reinterpret_cast<intptr_t>(cell));
    put(CGO_PUSH, CGT_INT, CGM_IMM_C, 0, 0, 1);
    put(CGO_PUSH, CGT_ADDR, CGM_IMM_C, 0, 0, reinterpret_cast<intptr_t>(n));
    put(CGO_CALL, CGT_INT, 0, u->externals[CGX_SQXLKUP], 0, u->obj_call_word);
    test_true(b, CGT_INT, operand{u->obj_call_word, 0, false});
  }

  void post(sql_node* n) {
    cg_block* b = block_of(n);
    if (b == nullptr) return;
    cg_block* pb = b->parent;
    const uint16_t k = n->kind;
    auto x_of = [&](int32_t pos) { return address(sqwget(n, 0), pos); };
    switch (k) {
      case NK_LOR:
        if (pb != nullptr && pb->sense == 2) jump(pb->F);
        break;
      case NK_LAND:
        if (pb != nullptr && pb->sense == 1) jump(pb->T);
        break;
      case NK_CEQ: case NK_CNE: case NK_CLT: case NK_CLE: case NK_CGT: case NK_CGE: {
        static const int32_t holds[] = {CGO_JEQ, CGO_JNE, CGO_JLT, CGO_JLE, CGO_JGT, CGO_JGE};
        static const int32_t fails[] = {CGO_JNE, CGO_JEQ, CGO_JGE, CGO_JGT, CGO_JLE, CGO_JLT};
        sql_node* a = sqwget(n, 0);
        const operand x = address(a, 1);
        const operand y = address(sqwget(n, 1), 2);
        compare(b, holds[k - NK_CEQ], fails[k - NK_CEQ], x, y, numeric(a) ? CGT_NUM : CGT_CHAR);
        break;
      }
      case NK_BETW: case NK_NBTW: {
        if (k == NK_NBTW) swaplabel(b);
        sql_node* lo_node = sqwget(n, 1);
        sql_node* hi_node = sqwget(n, 2);
        const bool num = numeric(sqwget(n, 0));
        const int32_t type = num ? CGT_NUM : CGT_CHAR;
        const int32_t width = lo_node->type > hi_node->type ? lo_node->type : hi_node->type;
        const int32_t lo = num ? num_temp() : char_temp(width);
        const int32_t hi = num ? num_temp() : char_temp(width);
        const operand a = address(lo_node, 1);
        const operand c = address(hi_node, 2);
        put(CGO_MIN, type, a.mode | c.mode, a.v, c.v, lo);
        put(CGO_MAX, type, a.mode | c.mode, a.v, c.v, hi);
        const operand x = x_of(1);
        if (b->sense & 2) {
          put(CGO_JLT, type, x.mode, x.v, lo, b->F);
          put(CGO_JGT, type, x.mode, x.v, hi, b->F);
        } else {
          const int32_t m = label();
          put(CGO_JLT, type, x.mode, x.v, lo, m);
          put(CGO_JGT, type, x.mode, x.v, hi, m);
          jump(b->T);
          place(m);
        }
        break;
      }
      case NK_EXST: case NK_NEXS: {
        // The no-rows flag is 0 when the subquery delivered a row.
        const int32_t flag = cg_object(s, &values_of(sqwget(n, 0))->no_rows);
        if (b->sense & 1) put(CGO_JFALSE, CGT_INT, 0, flag, 0, b->T);
        else put(CGO_JTRUE, CGT_INT, 0, flag, 0, b->F);
        break;
      }
      case NK_IN: case NK_NIN:
        if (sqwget(n, 1)->kind == NK_SUBC) in_subquery(n, b);
        else in_list(n, b);
        break;
      case NK_INX: case NK_NINX:
        lookup(n, b);
        break;
      case NK_ISNL: case NK_NTNL: {
        if (k == NK_NTNL) swaplabel(b);
        sql_node* a = sqwget(n, 0);
        const operand x = address(a, 1);
        if (numeric(a)) {
          put(CGO_ISMISS, CGT_NUM, x.mode, x.v, 0, u->obj_call_word);
          test_true(b, CGT_INT, operand{u->obj_call_word, 0, false});
        } else {
          const operand blank{u->const_blank, CGM_FIX_B, false};
          compare(b, CGO_JEQ, CGO_JNE, x, blank, CGT_CHAR);
        }
        break;
      }
      case NK_XTOL: {
        sql_node* a = sqwget(n, 0);
        const operand x = address(a, 1);
        if (numeric(a)) {
          test_true(b, CGT_NUM, x);
        } else {
          const operand blank{u->const_blank, CGM_FIX_B, false};
          compare(b, CGO_JNE, CGO_JEQ, x, blank, CGT_CHAR);
        }
        break;
      }
      case NK_LTON: {
        const int32_t m = label();
        put(CGO_MOVE, CGT_NUM, 0, u->const_zero, 0, b->value);
        jump(m);
        place(b->T);
        put(CGO_MOVE, CGT_NUM, 0, u->const_one, 0, b->value);
        if (b->X != 0) {
          jump(m);
          place(b->X);
          put(CGO_MOVE, CGT_NUM, 0, u->const_missing, 0, b->value);
        }
        place(m);
        b->own &= ~(OWN_T | OWN_F | OWN_L);
        break;
      }
      case NK_AADD: case NK_ASUB: case NK_AMUL: case NK_ADIV: {
        const int32_t opcode = CGO_ADD + (k - NK_AADD);
        const operand x = x_of(1);
        const operand y = address(sqwget(n, 1), 2);
        arith_site(n);
        put(opcode, CGT_NUM, x.mode | y.mode, x.v, y.v, b->value);
        for (int32_t i = 2; i < n->count; ++i) {
          const operand z = address(sqwget(n, i), 2);
          arith_site(n);
          put(opcode, CGT_NUM, z.mode, b->value, z.v, b->value);
        }
        break;
      }
      case NK_ANEG: {
        const operand x = x_of(1);
        put(CGO_NEG, CGT_NUM, x.mode, x.v, 0, b->value);
        break;
      }
      case NK_APOW: {
        // Powers group from the right: v := a[n-2] ** a[n-1], then a[i] ** v leftwards.
        const int32_t call = u->externals[CGX_POW_XYR];
        auto push_num = [&](sql_node* c) {
          const operand o = address(c, 3);
          put(CGO_PUSH, CGT_NUM, o.mode & (CGM_PTR_C | CGM_IMM_C), 0, 0, o.v);
        };
        push_num(sqwget(n, n->count - 2));
        push_num(sqwget(n, n->count - 1));
        put(CGO_PUSH, CGT_NUM, CGM_BY_ADDR, 0, 0, b->value);
        put(CGO_CALL, CGT_NONE, 0, call, 0, 0);
        for (int32_t i = n->count - 3; i >= 0; --i) {
          push_num(sqwget(n, i));
          put(CGO_PUSH, CGT_NUM, 0, 0, 0, b->value);
          put(CGO_PUSH, CGT_NUM, CGM_BY_ADDR, 0, 0, b->value);
          put(CGO_CALL, CGT_NONE, 0, call, 0, 0);
        }
        // The checked multiply notes a result past the largest number as any
        // other arithmetic does.
        arith_site(n);
        put(CGO_MUL, CGT_NUM, 0, b->value, u->const_one, b->value);
        break;
      }
      case NK_CONC: {
        const operand x = x_of(1);
        const operand y = address(sqwget(n, 1), 2);
        put(CGO_CONCAT, CGT_CHAR, x.mode | y.mode, x.v, y.v, b->value);
        for (int32_t i = 2; i < n->count; ++i) {
          const operand z = address(sqwget(n, i), 2);
          put(CGO_CONCAT, CGT_CHAR, z.mode, b->value, z.v, b->value);
        }
        break;
      }
      case NK_MIN: case NK_MAX: {
        const operand x = x_of(1);
        const operand y = address(sqwget(n, 1), 2);
        put(k == NK_MIN ? CGO_MIN : CGO_MAX, numeric(n) ? CGT_NUM : CGT_CHAR, x.mode | y.mode, x.v, y.v, b->value);
        break;
      }
      case NK_WHEN: {
        cg_block* c = b->parent;
        point_at(c->pointer, sqwget(n, 1), CGT_BYTES);
        jump(c->Y);
        break;
      }
      case NK_CASE: {
        sql_node* last = sqwget(n, n->count - 1);
        const bool character = !numeric(n);
        if (sqwget(last, 0) != nullptr) {
          // No ELSE: a numeric CASE is missing, a character one an empty text.
          place(b->F);
          const int32_t none = character ? char_temp(1) : u->const_missing;
          put(CGO_ADDR, character ? CGT_BYTES : CGT_NUM, CGM_OWN_A | CGM_IMM_B, none, 0, b->pointer);
        }
        place(b->Y);
        move_pointed(b->pointer, b->value, character);
        break;
      }
      case NK_SWIT:
        move_value(sqwget(n, 1), b->value);
        place(b->Y);
        break;
      case NK_FCOA: {
        if (n->flags2 & NF2_NULLIF) {
          nullif(n, b);
          break;
        }
        const bool character = !numeric(n);
        point_at(b->pointer, sqwget(n, n->count - 1), character ? CGT_CHAR : CGT_NUM);
        place(b->X);
        move_pointed(b->pointer, b->value, character);
        break;
      }
      case NK_ASGN:
        assign(n);
        break;
      case NK_FLST:
        callfunc(n, b);
        break;
      case NK_LIKE: case NK_NLKE: case NK_CONT: case NK_NCON: case NK_SDX: case NK_NSDX:
        match(n, b);
        break;
      default:
        break;
    }
    if (b->own & OWN_T) place(b->T);
    if (b->own & OWN_F) place(b->F);
    if (b->own & OWN_L) place(b->L);
    if (b->own & OWN_X) place(b->X);
    if (b->own & OWN_Y) place(b->Y);
  }

  // The argument block of a numeric library function: one 8-byte value per argument,
  // laid out as the interpreter lays it out (so both may use it).
  qen::fn_args* arguments_of(sql_symbol* f, sql_node* call) {
    auto* args = static_cast<qen::fn_args*>(f->word1);
    const int32_t slots = call->count;
    if (args != nullptr && args->count >= slots) {
      for (int32_t i = 1; i < slots; ++i)
        if (args->slot[i].value == nullptr) args->slot[i].value = sqlmem(ctx.gcb, 8, 2);
      return args;
    }
    args = static_cast<qen::fn_args*>(sqlmem(ctx.gcb, static_cast<int32_t>(qen::fn_args_size(slots)), 2));
    std::memset(args, 0, qen::fn_args_size(slots));
    args->environment = ctx.gcb->host_task;
    args->one = 1;
    args->seventy_two = 72;
    args->count = slots;
    for (int32_t i = 1; i < slots; ++i) {
      sql_node* a = sqwget(call, i);
      args->slot[i].code = a != nullptr && a->kind == NK_LITN ? 5 : 1;
      args->slot[i].value = sqlmem(ctx.gcb, 8, 2);
    }
    f->word1 = args;
    return args;
  }

  // A library function call: the arguments into their slots, the call of the function's
  // routine with the result preset missing, and on a nonzero code its report, which ends
  // the routine with -3 on a failure.
  void callfunc(sql_node* n, cg_block* b) {
    sql_symbol* f = as_sym(sqwget(n, 0))->symbol;
    if (f->symbol_class == FCLASS_INPUTN || f->symbol_class == FCLASS_INPUTC) return callinput(n, b, f);
    if (!numeric_call(n)) return call_through_cells(n, b, f);
    void* entry = nullptr;
    if (xfxfp(ctx.gcb->host_task, f->word3, &entry) != 0 || entry == nullptr) {
      // The function cannot be called: the statement fails, the next one goes on.
      xpmlog(532, static_cast<int32_t>(f->name_length), f->name);
      ctx.gcb->status_flags |= SQ_ERROR;
      return;
    }
    int32_t routine = 0;
    wgintrn(s, entry, &routine);
    qen::fn_args* args = arguments_of(f, n);
    for (int32_t i = 1; i < n->count; ++i) {
      const operand x = address(sqwget(n, i), 1);
      int32_t slot = 0, slot_mode = 0;
      addrptr(u, reinterpret_cast<intptr_t>(args->slot[i].value), &slot, &slot_mode, 3, CGO_MOVE);
      put(CGO_MOVE, CGT_NUM, x.mode | slot_mode, x.v, 0, slot);
    }
    put(CGO_MOVE, CGT_NUM, 0, u->const_missing, 0, b->value);
    // While the call is under way a math error inside the function resumes at R with
    // its code in the call word, through the unit the host finds in its current-unit
    // word.
    const int32_t resume = label();
    const int32_t done = label();
    put(CGO_MOVE, CGT_ADDR, u->unit_word_mode, u->self_constant, 0, u->unit_word_operand);
    put(CGO_MOVE, CGT_LABEL, u->resume_mode, resume, 0, u->resume_operand);
    put(CGO_MOVE, CGT_INT, CGM_IMM_A, 1, 0, u->obj_in_call);
    put(CGO_PUSH, CGT_ADDR, CGM_IMM_C, 0, 0, reinterpret_cast<intptr_t>(args));
    put(CGO_PUSH, CGT_NUM, CGM_BY_ADDR, 0, 0, b->value);
    put(CGO_CALL, CGT_INT, 0, routine, 0, u->obj_call_word);
    put(CGO_JEQ, CGT_INT, CGM_IMM_B, u->obj_call_word, 0, done);
    place(resume);
    put(CGO_PUSH, CGT_INT, 0, 0, 0, u->obj_call_word);
    put(CGO_PUSH, CGT_ADDR, CGM_IMM_C, 0, 0, reinterpret_cast<intptr_t>(f));
    put(CGO_PUSH, CGT_NUM, CGM_BY_ADDR, 0, 0, b->value);
    put(CGO_CALL, CGT_INT, 0, u->externals[CGX_FUNC_RC], 0, u->obj_call_word);
    put(CGO_MOVE, CGT_INT, CGM_IMM_A, 0, 0, u->obj_in_call);
    put(CGO_RETURN, CGT_INT, 0, u->obj_call_word, 0, u->obj_call_word);
    place(done);
    put(CGO_MOVE, CGT_INT, CGM_IMM_A, 0, 0, u->obj_in_call);
  }

  // INPUT: the driver's informat routine reads child 1's text into the call's value item
  // with the format leaf's width and decimals. It replaces the result and reports a
  // failure itself; a failure the informat raised (-3) ends the routine, as it ends the
  // interpreted clause.
  void callinput(sql_node* n, cg_block* b, sql_symbol* f) {
    const bool number = f->symbol_class == FCLASS_INPUTN;
    const operand text = address(sqwget(n, 1), 3);
    put(CGO_PUSH, CGT_ADDR, CGM_IMM_C, 0, 0, reinterpret_cast<intptr_t>(n));
    put(CGO_PUSH, CGT_ADDR, CGM_IMM_C, 0, 0, reinterpret_cast<intptr_t>(f));
    put(CGO_PUSH, CGT_ADDR, CGM_IMM_C, 0, 0, reinterpret_cast<intptr_t>(&as_fmt(sqwget(n, 2))->spec));
    put(CGO_PUSH, CGT_CHAR, text.mode & (CGM_PTR_C | CGM_IMM_C), 0, 0, text.v);
    if (number) put(CGO_PUSH, CGT_NUM, CGM_BY_ADDR, 0, 0, b->value);
    else put(CGO_PUSH, CGT_CHAR, 0, 0, 0, b->value);
    put(CGO_CALL, CGT_INT, 0, u->externals[number ? CGX_INPUTNUM : CGX_INPUTCHAR], 0, u->obj_call_word);
    put(CGO_RETURN, CGT_INT, 0, u->obj_call_word, 0, u->obj_call_word);
  }

  // Whether the call is of a numeric library function over numeric arguments, which
  // compiled code calls itself through the function's argument block.
  static bool numeric_call(sql_node* n) {
    const sql_symbol* f = as_sym(sqwget(n, 0))->symbol;
    if (f->symbol_class != FCLASS_NUM || !numeric(n)) return false;
    for (int32_t i = 1; i < n->count; ++i)
      if (!numeric(sqwget(n, i))) return false;
    return true;
  }

  // A character function, PUT or INPUT: its operands (the value alone for PUT and
  // INPUT) go into value cells, and func_call makes the result as the interpreter does.
  void call_through_cells(sql_node* n, cg_block* b, const sql_symbol* f) {
    const uint32_t cls = f->symbol_class;
    const bool format = cls == FCLASS_PUTN || cls == FCLASS_PUTC || cls == FCLASS_INPUTN || cls == FCLASS_INPUTC;
    const int32_t count = format ? 1 : n->count - 1;
    auto* cells = static_cast<value_cell*>(sqlmem(ctx.gcb, static_cast<int32_t>(sizeof(value_cell)) * (count > 0 ? count : 1), 2));
    std::memset(cells, 0, sizeof(value_cell) * static_cast<size_t>(count > 0 ? count : 1));
    for (int32_t i = 0; i < count; ++i) loadval(sqwget(n, i + 1), &cells[i]);
    put(CGO_PUSH, CGT_ADDR, CGM_IMM_C, 0, 0, reinterpret_cast<intptr_t>(n));
    put(CGO_PUSH, CGT_ADDR, CGM_IMM_C, 0, 0, reinterpret_cast<intptr_t>(cells));
    if (numeric(n)) put(CGO_PUSH, CGT_NUM, CGM_BY_ADDR, 0, 0, b->value);
    else put(CGO_PUSH, CGT_CHAR, 0, 0, 0, b->value);
    put(CGO_CALL, CGT_INT, 0, u->externals[CGX_FUNC_CALL], 0, u->obj_call_word);
    put(CGO_RETURN, CGT_INT, 0, u->obj_call_word, 0, u->obj_call_word);
  }

  // LIKE, CONTAINS and SOUNDS LIKE: a call of the matching routine, whose result word
  // decides. The LIKE node's work record (its kept pattern) is made here, large enough
  // for every pattern the node can meet.
  void match(sql_node* n, cg_block* b) {
    const uint16_t k = n->kind;
    if (k == NK_NLKE || k == NK_NCON || k == NK_NSDX) swaplabel(b);
    auto push_text = [&](sql_node* c) {
      const operand o = address(c, 3);
      put(CGO_PUSH, CGT_CHAR, o.mode & (CGM_PTR_C | CGM_IMM_C), 0, 0, o.v);
    };
    int32_t routine = u->externals[k == NK_CONT || k == NK_NCON ? CGX_CONTAINS : k == NK_SDX || k == NK_NSDX ? CGX_SOUNDSLIK : CGX_LIKEPAT];
    if (k == NK_LIKE || k == NK_NLKE) {
      auto* w = static_cast<like_work*>(sqlgetx(n));
      if (w == nullptr) {
        w = static_cast<like_work*>(sqlmem(ctx.gcb, sizeof(like_work), 2));
        std::memset(w, 0, sizeof *w);
        sqlsetx(n, w);
      }
      sql_node* p = sqwget(n, 1);
      w->literal = p->kind == NK_LITC ? 1 : 0;
      const int32_t longest = p->kind == NK_LITC ? leaf_text_length(p) : (p->type > 0 ? p->type : 32767);
      if (w->pattern == nullptr || w->pattern_capacity < longest) {
        w->pattern_capacity = longest > 0 ? longest : 1;
        w->pattern = static_cast<char*>(sqlmem(ctx.gcb, w->pattern_capacity, 2));
        w->pattern_length = -1;  // nothing kept yet
      }
      put(CGO_PUSH, CGT_ADDR, CGM_IMM_C, 0, 0, reinterpret_cast<intptr_t>(n));
      push_text(sqwget(n, 0));
      push_text(p);
      if (n->count == 3) push_text(sqwget(n, 2));
      else put(CGO_PUSH, CGT_ADDR, CGM_IMM_C, 0, 0, 0);
    } else {
      push_text(sqwget(n, 0));
      push_text(sqwget(n, 1));
    }
    put(CGO_CALL, CGT_INT, 0, routine, 0, u->obj_call_word);
    if ((k == NK_LIKE || k == NK_NLKE) && n->count == 3 && !escape_settled(sqwget(n, 1), sqwget(n, 2))) {
      // A refused escape (-3 from the routine) ends the routine.
      const int32_t checked = label();
      put(CGO_JGE, CGT_INT, CGM_IMM_B, u->obj_call_word, 0, checked);
      put(CGO_RETURN, CGT_INT, 0, u->obj_call_word, 0, u->obj_call_word);
      place(checked);
    }
    test_true(b, CGT_INT, operand{u->obj_call_word, 0, false});
  }

  // Whether a LIKE's escape is a literal of one character over a literal pattern whose
  // escapes are all followed by '_', '%' or the escape itself, so that its checks can
  // never fail at run time.
  static bool escape_settled(const sql_node* p, const sql_node* e) {
    if (e == nullptr || e->kind != NK_LITC || leaf_text_length(e) != 1 || p == nullptr || p->kind != NK_LITC)
      return false;
    const char esc = *leaf_text_of(e);
    const char* t = leaf_text_of(p);
    const int32_t len = leaf_text_length(p);
    for (int32_t i = 0; i < len; ++i) {
      if (t[i] != esc) continue;
      if (i + 1 >= len || (t[i + 1] != '_' && t[i + 1] != '%' && t[i + 1] != esc)) return false;
      ++i;
    }
    return true;
  }

  // An assignment: the value into its target in the step's row, a number stored in the
  // target's length, a text blank padded or cut to it.
  void assign(sql_node* n) {
    sql_node* t = sqwget(n, 0);
    const leaf_sym* target = as_sym(t);
    const operand r = address(sqwget(n, 1), 1);
    thread->rows_used |= 1u << target->row;
    const int32_t row = ctx.rows[target->row];
    if (numeric(t)) {
      const int32_t ptr = ptr_temp();
      put(CGO_ADDR, CGT_BYTES, CGM_IMM_B, row, target->offset, ptr);
      if (target->length == 8) put(CGO_MOVE, CGT_NUM, r.mode | CGM_PTR_C, r.v, 0, ptr);
      else put(CGO_MOVE, CGT_BYTES, r.mode | CGM_IMM_B | CGM_PTR_C, r.v, target->length, ptr);
      return;
    }
    auto* d = static_cast<cg_chardesc*>(sqlmem(ctx.gcb, sizeof(cg_chardesc), 2));
    std::memset(d, 0, sizeof *d);
    d->declared = d->current = target->length;
    put(CGO_ADDR, CGT_BYTES, CGM_IMM_B, row, target->offset, cg_object(s, &d->text));
    put(CGO_MOVE, CGT_CHAR, r.mode | CGM_FIX_C, r.v, 0, cg_object(s, d));
  }
};

}  // namespace

int32_t cg_emit(cg_step& ctx, sql_node* root, int32_t clause) {
  SQXCGstr* u = ctx.unit;
  cg_thread* thread = cg_newthread(ctx.stream, ctx.gcb, u);
  emitter e{ctx, u, ctx.stream, thread, {}, {}};
  e.blocks.emplace_back();
  cg_block* top = &e.blocks.back();
  const bool condition = clause == 2 || clause == 3;
  if (condition) {
    top->T = e.label();
    top->F = e.label();
    top->sense = 1;
  }
  e.getblk(root, top);
  for (tree_walk w(ctx.gcb, root, TRAV_PRE | TRAV_BETWEEN | TRAV_POST); sql_node* n = w.next();) {
    if (is_leaf(n)) continue;
    if (w.visit() == TRAV_PRE) e.pre(n);
    else if (w.visit() == TRAV_POST) e.post(n);
    else e.between(n, w.index());
  }
  if (condition) {
    e.place(top->F);
    if (thread->direct) e.put(CGO_MOVE, CGT_INT, CGM_IMM_A, 2, 0, u->obj_result_expr);
    e.put(CGO_RETURN, CGT_NONE, CGM_IMM_C, 0, 0, 2);
    e.place(top->T);
  }
  if (thread->direct) e.put(CGO_MOVE, CGT_INT, CGM_IMM_A, 0, 0, u->obj_result_expr);
  e.put(CGO_RETURN, CGT_NONE, CGM_IMM_C, 0, 0, 0);
  root->code_thread = thread;
  return 0;
}
