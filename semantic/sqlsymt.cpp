// The statement's symbol tree: the order of symbols (`com_sym`), entering a symbol and
// turning its node into a SYM leaf, labels, and the attribute checks made on entry.
#include <cstring>

#include "records/sqlgcb.h"
#include "host/abi/m030_supervisor.h"
#include "host/abi/m477_sqx.h"
#include "records/global.h"
#include "runtime/wzstcmp.h"
#include "runtime/ztree.h"
#include "records/sql_node.h"
#include "semantic/sqlsym.h"

// Keeps the statement's symbols in one ordered tree whose links lie inside the symbols themselves.
// add_sym enters a symbol with com_sym as the order, goes on with the equal symbol if the tree
// already has one, and on request has sqlsymx turn a node into a SYM leaf for it. Callers must use
// the returned symbol, as the one they passed may have been released. Fields that com_sym
// compares, such as the label stored by add_lab, must be set before entry. The checks log a
// message and set SQ_ERROR, and processing goes on.
static_assert(offsetof(sql_symbol, left) == offsetof(ztree_link, left) &&
                  offsetof(sql_symbol, right) == offsetof(ztree_link, right) &&
                  offsetof(sql_symbol, balance) == offsetof(ztree_link, balance),
              "a symbol starts with the tree links");

namespace {

int32_t sign_of(int32_t a, int32_t b) { return a < b ? -1 : (a > b ? 1 : 0); }

// Owners' tag sets of two column symbols; missing owners are reported and count equal.
int32_t compare_owner_tags(const sql_symbol* a, const sql_symbol* b) {
  if (a->owner == nullptr || b->owner == nullptr) {
    xpmlog(444);
    return 0;
  }
  // The sets are ordered by their raw bytes, which gives a stable order but says nothing about
  // table numbers.
  const auto* ta = &static_cast<const ds_ref*>(a->owner)->tags;
  const auto* tb = &static_cast<const ds_ref*>(b->owner)->tags;
  int c = std::memcmp(ta, tb, sizeof(tagset_bits));
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

int32_t compare_text(const char* a, int32_t na, const char* b, int32_t nb) {
  return wzstcmn(a ? a : "", a ? na : 0, b ? b : "", b ? nb : 0, 0);
}

void mark_error(SQLGCB* gcb) {
  if (gcb) gcb->status_flags |= SQ_ERROR;
}

}  // namespace

// Kind decides first, then name, then the fields that tell symbols of that kind apart. Changing a
// compared field while the symbol is in the tree would break later searches.
int32_t com_sym(const void* record, const void* tree_record, int32_t, int32_t key_offset) {
  const auto* a = static_cast<const sql_symbol*>(record);
  const auto* b = static_cast<const sql_symbol*>(tree_record);
  if (a->kind != b->kind) return a->kind < b->kind ? -1 : 1;
  if (int32_t c = wzstcmn(a->name, a->name_length, b->name, b->name_length, 0)) return c;
  switch (a->kind) {
    case SYMK_V:
      return compare_owner_tags(a, b);
    // The same column with another label, format name or informat name is a different symbol, so
    // each use keeps its own attributes.
    case SYMK_M: {
      if (int32_t c = compare_owner_tags(a, b)) return c;
      if (int32_t c = sign_of(a->number, b->number)) return c;
      if (int32_t c = compare_text(a->label, a->label_length, b->label, b->label_length)) return c;
      if (int32_t c = wzstcmn(a->format.name, a->format.name_length, b->format.name,
                              b->format.name_length, 0))
        return c;
      return wzstcmn(a->informat.name, a->informat.name_length, b->informat.name,
                     b->informat.name_length, 0);
    }
    case SYMK_A:
      if (key_offset < 1) return 0;
      return sign_of(a->number, b->number);
    case SYMK_B:
      return sign_of(static_cast<int32_t>(reinterpret_cast<intptr_t>(a->word1)),
                     static_cast<int32_t>(reinterpret_cast<intptr_t>(b->word1)));
    default:
      return sign_of(a->number, b->number);
  }
}

void sqlsymx(sql_node* node, sql_symbol* symbol) {
  std::memset(node, 0, sizeof *node);
  node->kind = NK_SYM;
  node->tags = symbol->tags;
  leaf_sym* s = as_sym(node);
  s->symbol = symbol;
  const int32_t length = symbol->length;
  // The sign carries the class: a type 1 symbol of length 8 gives -8, any other of length 20 gives
  // 20.
  node->type = static_cast<int16_t>(symbol->type == 1 ? -length : length);
  s->length = symbol->length;
  s->type_code = symbol->type;
}

sql_symbol* add_sym(SQLGCB* gcb, sql_node* node, sql_symbol* symbol, int32_t flag) {
  auto* in_tree = static_cast<sql_symbol*>(
      ztrebdf(reinterpret_cast<void**>(&gcb->symbol_tree), symbol, 0, 1, com_sym));
  if (in_tree == nullptr) in_tree = symbol;  // an impossible comparison was reported
  // The format check runs only for a symbol taken as new, so repeated uses of one column do not
  // repeat its message.
  if (in_tree == symbol) {
    if (symbol->kind == SYMK_M) chk_fmt_type(gcb, symbol);
  } else if (gcb->stmt_pool != nullptr) {
    gcb->stmt_pool->methods->release(gcb->stmt_pool, symbol, sizeof *symbol, 0);
  }
  if (node != nullptr) {
    sqlsymx(node, in_tree);
    // This must follow sqlsymx, which clears the whole node. sqltagn empties the tag set of a leaf
    // with this bit unless TAGN_CORRELATED is given.
    if (flag != 0) as_sym(node)->flags |= 0x02;
  }
  return in_tree;
}

void add_lab(SQLGCB* gcb, sql_symbol* symbol, const char* text, int32_t length) {
  if (text == nullptr) return;
  // A negative length means zero-terminated text, whose trailing blanks are dropped; a given
  // length is kept, blanks included.
  if (length < 0) {
    length = static_cast<int32_t>(std::strlen(text));
    while (length > 0 && text[length - 1] == ' ') --length;
  }
  if (length <= 0) return;
  char* block = static_cast<char*>(sqlmem(gcb, length + 1, 0));
  std::memcpy(block, text, static_cast<size_t>(length));
  symbol->label = block;
  symbol->label_length = length;
}

void chk_numeric_optlen(SQLGCB* gcb, int32_t option_length, const char* name, int32_t name_length) {
  // Lengths below 1 pass without a message; 2 and 9 are reported, 3 to 8 accepted.
  if (option_length >= 1 && (option_length < 3 || option_length > 8)) {
    xpmlog(800, name_length, name, 3, 8);
    mark_error(gcb);
  }
}

void chk_fmt_type(SQLGCB* gcb, const sql_symbol* symbol) {
  const format_spec* specs[2] = {&symbol->format, &symbol->informat};
  for (const format_spec* f : specs) {
    if (!format_given(f)) continue;
    // A given format with an empty name counts as having no dollar sign.
    const bool dollar = f->name_length > 0 && f->name[0] == '$';
    if (symbol->type == 2 && !dollar) {
      xpmlog(39);
      mark_error(gcb);
      return;
    }
    if (symbol->type == 1 && dollar) {
      xpmlog(40);
      mark_error(gcb);
      return;
    }
  }
}
