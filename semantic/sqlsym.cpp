// The symbol constructors, one per kind: each fills a record from the statement pool
// and enters it through `add_sym`, which shares an equal symbol already in the tree.
#include <cstdlib>
#include <cstring>

#include "records/sqlgcb.h"
#include "host/abi/m000_kernel.h"
#include "host/abi/m030_formats.h"
#include "host/abi/m037_nodes.h"
#include "host/abi/m037_services.h"
#include "host/abi/m039_members.h"
#include "host/abi/m203_dataset.h"
#include "host/abi/m477_sqx.h"
#include "runtime/wzstcmp.h"
#include "records/sql_node.h"
#include "semantic/sqlsym.h"
#include "semantic/sqltree.h"

namespace {

// Makes the statement's symbol records out of column descriptors, item and expression nodes, and
// internal counters. A constructor takes a record with its kind set, fills name, type, length and
// formats through the small helpers, and ends in add_sym; callers must use the pointer that
// returns, since it may be another record than the one just filled. What owner, word1, word2 and
// word3 hold depends on the kind, sometimes a pointer and sometimes an integer stored as one, so
// the kind has to be known before they are read.
sql_symbol* new_symbol(SQLGCB* gcb, uint16_t kind) {
  auto* s = static_cast<sql_symbol*>(sqlmem(gcb, sizeof(sql_symbol), 0));
  s->kind = kind;
  s->attribute = 1;
  return s;
}

// The counter is raised before use, so from 0 the first number is 1. It is shared by the kinds
// that get no number from a column or an item.
int32_t fresh_number(SQLGCB* gcb) { return ++gcb->symbol_number; }

// Longer names are cut to 32 bytes without a message, and a 32-byte name has no closing null, so
// readers need the length. The field is cleared before the copy, so text must not point into it.
void set_name(char* field, uint16_t* length_field, const char* text, int32_t length) {
  if (text == nullptr || length < 0) length = 0;
  if (length > 32) length = 32;
  std::memset(field, 0, 32);
  if (length > 0) std::memcpy(field, text, static_cast<size_t>(length));
  *length_field = static_cast<uint16_t>(length);
}

// The sign carries the type: -8 gives type 1 with length 8, 20 gives type 2 with length 20, and 0
// gives type 0 with length 0.
void set_type(sql_symbol* s, int32_t type) {
  if (type < 0) {
    s->type = 1;
    s->length = static_cast<uint16_t>(-type);
  } else {
    s->type = type > 0 ? 2 : 0;
    s->length = static_cast<uint16_t>(type);
  }
}

void copy_format(format_spec* out, const format_spec* in) {
  if (format_given(in)) *out = *in;
  else std::memset(out, 0, sizeof *out);
}

// A negative width is stored as 0, while decimals keep their sign.
void format_from(format_spec* out, const char* name, int32_t length, int32_t width, int32_t decimals) {
  std::memset(out, 0, sizeof *out);
  if (name != nullptr && length > 0) {
    if (length > 32) length = 32;
    std::memcpy(out->name, name, static_cast<size_t>(length));
    out->name_length = static_cast<uint16_t>(length);
  }
  out->width = static_cast<uint16_t>(width < 0 ? 0 : width);
  out->decimals = static_cast<int16_t>(decimals);
}

void desc_formats(sql_symbol* s, const qen::ds::var_desc* d) {
  format_from(&s->format, d->format, d->format_length, d->format_width, d->format_decimals);
  format_from(&s->informat, d->informat, d->informat_length, d->informat_width, d->informat_decimals);
}

// Here the type comes as a code, not as a sign: 2 stays 2 and any other value becomes 1.
void desc_type(sql_symbol* s, const qen::ds::var_desc* d) {
  s->type = d->type == 2 ? 2 : 1;
  s->length = static_cast<uint16_t>(d->length);
}

// Name leaves keep the item's name and number.
const leaf_name* name_of(const sql_node* n) { return n != nullptr ? as_name(n) : nullptr; }

// The symbol itself stores the absolute number: -3 becomes number 3, with flag 1 for add_sym.
int32_t flag_of_number(int32_t number) { return number < 0 ? 1 : 0; }

// The item gives name and number, the expression type and length, and the options what is left. A
// null item gives an empty name and number 0; a null expression counts as type 0 and so takes the
// character branch with length 0.
sql_symbol* make_item(SQLGCB* gcb, uint16_t kind, sql_node* item, sql_node* expression,
                      const char* label, int32_t label_length, const format_spec* format,
                      const format_spec* informat, int32_t option_length, int32_t attribute) {
  sql_symbol* s = new_symbol(gcb, kind);
  const leaf_name* in = name_of(item);
  const char* item_name = in ? in->name : "";
  const int32_t item_length = in ? in->length : 0;
  set_name(s->name, &s->name_length, item_name, item_length);
  s->number = in ? std::abs(in->number) : 0;
  s->owner = expression;
  // An integer kept in a pointer field: the item's type, not an address.
  s->word1 = reinterpret_cast<void*>(static_cast<intptr_t>(item ? item->type : 0));
  s->option_length = option_length;
  s->attribute = static_cast<int16_t>(attribute != 0 ? attribute : 1);
  const int32_t etype = expression ? expression->type : 0;
  if (etype < 0) {
    s->type = 1;
    s->length = static_cast<uint16_t>(-etype);
    // A numeric item keeps the expression's length; the option is checked and kept in
    // option_length alone.
    chk_numeric_optlen(gcb, option_length, item_name, item_length);
  } else {
    s->type = 2;
    s->length = static_cast<uint16_t>(etype);
    // A positive option replaces a character length: expression 20 with option 8 gives 8.
    if (option_length > 0 && option_length != etype) s->length = static_cast<uint16_t>(option_length);
  }
  copy_format(&s->format, format);
  copy_format(&s->informat, informat);

  const sql_symbol* source = nullptr;
  // Only an expression that is a bare column has a source to take spelling and label from.
  if (expression != nullptr && expression->kind == NK_SYM) source = as_sym(expression)->symbol;
  if (source != nullptr && (source->kind == SYMK_V || source->kind == SYMK_M) &&
      wzsteqn(source->name, source->name_length, item_name, item_length)) {
    // Spelled as the column is: for a table column, as the table spells it.
    if (source->kind == SYMK_V) {
      // sqlsymv stores the table in owner, which makes this cast right for kind SYMK_V.
      const auto* ref = static_cast<const ds_ref*>(source->owner);
      qen::ds::var_desc d{};
      if (ref == nullptr || ref->handle == nullptr) {
        // No open table to ask: the symbol's own spelling is the table's.
        set_name(s->name, &s->name_length, source->name, source->name_length);
      } else if (xvname(static_cast<qen::ds::handle*>(ref->handle), source->number, &d) < 0 ||
                 d.name == nullptr) {
        // The item's own spelling stays, and the symbol is still entered.
        gcb->status_flags |= SQ_ERROR;
      } else {
        set_name(s->name, &s->name_length, d.name, d.name_length);
      }
    } else {
      set_name(s->name, &s->name_length, source->name, source->name_length);
    }
  }
  if (label != nullptr) {
    if (label_length == 0) {
      // A label given as empty gets a one-byte block, so the pointer is not null and the column's
      // label is not inherited.
      s->label = static_cast<char*>(sqlmem(gcb, 1, 0));
      s->label_length = 0;
    } else {
      add_lab(gcb, s, label, label_length);
    }
  } else if (source != nullptr) {
    if (source->label != nullptr) {
      s->label = source->label;
      s->label_length = source->label_length;
    } else if (!wzsteqn(source->name, source->name_length, item_name, item_length)) {
      // Renaming an unlabelled column makes the new name its label: amt selected as total gets the
      // label total.
      add_lab(gcb, s, item_name, item_length);
    }
  }
  return add_sym(gcb, item, s, flag_of_number(in ? in->number : 0));
}

}  // namespace

sql_symbol* sqlsymv(SQLGCB* gcb, sql_node* node, const char* name, int32_t name_length,
                    int32_t number, ds_ref* table, int32_t type, const qen::ds::var_desc* column) {
  sql_symbol* s = new_symbol(gcb, SYMK_V);
  set_name(s->name, &s->name_length, name, name_length);
  s->number = std::abs(number);
  s->owner = table;
  if (table != nullptr) s->tags = table->tags;
  set_type(s, type);
  // The descriptor is kept by address, so it must live as long as the symbol.
  s->word1 = const_cast<qen::ds::var_desc*>(column);
  if (column != nullptr) {
    s->word2 = reinterpret_cast<void*>(static_cast<intptr_t>(column->position));
    if (column->label != nullptr && column->label_length > 0) add_lab(gcb, s, column->label, column->label_length);
    desc_formats(s, column);
    s->attribute = (column->attribute & 0x08) ? -1 : 1;
  }
  return add_sym(gcb, node, s, flag_of_number(number));
}

// sqlsymu does the same work and differs in the kind alone.
sql_symbol* sqlsyma(SQLGCB* gcb, sql_node* item, sql_node* expression, const char* label,
                    int32_t label_length, const format_spec* format, const format_spec* informat,
                    int32_t option_length, int32_t attribute) {
  return make_item(gcb, SYMK_A, item, expression, label, label_length, format, informat,
                   option_length, attribute);
}

sql_symbol* sqlsymu(SQLGCB* gcb, sql_node* item, sql_node* expression, const char* label,
                    int32_t label_length, const format_spec* format, const format_spec* informat,
                    int32_t option_length, int32_t attribute) {
  return make_item(gcb, SYMK_U, item, expression, label, label_length, format, informat,
                   option_length, attribute);
}

// Starts as a copy of the column's symbol, then lays the item's name and options over it and
// records in symbol_class what was changed. If column is no resolved SYM leaf, there is nothing to
// copy and the given values stand alone.
sql_symbol* sqlsymm(SQLGCB* gcb, sql_node* item, sql_node* column, sql_node* target,
                    const char* label, int32_t label_length, const format_spec* format,
                    const format_spec* informat, void*, int32_t attribute) {
  sql_symbol* s = new_symbol(gcb, SYMK_M);
  const sql_symbol* c = column != nullptr && column->kind == NK_SYM ? as_sym(column)->symbol : nullptr;
  const leaf_name* in = name_of(item);
  const int32_t item_number = in ? in->number : 0;
  if (c != nullptr) {
    s->type = c->type;
    s->length = c->length;
    s->owner = c->owner;
    s->tags = c->tags;
    s->word1 = c->word1;
    s->format = c->format;
    s->informat = c->informat;
    s->attribute = c->attribute;
    s->label = c->label;
    s->label_length = c->label_length;
    set_name(s->name, &s->name_length, c->name, c->name_length);
  }
  s->number = item_number;
  s->word2 = reinterpret_cast<void*>(static_cast<intptr_t>(item_number));
  s->word3 = column;
  // Bits: 0x01 name, 0x02 label, 0x04 format, 0x08 informat, 0x20 attribute, and 0x10 when any of
  // these is set. A rename with a new format gives 0x05, then 0x15.
  uint32_t changed = 0;
  if (in != nullptr && in->length > 0 &&
      (c == nullptr || !wzsteqn(c->name, c->name_length, in->name, in->length))) {
    set_name(s->name, &s->name_length, in->name, in->length);
    changed |= 0x01;
    if (label == nullptr && c != nullptr) {
      const auto* d = static_cast<const qen::ds::var_desc*>(c->word1);
      // Item symbols keep an integer in word1, so the kind is tested before d is read.
      if (c->kind == SYMK_V && d != nullptr && d->label != nullptr && d->label_length > 0) {
        add_lab(gcb, s, d->label, d->label_length);
      }
    }
  }
  if (label != nullptr) {
    changed |= 0x02;
    // The label copied from the column is dropped first, so that it cannot show through an
    // explicit one.
    s->label = nullptr;
    s->label_length = 0;
    if (label_length == 0) s->label = static_cast<char*>(sqlmem(gcb, 1, 0));
    else add_lab(gcb, s, label, label_length);
  }
  if (format_given(format)) {
    s->format = *format;
    changed |= 0x04;
  }
  if (format_given(informat)) {
    s->informat = *informat;
    changed |= 0x08;
  }
  if (attribute != 0) {
    s->attribute = static_cast<int16_t>(attribute);
    changed |= 0x20;
  }
  if (changed != 0) changed |= 0x10;
  s->symbol_class = changed;
  // Bit 0x02 of the column's leaf is the one sqlsubq.h names kSymCorrelated; it is handed to
  // add_sym along with the symbol.
  const int32_t flag = column != nullptr && column->kind == NK_SYM ? (as_sym(column)->flags & 0x02) : 0;
  return add_sym(gcb, target != nullptr ? target : item, s, flag);
}

// Column values go in first; an override, when given, then decides name, length, formats and
// label.
sql_symbol* sqlsyme(SQLGCB* gcb, sql_node* node, void* source, const qen::ds::var_desc* column,
                    int32_t flag, const sql_symbol* override_symbol) {
  sql_symbol* s = new_symbol(gcb, SYMK_E);
  s->owner = source;
  s->word1 = const_cast<qen::ds::var_desc*>(column);
  if (column != nullptr) {
    s->number = column->number;
    desc_type(s, column);
    set_name(s->name, &s->name_length, column->name, column->name_length);
  }
  const sql_symbol* o = override_symbol;
  // Names beginning with '#' are internal, as #COUNT and #RID_PTR below, and do not replace the
  // column's name.
  if (o != nullptr && o->name_length > 0 && o->name[0] != '#') {
    set_name(s->name, &s->name_length, o->name, o->name_length);
    set_name(s->second_name, &s->second_name_length, o->name, o->name_length);
  }
  if (o != nullptr) {
    s->option_length = o->option_length;
    if (s->type == 1) chk_numeric_optlen(gcb, o->option_length, s->name, s->name_length);
    else if (o->option_length > 0 && o->option_length != s->length)
      s->length = static_cast<uint16_t>(o->option_length);
    // Format and informat each fall back to the column's, but the label does not: an override
    // without a label leaves the symbol without one.
    if (format_given(&o->format)) s->format = o->format;
    else if (column != nullptr) format_from(&s->format, column->format, column->format_length, column->format_width, column->format_decimals);
    if (format_given(&o->informat)) s->informat = o->informat;
    else if (column != nullptr) format_from(&s->informat, column->informat, column->informat_length, column->informat_width, column->informat_decimals);
    s->attribute = static_cast<int16_t>(o->attribute != 0 ? o->attribute : 1);
    s->label = o->label;
    s->label_length = o->label_length;
  } else if (column != nullptr) {
    desc_formats(s, column);
    if (column->label != nullptr && column->label_length > 0) add_lab(gcb, s, column->label, column->label_length);
  }
  return add_sym(gcb, node, s, flag);
}

sql_symbol* sqlsymf(SQLGCB* gcb, sql_node* call, int32_t type, void* descriptor, void* handle,
                    uint32_t function_class) {
  sql_symbol* s = new_symbol(gcb, SYMK_F);
  s->number = fresh_number(gcb);
  s->owner = descriptor;
  s->word3 = handle;
  s->symbol_class = function_class;
  set_type(s, type);
  // The name leaf of the call: the node itself, or child 0 of a call list.
  sql_node* name_node = call;
  // An empty call list has no name leaf, and the symbol stays unnamed.
  if (call != nullptr && !is_leaf(call)) name_node = call->count > 0 ? call->child[0] : nullptr;
  if (name_node != nullptr && is_leaf(name_node) && name_node->kind != NK_SYM)
    set_name(s->name, &s->name_length, as_name(name_node)->name, as_name(name_node)->length);
  else if (name_node != nullptr && name_node->kind == NK_SYM && as_sym(name_node)->symbol)
    set_name(s->name, &s->name_length, as_sym(name_node)->symbol->name, as_sym(name_node)->symbol->name_length);
  if (s->type == 2) {
    // Header and text share one block: a length of 20 takes the header plus 28 bytes, and text
    // starts right after the header.
    auto* d = static_cast<char_descriptor*>(sqlmem(gcb, static_cast<int32_t>(sizeof(char_descriptor)) + s->length + 8, 0));
    d->declared_length = s->length;
    d->current_length = s->length;
    d->text = reinterpret_cast<char*>(d + 1);
    s->word2 = d;
  }
  return add_sym(gcb, name_node, s, 0);
}

sql_symbol* sqlsymg(SQLGCB* gcb, sql_node* node, int32_t code_word, int32_t extra,
                    sql_symbol* argument, int32_t type, const tagset_bits* tags) {
  sql_symbol* s = new_symbol(gcb, SYMK_G);
  const char* name = sqltemp(gcb, 'G');
  set_name(s->name, &s->name_length, name, static_cast<int32_t>(std::strlen(name)));
  s->number = fresh_number(gcb);
  s->owner = argument;
  s->word1 = reinterpret_cast<void*>(static_cast<intptr_t>(code_word));
  // The low byte is the code: 0x105 gives 5. For codes 5 and 6 extra is dropped.
  const int32_t code = code_word & 0xFF;
  if (code != 5 && code != 6) s->word3 = reinterpret_cast<void*>(static_cast<intptr_t>(extra));
  set_type(s, type);
  if (argument != nullptr) s->tags = argument->tags;
  // A summary of a constant (COUNT(1), SUM(2)) still depends on the rows it summarises, as
  // COUNT(*) does: it goes by the tables of the step's source, never as a constant.
  if ((argument == nullptr || xowxtgm(&s->tags) != 0) && tags != nullptr) s->tags = *tags;
  return add_sym(gcb, node, s, 0);
}

sql_symbol* sqlsyms(SQLGCB* gcb, sql_node* node, sql_symbol* argument, void* word) {
  sql_symbol* s = new_symbol(gcb, SYMK_S);
  s->number = fresh_number(gcb);
  s->owner = argument;
  s->word2 = word;
  if (argument != nullptr) {
    set_name(s->name, &s->name_length, argument->name, argument->name_length);
    s->type = argument->type;
    s->length = argument->length;
    s->tags = argument->tags;
  } else {
    // With no argument the type, length and tags are not set here.
    set_name(s->name, &s->name_length, "*(VSTAR)", 8);
  }
  return add_sym(gcb, node, s, 0);
}

sql_symbol* sqlsymr(SQLGCB* gcb, sql_node* node, ds_ref* table) {
  sql_symbol* s = new_symbol(gcb, SYMK_R);
  set_name(s->name, &s->name_length, "#RID_PTR", 8);
  s->number = fresh_number(gcb);
  s->owner = table;
  s->type = 0;
  if (table != nullptr) {
    s->length = static_cast<uint16_t>(table->info9);  // item 9: the record-id length
    s->tags = table->tags;
  }
  return add_sym(gcb, node, s, 0);
}

sql_symbol* sqlsymn(SQLGCB* gcb) {
  sql_symbol* s = new_symbol(gcb, SYMK_N);
  set_name(s->name, &s->name_length, "#COUNT", 6);
  s->number = fresh_number(gcb);
  s->type = 2;
  s->length = 1;
  // No node names this symbol, so a fresh one is made for add_sym to turn into the leaf.
  sql_node* carrier = sqlaloc(gcb, 0);
  return add_sym(gcb, carrier, s, 0);
}

sql_symbol* sqlsymb(SQLGCB* gcb, sql_node* node, const sym_object* object, const tagset_bits* tags,
                    void* word, int32_t flag) {
  sql_symbol* s = new_symbol(gcb, SYMK_B);
  s->attribute = 1;
  s->word1 = word;
  if (tags != nullptr) s->tags = *tags;
  if (object != nullptr) {
    int32_t n = object->text_length;
    while (n > 0 && object->text[n - 1] == ' ') --n;
    set_name(s->name, &s->name_length, object->text, n);
    s->number = object->number;
    set_type(s, object->type);
    // The message key is kept as an integer, not as an address.
    s->owner = reinterpret_cast<void*>(static_cast<intptr_t>(object->message_key));
    char text[512];
    // Going in, length is the room for text; coming back, the length read. One byte is held back
    // for the closing null.
    int32_t length = sizeof text - 1;
    // If the read fails or gives nothing, the symbol is entered without label or formats.
    if (wkread(453, object->message_key, text, &length) >= 0 && length > 0) {
      if (length > static_cast<int32_t>(sizeof text) - 1) length = sizeof text - 1;
      text[length] = '\0';
      if (text[0] != '%') {
        add_lab(gcb, s, text, length);
      } else {
        // "%format informat label": names up to the next blank, split into name and width.
        int32_t at = 1;
        // "%DATE9. DATE9. Start day" sets format and informat to DATE with width 9 and leaves
        // "Start day" as the label.
        format_spec* specs[2] = {&s->format, &s->informat};
        for (format_spec* f : specs) {
          while (at < length && text[at] == ' ') ++at;
          int32_t start = at;
          while (at < length && text[at] != ' ') ++at;
          int32_t end = at;
          if (end > start + 1 && text[end - 1] == '.') --end;  // "DATE9." names DATE, width 9
          if (end > start) {
            char field[33] = {};
            int32_t width = 0;
            // A field that cannot be split leaves its format unset, and the scan goes on with the
            // next.
            if (znamsuf(0, text + start, end - start, field, 32, &width) >= 0) {
              int32_t fl = static_cast<int32_t>(strnlen(field, 32));
              while (fl > 0 && field[fl - 1] == ' ') --fl;
              format_from(f, field, fl, width, 0);
            }
          }
        }
        while (at < length && text[at] == ' ') ++at;
        if (at < length) add_lab(gcb, s, text + at, length - at);
      }
    }
  }
  return add_sym(gcb, node, s, flag);
}
