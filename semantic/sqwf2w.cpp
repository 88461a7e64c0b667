// Function calls and function nodes: an FLST naming an F symbol becomes a FUNC leaf that
// carries everything the table services need to call the function themselves, and back;
// and the argument descriptor through which the host's function is called.
#include <cstring>

#include "records/sqlgcb.h"
#include "host/abi/m030_formats.h"
#include "host/abi/m030_supervisor.h"
#include "host/abi/m038_functions.h"
#include "host/abi/m197_debug.h"
#include "host/abi/m477_sqx.h"
#include "semantic/sqlrewr.h"
#include "semantic/sqlsym.h"

namespace {

// Gives null unless the node is a SYM leaf whose symbol is of kind F, so callers need only one
// null test for a missing name, another kind of node or another kind of symbol.
sql_symbol* function_symbol(sql_node* name) {
  if (name == nullptr || name->kind != NK_SYM) return nullptr;
  sql_symbol* s = as_sym(name)->symbol;
  return s != nullptr && s->kind == SYMK_F ? s : nullptr;
}

// Child i sits i / kNodeSlots blocks down the continuation chain, at position i % kNodeSlots.
// Index 0 is the function name, so callers count arguments from 1. A chain that ends too soon
// gives null, as an empty slot does.
sql_node* argument(sql_node* call, int32_t i) {
  const sql_node* block = call;
  for (int32_t b = i / kNodeSlots; b > 0 && block != nullptr; --b) block = block->continuation;
  return block != nullptr ? block->child[i % kNodeSlots] : nullptr;
}

}  // namespace

// Builds the argument descriptor and leaves it in the symbol's word1, where sqwf2w picks it up. A
// format class needs none and returns 0 with word1 untouched; a call without an F symbol returns
// 1.
int32_t sqldsfn(SQLGCB* gcb, sql_node* call) {
  sql_node* name = call != nullptr && !is_leaf(call) && call->count > 0 ? call->child[0] : nullptr;
  sql_symbol* s = function_symbol(name);
  if (s == nullptr) return 1;
  if (fclass_is_format(s->symbol_class)) return 0;
  const int32_t slots = call->count;
  auto* args = static_cast<qen::fn_args*>(sqlmem(gcb, static_cast<int32_t>(qen::fn_args_size(slots)), 0));
  args->environment = gcb->host_task;
  args->one = 1;
  args->seventy_two = 72;
  args->count = slots;
  for (int32_t i = 1; i < slots; ++i) {
    const sql_node* a = argument(call, i);
    if (a == nullptr) continue;
    // A type of 0 or more is a character length and a negative one marks a number, so a LITC gets
    // 6, other text 2, a LITN 5 and other numbers 1.
    if (a->type >= 0) args->slot[i].code = a->kind == NK_LITC ? 6 : 2;
    else args->slot[i].code = a->kind == NK_LITN ? 5 : 1;
  }
  s->word1 = args;
  return 0;
}

int32_t sqwf2w(SQLGCB* gcb, sql_node* call) {
  sql_node* name = call != nullptr && !is_leaf(call) && call->count > 0 ? call->child[0] : nullptr;
  if (name != nullptr && name->kind == NK_FUNC) return 0;
  sql_symbol* s = function_symbol(name);
  if (s == nullptr) {
    xebug("sqwf2w: t not SQL_FUNC");
    return 1;
  }
  const bool formatted = fclass_is_format(s->symbol_class);
  double option = 0;
  if (formatted) {
    if (xyrngef("4201", &option) < 0) option = 0;
  } else if (sqldsfn(gcb, call) != 0) {
    return 1;
  }
  // The FUNC leaf is written over the SYM leaf in place, so type and tags must be saved before the
  // memset wipes them.
  const int16_t type = name->type;
  const tagset_bits tags = name->tags;
  std::memset(name, 0, sizeof *name);
  name->kind = NK_FUNC;
  name->type = type;
  name->tags = tags;
  leaf_set_name(name, s->name, s->name_length);
  leaf_func* f = as_func(name);
  f->arguments = static_cast<qen::fn_args*>(s->word1);
  f->symbol = s;
  f->descriptor = s->owner;
  f->result = s->word2;
  f->handle = s->word3;
  f->function_class = s->symbol_class;
  f->option = static_cast<int32_t>(option);
  f->zero = 0;
  if (!formatted) {
    qen::fn_args* args = f->arguments;
    for (int32_t i = 1; args != nullptr && i < call->count; ++i) {
      const sql_node* a = argument(call, i);
      if (a == nullptr) continue;
      if (a->type >= 0) {
        // Header and characters share one block: for a type of 5 the block is the header plus 13
        // bytes, with the text starting right after the header.
        auto* text = static_cast<qen::fn_text*>(sqlmem(gcb, static_cast<int32_t>(sizeof(qen::fn_text)) + a->type + 8, 0));
        text->capacity = static_cast<uint16_t>(a->type);
        text->length = static_cast<uint16_t>(a->type);
        text->text = reinterpret_cast<char*>(text + 1);
        args->slot[i].value = text;
      } else {
        args->slot[i].value = sqlmem(gcb, 8, 0);
      }
    }
  } else {
    // The leaf points into the symbol instead of copying the format, so the symbol must outlive
    // the leaf.
    f->format = &s->format;
    f->format_length = static_cast<int32_t>(sizeof(format_spec));
    if (s->symbol_class == FCLASS_PUTN) f->format_word = 8;
  }
  return 0;
}

void sqwf2s(SQLGCB* gcb, sql_node* func) {
  if (func == nullptr || func->kind != NK_FUNC) {
    xebug("sqwf2s: t not SQL_FUNC");
    return;
  }
  // The node itself is handed to sqlsymf, so the leaf is copied first and the later steps read the
  // copy.
  const leaf_func saved = *as_func(func);
  const tagset_bits tags = func->tags;
  const int16_t type = func->type;
  auto* descriptor = static_cast<qen::function_descriptor*>(sqlmem(gcb, sizeof(qen::function_descriptor), 0));
  void* handle = nullptr;
  // When the lookup by name fails, the handle the leaf carried is used again.
  if (xfrname(gcb->host_task, saved.name, saved.length, 85, descriptor, &handle) < 0) handle = saved.handle;
  sql_symbol* s = sqlsymf(gcb, func, type, descriptor, handle, saved.function_class);
  s->word1 = saved.arguments;
  if (saved.format != nullptr) s->format = *saved.format;
  s->tags = tags;
  func->tags = tags;
  // Returns to the signed form: a symbol of type 2 and length 8 gives 8, any other type gives -8.
  func->type = static_cast<int16_t>(s->type == 2 ? s->length : -static_cast<int32_t>(s->length));
}
