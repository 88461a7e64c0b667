// Symbol constructors, the statement's symbol tree and the attribute checks made when a
// symbol is entered. Each constructor fills a record from the statement pool, enters it
// with `add_sym` and turns the naming node into a SYM leaf of the symbol in the tree.
#pragma once
#include <cstdint>

#include "records/sql_symbol.h"

struct SQLGCB;
struct sql_node;
namespace qen::ds {
struct var_desc;
}

// Object descriptor of a dictionary-table column (`sqlsymb`).
struct sym_object {
  const char* text;
  int32_t text_length;
  int32_t type;          // negative: numeric of that many bytes; positive: character
  int32_t number;
  int32_t message_key;   // catalog 453 key of the object's word
};

// The constructors return the symbol in the tree (an equal one already there is shared).
// Type arguments: negative = numeric of that many bytes, positive = character length.
sql_symbol* sqlsymv(SQLGCB* gcb, sql_node* node, const char* name, int32_t name_length,
                    int32_t number, ds_ref* table, int32_t type, const qen::ds::var_desc* column);
sql_symbol* sqlsyma(SQLGCB* gcb, sql_node* item, sql_node* expression, const char* label,
                    int32_t label_length, const format_spec* format, const format_spec* informat,
                    int32_t option_length, int32_t attribute);
sql_symbol* sqlsymu(SQLGCB* gcb, sql_node* item, sql_node* expression, const char* label,
                    int32_t label_length, const format_spec* format, const format_spec* informat,
                    int32_t option_length, int32_t attribute);
// The M symbol's SYM leaf replaces `target` (the item node when target is null).
sql_symbol* sqlsymm(SQLGCB* gcb, sql_node* item, sql_node* column, sql_node* target,
                    const char* label, int32_t label_length, const format_spec* format,
                    const format_spec* informat, void* unused, int32_t attribute);
sql_symbol* sqlsyme(SQLGCB* gcb, sql_node* node, void* source, const qen::ds::var_desc* column,
                    int32_t flag, const sql_symbol* override_symbol);
// `call` is the function's name leaf, or a call list whose child 0 is; the leaf becomes the SYM.
sql_symbol* sqlsymf(SQLGCB* gcb, sql_node* call, int32_t type, void* descriptor, void* handle,
                    uint32_t function_class);
sql_symbol* sqlsymg(SQLGCB* gcb, sql_node* node, int32_t code_word, int32_t extra,
                    sql_symbol* argument, int32_t type, const tagset_bits* tags);
sql_symbol* sqlsyms(SQLGCB* gcb, sql_node* node, sql_symbol* argument, void* word);
sql_symbol* sqlsymr(SQLGCB* gcb, sql_node* node, ds_ref* table);
sql_symbol* sqlsymn(SQLGCB* gcb);
sql_symbol* sqlsymb(SQLGCB* gcb, sql_node* node, const sym_object* object, const tagset_bits* tags,
                    void* word, int32_t flag);

void sqlsymx(sql_node* node, sql_symbol* symbol);
sql_symbol* add_sym(SQLGCB* gcb, sql_node* node, sql_symbol* symbol, int32_t flag);
void add_lab(SQLGCB* gcb, sql_symbol* symbol, const char* text, int32_t length);
void sqlsymd(sql_symbol* symbol);
int32_t com_sym(const void* record, const void* tree_record, int32_t key_length, int32_t key_offset);

void chk_numeric_optlen(SQLGCB* gcb, int32_t option_length, const char* name, int32_t name_length);
void chk_fmt_type(SQLGCB* gcb, const sql_symbol* symbol);

// Dump word of a kind (four characters).
const char* sym_dump_word(uint16_t kind);
// A format record that names something.
inline bool format_given(const format_spec* f) {
  return f != nullptr && (f->name_length != 0 || f->width != 0 || f->decimals != 0);
}
