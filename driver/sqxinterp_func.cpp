// Function calls of the expression interpreter: library functions through the host's
// function call, PUT and INPUT through the host's formats. Notes a function raises are
// reported once per function symbol.
#include <cstring>

#include "driver/sqxdrv.h"
#include "driver/sqxhost.h"
#include "driver/sqxinterp.h"
#include "host/abi/m030_formats.h"
#include "host/abi/m038_functions.h"
#include "records/sql_node.h"
#include "records/leaf_func.h"

namespace interp {

namespace {

// Evaluates a function call node: the symbol is found from the node's first child, the argument
// cells are copied into host form, the host is called, and the output cell is set to the result.
// The symbol's class chooses between a library function and a PUT or INPUT conversion. The
// argument block, the text result buffer and the flag for notes already given all hang on the
// symbol, so they last from row to row. A text result therefore stays valid only until the next
// call through the same symbol.
sql_symbol* function_of(sql_node* name) {
  if (name == nullptr) return nullptr;
  if (name->kind == NK_SYM) return as_sym(name)->symbol;
  if (name->kind == NK_FUNC) return static_cast<sql_symbol*>(as_func(name)->symbol);
  return nullptr;
}

// The argument block, made here when the planner left none.
qen::fn_args* arguments_of(SQLGCB* gcb, sql_symbol* s, sql_node* call, value_cell* cells, int32_t n) {
  auto* args = static_cast<qen::fn_args*>(s->word1);
  // A kept block is reused when it has room for slot 0 and the n arguments; two arguments need a
  // count of 3.
  if (args != nullptr && args->count >= n + 1) return args;
  const int32_t slots = n + 1;
  args = static_cast<qen::fn_args*>(sqlmem(gcb, static_cast<int32_t>(qen::fn_args_size(slots)), 2));
  args->environment = gcb->host_task;
  args->one = 1;
  args->seventy_two = 72;
  args->count = slots;
  for (int32_t i = 1; i < slots; ++i) {
    // Child 0 of the call is the function name, so argument i is child i while its value is
    // cells[i - 1].
    sql_node* a = sqwget(call, i);
    const bool literal = a != nullptr && (a->kind == NK_LITN || a->kind == NK_LITC);
    if (cells[i - 1].kind == VC_CHAR) {
      // The declared length bounds the buffer. An unknown length takes 32767, so a later row with
      // a longer text still fits.
      const int32_t cap = a != nullptr && a->type > 0 ? a->type : 32767;
      auto* t = static_cast<qen::fn_text*>(sqlmem(gcb, static_cast<int32_t>(sizeof(qen::fn_text)) + cap, 2));
      t->capacity = static_cast<uint16_t>(cap);
      // The characters follow the header in the same allocation.
      t->text = reinterpret_cast<char*>(t + 1);
      args->slot[i].code = literal ? 6 : 2;
      args->slot[i].value = t;
    } else {
      args->slot[i].code = literal ? 5 : 1;
      args->slot[i].value = sqlmem(gcb, 8, 2);
    }
  }
  s->word1 = args;
  return args;
}

char_descriptor* result_of(SQLGCB* gcb, sql_symbol* s, int32_t width) {
  auto* d = static_cast<char_descriptor*>(s->word2);
  if (d == nullptr) {
    // The capacity is settled by the first call: the symbol's length, else the format width, else
    // 200. Later calls get the same buffer whatever width they pass.
    const int32_t cap = s->length > 0 ? s->length : (width > 0 ? width : 200);
    d = static_cast<char_descriptor*>(sqlmem(gcb, static_cast<int32_t>(sizeof(char_descriptor)) + cap, 2));
    d->declared_length = static_cast<uint16_t>(cap);
    d->current_length = static_cast<uint16_t>(cap);
    d->text = reinterpret_cast<char*>(d + 1);
    s->word2 = d;
  }
  return d;
}

}  // namespace

// Turns a host code into a step result. Negative codes become -3 and end the evaluation, while
// positive ones become 0, so the row goes on with the value the host produced.
int32_t function_code(sql_symbol* s, int32_t code) {
  if (code < 0) {
    if (code == qen::kFnCannotCall) {
      xpmlog(532, static_cast<int32_t>(s->name_length), s->name);
    } else {
      xpmlog(774, static_cast<int32_t>(s->name_length), s->name);
      xprrlog(0, code);
    }
    return -3;
  }
  // One flag serves all positive codes, so after the first of them the symbol stays silent even
  // when a later row brings a different one.
  if (code == 0 || s->once_flag) return 0;
  s->once_flag = 1;
  if (code == qen::kFnNote) xpmlog(531, static_cast<int32_t>(s->name_length), s->name);
  else if (code >= qen::kFnBadArgument)
    xpmlog(533, qen::bad_argument_number(code), static_cast<int32_t>(s->name_length), s->name);
  return 0;
}

// Returns 0 with the result in out, -1 when the node has no symbol or its class is not handled,
// and -3 when the host reports a failure. On failure out may already be filled, so callers must go
// by the code.
int32_t execfunc(SQLGCB* gcb, sql_node* call, value_cell* cells, int32_t n, value_cell* out) {
  sql_symbol* s = function_of(sqwget(call, 0));
  if (s == nullptr) {
    xpmlog(539, static_cast<int32_t>(call->kind));
    return -1;
  }
  const uint32_t cls = s->symbol_class;
  int32_t rc = 0;
  if (cls == FCLASS_NUM || cls == FCLASS_CHAR) {
    qen::fn_args* args = arguments_of(gcb, s, call, cells, n);
    for (int32_t i = 0; i < n; ++i) {
      // Slot 0 is not an argument, hence the shift by one.
      qen::fn_slot& slot = args->slot[i + 1];
      if (cells[i].kind == VC_NUMBER) {
        if (slot.value == nullptr) slot.value = sqlmem(gcb, 8, 2);
        std::memcpy(slot.value, &cells[i].number, 8);
      } else {
        auto* t = static_cast<qen::fn_text*>(slot.value);
        if (t == nullptr) {
          // Slots laid out before run time carry no text buffer yet.
          sql_node* a = sqwget(call, i + 1);
          const int32_t cap = a != nullptr && a->type > 0 ? a->type : 32767;
          t = static_cast<qen::fn_text*>(sqlmem(gcb, static_cast<int32_t>(sizeof(qen::fn_text)) + cap, 2));
          t->capacity = static_cast<uint16_t>(cap);
          t->text = reinterpret_cast<char*>(t + 1);
          slot.value = t;
        }
        // A text longer than its buffer is cut: 12 characters into a capacity of 8 pass on the
        // first 8.
        const int32_t k = cells[i].length < t->capacity ? cells[i].length : t->capacity;
        if (k > 0) std::memmove(t->text, cells[i].text, static_cast<size_t>(k));
        t->length = static_cast<uint16_t>(k);
      }
    }
    if (cls == FCLASS_NUM) {
      // Starting from missing gives a defined result when the function stores nothing.
      double value = standard_missing();
      rc = xfxfn(gcb->host_task, s->word3, args, &value);
      out->kind = VC_NUMBER;
      out->number = value;
    } else {
      char_descriptor* d = result_of(gcb, s, 0);
      qen::fn_text t{d->declared_length, d->declared_length, d->text};
      rc = xfxfn(gcb->host_task, s->word3, args, &t);
      // The length the host reports is held to the buffer's capacity, so the cell never reaches
      // past it.
      d->current_length = t.length <= d->declared_length ? t.length : d->declared_length;
      out->kind = VC_CHAR;
      out->text = d->text;
      out->length = d->current_length;
      out->capacity = d->declared_length;
    }
    // Only failures leave here; zero and positive codes fall through to the common report at the
    // end.
    if (rc < 0) return function_code(s, rc);
  } else if (cls == FCLASS_PUTN || cls == FCLASS_PUTC || cls == FCLASS_INPUTN || cls == FCLASS_INPUTC) {
    sql_node* fmt = sqwget(call, 2);
    int32_t width = s->format.width, decimals = s->format.decimals;
    if (fmt != nullptr && fmt->kind == NK_FMT) {
      // Width and decimals of the format node replace the symbol's only when above zero, so a 0
      // there keeps the symbol's value.
      if (as_fmt(fmt)->spec.width > 0) width = as_fmt(fmt)->spec.width;
      if (as_fmt(fmt)->spec.decimals > 0) decimals = as_fmt(fmt)->spec.decimals;
    }
    const value_cell& v = cells[0];
    if (cls == FCLASS_INPUTN) {
      double value = standard_missing();
      int32_t length = v.kind == VC_CHAR ? v.length : 0;
      // The width limits how much text is read: with width 8, a text of 12 characters is read up
      // to its eighth.
      if (width > 0 && length > width) length = width;
      rc = xfxin(v.kind == VC_CHAR ? v.text : "", length, decimals, s->word3, &value);
      out->kind = VC_NUMBER;
      out->number = value;
      if (rc < 0) {
        xpmlog(772);
        xprrlog(0, rc);
        return -3;
      }
    } else {
      char_descriptor* d = result_of(gcb, s, width);
      const int32_t cap = d->declared_length;
      // The width used never exceeds the kept buffer, which an earlier call may have sized for a
      // smaller width.
      const int32_t w = width > 0 && width < cap ? width : cap;
      if (s->word3 == nullptr && cls != FCLASS_INPUTC) {
        // A format that could not be found (said when the call was typed): blanks.
        std::memset(d->text, ' ', static_cast<size_t>(w));
      } else if (cls == FCLASS_PUTN) {
        rc = xfxpn(v.kind == VC_NUMBER ? v.number : standard_missing(), w, decimals, s->word3, d->text);
        // A number that cannot be formatted shows as asterisks across the field. Clearing rc
        // afterwards keeps function_code from failing the row or giving a note.
        if (rc != 0 && rc != 2) std::memset(d->text, '*', static_cast<size_t>(w));
        rc = 0;
      } else {
        int32_t length = v.kind == VC_CHAR ? v.length : 0;
        // For INPUTC the width limits the source text; for PUTC it sets only the size of the
        // output, w.
        if (cls == FCLASS_INPUTC && width > 0 && length > width) length = width;
        rc = cls == FCLASS_PUTC ? xfxpc(v.kind == VC_CHAR ? v.text : "", length, s->word3, d->text, w)
                                : xfxic(v.kind == VC_CHAR ? v.text : "", length, s->word3, d->text, w);
        if (rc < 0) {
          if (cls == FCLASS_PUTC) xpmlog(773, static_cast<int32_t>(s->format.name_length), s->format.name);
          else xpmlog(772);
          xprrlog(0, rc);
          return -3;
        }
      }
      // The result always has the full field width w, whatever the length of the source.
      d->current_length = static_cast<uint16_t>(w);
      out->kind = VC_CHAR;
      out->text = d->text;
      out->length = static_cast<uint16_t>(w);
      out->capacity = static_cast<uint16_t>(cap);
    }
  } else {
    xpmlog(539, static_cast<int32_t>(call->kind));
    return -1;
  }
  return function_code(s, rc);
}

}  // namespace interp
