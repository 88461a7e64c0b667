// The host's variable description of an output column, for a created table or a
// described view. A column symbol stands for the symbol below it (an M symbol's third
// word is the column node it was made from), and the description takes each attribute
// from the first symbol along that chain that has one.
#include <cstring>

#include "records/qxst.h"
#include "driver/sqxdrv.h"
#include "driver/sqxhost.h"
#include "records/sql_node.h"
#include "records/sql_symbol.h"

namespace {

// Chains are short; the bound only guards against a cycle in a damaged tree.
constexpr int kChainLimit = 256;

bool temporary_name(const sql_symbol* s) { return s->name_length >= 4 && std::memcmp(s->name, "#TEM", 4) == 0; }

int16_t trimmed(const char* text, int32_t length) {
  while (length > 0 && text[length - 1] == ' ') --length;
  return static_cast<int16_t>(length);
}

bool named(const format_spec& f) {
  if (f.name_length == 0) return false;
  for (uint16_t i = 0; i < f.name_length && i < sizeof f.name; ++i)
    if (f.name[i] != ' ') return true;
  return false;
}

// The format (or informat) of the first symbol that has a name or a width for it.
void take_format(SQLGCB* gcb, const sql_symbol* const* chain, int n, format_spec sql_symbol::*which,
                 const char** name, int16_t* name_length, int16_t* width, int16_t* decimals) {
  for (int i = 0; i < n; ++i) {
    const format_spec& f = chain[i]->*which;
    if (named(f)) {
      int32_t len = f.name_length > sizeof f.name ? static_cast<int32_t>(sizeof f.name) : f.name_length;
      char* copy = static_cast<char*>(sqlmem(gcb, len + 1, 0));
      std::memcpy(copy, f.name, static_cast<size_t>(len));
      *name = copy;
      *name_length = static_cast<int16_t>(len);
      *width = static_cast<int16_t>(f.width > 0x7FFF ? 0 : f.width);
      *decimals = f.decimals < 0 ? 0 : f.decimals;
      return;
    }
    if (f.width > 0) {
      // A format written as a width alone (10.1) keeps its decimals too.
      *width = static_cast<int16_t>(f.width > 0x7FFF ? 0 : f.width);
      *decimals = f.decimals < 0 ? 0 : f.decimals;
      return;
    }
  }
}

}  // namespace

int32_t sqxnmst(SQLGCB* gcb, const step_column* column, qen::ds::var_desc* d) {
  sql_symbol* own = column->symbol;
  if (own != nullptr && own->kind == SYMK_V && own->word1 != nullptr) {
    std::memcpy(d, own->word1, sizeof *d);
    return 0;
  }
  int32_t code = xvnamei(d);
  if (code < 0) return code;
  if (own == nullptr) {
    d->length = column->type == 1 && column->length > 8 ? 8 : column->length;
    d->type = static_cast<uint8_t>(column->type);
    return 0;
  }
  const sql_symbol* chain[kChainLimit];
  int n = 0;
  for (const sql_symbol* s = own; s != nullptr && n < kChainLimit; s = stood_for(s)) chain[n++] = s;

  const sql_symbol* name_from = nullptr;
  for (int i = 0; i < n && name_from == nullptr; ++i)
    if (!temporary_name(chain[i])) name_from = chain[i];
  if (name_from == nullptr) {
    // Every name is a temporary one: the column shows as "_TEM...".
    own->name[0] = '_';
    name_from = own;
  }
  d->name = name_from->name;
  d->name_length = trimmed(name_from->name, name_from->name_length);

  int32_t length = 0;
  for (int i = 0; i < n && length <= 0; ++i) length = chain[i]->option_length;
  if (length <= 0) length = column->length;
  if (column->type == 1 && length > 8) length = 8;
  d->length = length;
  d->type = static_cast<uint8_t>(column->type);

  take_format(gcb, chain, n, &sql_symbol::format, &d->format, &d->format_length, &d->format_width,
              &d->format_decimals);
  take_format(gcb, chain, n, &sql_symbol::informat, &d->informat, &d->informat_length, &d->informat_width,
              &d->informat_decimals);

  for (int i = 0; i < n; ++i)
    if (chain[i]->label != nullptr) {
      d->label = chain[i]->label;
      d->label_length = static_cast<int16_t>(chain[i]->label_length);
      break;
    }
  for (int i = 0; i < n; ++i)
    if (chain[i]->attribute != 0) {
      if (chain[i]->attribute < 0) d->flags |= 0x800;
      break;
    }
  return 0;
}
