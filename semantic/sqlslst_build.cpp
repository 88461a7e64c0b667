// Symbols and lists of one step: the lists of its sources carried up into ALST and MLST,
// then every ASGN item of the select list made an M symbol (a plain rename of a column),
// an A symbol (a calculated item) or a U symbol (an UPDATE target), with its attributes.
#include <cmath>
#include <cstring>
#include <unordered_map>
#include <vector>
#include <initializer_list>

#include "records/sqlgcb.h"
#include "host/abi/m037_nodes.h"
#include "host/abi/m037_services.h"
#include "host/abi/m040_macro.h"
#include "host/abi/m477_sqx.h"
#include "runtime/wzstcmp.h"
#include "records/sql_node.h"
#include "pushdown/reduce_put.h"
#include "semantic/sqlslst.h"
#include "semantic/sqlsym.h"
#include "semantic/sqltrav.h"
#include "semantic/sqltype.h"

using qen::slst::list_count;

namespace {

constexpr uint32_t kAliasKeepFlag = 0x800;
// A node flag of the alias, which make_m_symbol passes on to the symbol as kSymbolFromView.
constexpr uint32_t kAliasFromView = 0x40000;
constexpr uint32_t kSymbolFromView = 0x400;
constexpr int32_t kReduceNone = REDUCE_NONE;

// Lists are made on first use, so a step with nothing to enter has a null slot, which counts as
// empty.
sql_node* ensure_list(SQLGCB* gcb, sql_node* step, int32_t slot, uint16_t kind) {
  sql_node* list = type_child(step, slot);
  if (list == nullptr) {
    list = sqlaloc(gcb, kind);
    sqlset(gcb, step, slot, list);
  }
  return list;
}

// Moves the entries themselves, without copying, from a source to the step above it. Both CLST and
// ALST of the source end up in the step's ALST, since what was calculated below is simply an
// available name here; MLST stays MLST.
void take_over(SQLGCB* gcb, sql_node* step, sql_node* source, int32_t slot) {
  sql_node* list = type_child(source, slot);
  if (list == nullptr) return;
  sql_node* into = ensure_list(gcb, step, slot == SLOT_MLST ? SLOT_MLST : SLOT_ALST,
                               slot == SLOT_MLST ? NK_MLST : NK_ALST);
  for (int32_t i = 0; i < list_count(list); ++i)
    if (sql_node* item = type_child(list, i)) sqlset(gcb, into, -1, item);
  sqlset(gcb, source, slot, nullptr);
  // The entries now belong to the step, so the old list is emptied before it is freed and no
  // longer refers to them.
  list->count = 0;
  list->continuation = nullptr;
  sqlfree(gcb, &list);
}

// PUT(column, $.) and PUT(column, $CHAR.) are the column itself.
sql_node* reduce_put_column(SQLGCB* gcb, sql_node* value) {
  // Every test that fails returns the value untouched; nodes are freed only after the whole
  // pattern has matched.
  if (value == nullptr || value->kind != NK_FLST) return value;
  const sql_node* name = type_child(value, 0);
  sql_node* column = type_child(value, 1);
  const sql_node* format = type_child(value, 2);
  if (name == nullptr || !is_leaf(name) || name->kind == NK_SYM || !wzsteqn(as_name(name)->name, as_name(name)->length, "PUT", 3))
    return value;
  if (column == nullptr || column->kind != NK_SYM || as_sym(column)->symbol == nullptr ||
      as_sym(column)->symbol->kind != SYMK_V)
    return value;
  if (format == nullptr || format->kind != NK_FMT) return value;
  const format_spec& f = as_fmt(format)->spec;
  // A width can change the text, so PUT(x, $8.) stays a call while PUT(x, $.) is reduced.
  if (f.width != 0) return value;
  if (!wzsteqn(f.name, f.name_length, "$", 1) && !wzsteqn(f.name, f.name_length, "$CHAR", 5)) return value;
  sql_node* n = type_child(value, 0);
  sql_node* fm = type_child(value, 2);
  sqlfree(gcb, &n);
  sqlfree(gcb, &fm);
  // The column outlives the call node, so the node drops its children before it is freed. The
  // caller must store the returned column, as its old value pointer is dead.
  value->count = 0;
  sqlfree(gcb, &value);
  return column;
}

// What the optional children 2 to 6 of an ASGN say about the item, held apart from the tree so
// that those children can be freed.
struct attributes {
  const char* label = nullptr;
  int32_t label_length = 0;
  format_spec format{};
  format_spec informat{};
  // Tells a missing length from a given one; without it the symbol routines are passed 0.
  bool has_length = false;
  int32_t length = 0;
  // 1 for yes, -1 for no, 0 when the item does not say.
  int32_t yes_no = 0;
};

// The label is copied out: its node is freed before the symbol may be made.
attributes read_attributes(SQLGCB* gcb, const sql_node* asgn) {
  attributes a;
  if (const sql_node* l = type_child(asgn, 2)) {
    a.label_length = leaf_text_length(l);
    char* copy = static_cast<char*>(sqlmem(gcb, a.label_length + 1, 0));
    if (a.label_length > 0) std::memcpy(copy, leaf_text_of(l), static_cast<size_t>(a.label_length));
    a.label = copy;
  }
  if (const sql_node* f = type_child(asgn, 3); f != nullptr && f->kind == NK_FMT) a.format = as_fmt(f)->spec;
  if (const sql_node* f = type_child(asgn, 4); f != nullptr && f->kind == NK_FMT) a.informat = as_fmt(f)->spec;
  if (const sql_node* l = type_child(asgn, 5); l != nullptr && l->kind == NK_LITN) {
    a.has_length = true;
    // Fractions are cut off, so 8.7 gives 8.
    a.length = static_cast<int32_t>(std::trunc(leaf_number(l)));
  }
  if (const sql_node* y = type_child(asgn, 6)) {
    // Only the first character counts: N or n means no, and anything else, even an empty text,
    // means yes.
    const char first = (y->kind == NK_LITC || y->kind == NK_LABL) ? (leaf_text_length(y) > 0 ? leaf_text_of(y)[0] : ' ')
                                                                 : as_name(y)->name[0];
    a.yes_no = (first == 'N' || first == 'n') ? -1 : 1;
  }
  return a;
}

// Leaves just the name and the value. Call it after read_attributes, which still needs these
// children.
void free_attributes(SQLGCB* gcb, sql_node* asgn) {
  for (int32_t i = 2; i < 7 && i < asgn->count; ++i) {
    sql_node* c = asgn->child[i];
    if (c != nullptr) sqlfret(gcb, &c);
    asgn->child[i] = nullptr;
  }
  if (asgn->count > 2) asgn->count = 2;
}

// The alias nodes of the statement by their number, gathered by one walk when the first
// item needs them: a select list of n items then costs one walk, not n.
struct alias_index {
  bool built = false;
  // The key keeps its sign, so a node numbered -3 is not listed under 3.
  std::unordered_map<int32_t, std::vector<sql_node*>> by_number;
  const std::vector<sql_node*>& of(SQLGCB* gcb, int32_t number) {
    if (!built) {
      built = true;
      for (tree_walk w(gcb, gcb->current_stmt, TRAV_PRE); sql_node* n = w.next();)
        if (n->kind == NK_ANAM) by_number[as_name(n)->number].push_back(n);
    }
    // A shared empty vector lets the function return a reference even when the number is unknown.
    static const std::vector<sql_node*> none;
    auto it = by_number.find(number);
    return it == by_number.end() ? none : it->second;
  }
};

// Every other alias node of the same name and number becomes a reference to the item.
void replace_aliases(SQLGCB* gcb, alias_index& aliases, const sql_node* kept, const sql_node* item) {
  // Works from a copy of the alias, because the original has already been handed to sqlsymm. Name
  // and number must both match, sign included; a correlated alias with a negative number is left
  // for lookup, which compares absolute values.
  const leaf_name* k = as_name(kept);
  for (sql_node* n : aliases.of(gcb, k->number)) {
    // A node already replaced is a reference now.
    if (n == item || n->kind != NK_ANAM) continue;
    const leaf_name* a = as_name(n);
    if (a->number != k->number || !wzsteqn(a->name, a->length, k->name, k->length)) continue;
    const uint32_t keep = n->flags & kAliasKeepFlag;
    // The whole node is overwritten with the item's leaf, but its link and its own keep flag
    // belong to its place in the tree and are put back.
    void* link = n->link;
    std::memcpy(n, item, sizeof *n);
    n->link = link;
    n->flags = (n->flags & ~kAliasKeepFlag) | keep;
    // The plain-copy mark applies to the select item alone, not to references to it.
    as_sym(n)->flags &= ~kSymPlainCopy;
  }
}

// Turns the ASGN itself into the SYM leaf of a rename, so the select list needs no new entry. Its
// attributes must have been read and freed before, since the children are dropped here.
void make_m_symbol(SQLGCB* gcb, alias_index& aliases, sql_node* step, sql_node* asgn, sql_node* alias,
                   sql_node* value, const attributes& a) {
  sql_node* kept = sqlcpy(gcb, alias);
  const bool from_view = (alias->flags & kAliasFromView) != 0;
  // The children are only detached, not freed: alias and value go to sqlsymm.
  asgn->count = 0;
  std::memset(asgn->child, 0, sizeof asgn->child);
  asgn->continuation = nullptr;
  sql_symbol* s = sqlsymm(gcb, alias, value, asgn, a.label, a.label_length, &a.format, &a.informat, nullptr,
                          a.yes_no);
  if (s != nullptr) {
    if (from_view) s->symbol_class |= kSymbolFromView;
    // Bit 0x10 is moved from the symbol to the item's leaf, where it becomes kSymPlainCopy.
    if (s->symbol_class & 0x10) {
      s->symbol_class &= ~0x10u;
      as_sym(asgn)->flags |= kSymPlainCopy;
    }
  }
  replace_aliases(gcb, aliases, kept, asgn);
  // The list gets a copy because the leaf itself stays in the select list.
  sqlset(gcb, ensure_list(gcb, step, SLOT_MLST, NK_MLST), -1, sqlcpy(gcb, asgn));
  sqlfree(gcb, &kept);
}

}  // namespace

// First gathers the sources' lists, then handles the items from left to right, so a later item can
// use a rename made by an earlier one. A non-zero flag rules out M symbols.
void build_assign(SQLGCB* gcb, sql_node* step, int32_t flag) {
  const int32_t mode = sqlReducePut(gcb);
  sql_node* input = type_child(step, 1);
  // CLST goes before ALST, so in the merged ALST a source's own calculated items precede those it
  // took over itself, and a search meets them first.
  for (int32_t slot : {SLOT_CLST, SLOT_ALST, SLOT_MLST}) {
    if (input == nullptr) break;
    if (input->kind == NK_FROM) {
      for (int32_t i = 0; i < list_count(input); ++i) {
        sql_node* source = type_child(input, i);
        // A leaf source is not a step and has no lists to hand over.
        if (source != nullptr && !is_leaf(source)) take_over(gcb, step, source, slot);
      }
    } else if (!is_leaf(input)) {
      take_over(gcb, step, input, slot);
    }
  }
  sql_node* list = type_child(step, 0);
  alias_index aliases;
  for (int32_t i = 0; i < list_count(list); ++i) {
    sql_node* asgn = type_child(list, i);
    if (asgn == nullptr || asgn->kind != NK_ASGN) continue;
    sql_node* name = type_child(asgn, 0);
    sql_node* value = type_child(asgn, 1);
    if (mode != kReduceNone && value != nullptr) {
      sql_node* reduced = reduce_put_column(gcb, value);
      if (reduced != value) {
        value = reduced;
        asgn->child[1] = value;
      }
    }
    if (value != nullptr) {
      sql_node* alst = type_child(step, SLOT_ALST);
      // Read again for each item, as the previous one may have created or extended MLST. CLST is
      // not passed, so a plain name does not reach an item calculated in this step.
      sql_node* mlst = type_child(step, SLOT_MLST);
      qen::slst::set_tags(gcb, value, alst, list_count(alst), nullptr, mlst, list_count(mlst));
      value = type_child(asgn, 1);  // a resolved alias replaced the node in place
      if (name != nullptr) name->tags = value->tags;
    }
    const attributes a = read_attributes(gcb, asgn);
    if (name == nullptr) continue;
    const sql_symbol* column = value != nullptr && value->kind == NK_SYM ? as_sym(value)->symbol : nullptr;
    // An item is a plain rename only if its length does not change: for a column of length 20,
    // LENGTH=20 still gives an M symbol, but LENGTH=10 gives an A symbol.
    if (name->kind == NK_ANAM && column != nullptr && column->kind == SYMK_V && flag == 0 &&
        (!a.has_length || a.length == column->length)) {
      free_attributes(gcb, asgn);
      make_m_symbol(gcb, aliases, step, asgn, name, value, a);
      continue;
    }
    if (name->kind == NK_SYM && as_sym(name)->symbol != nullptr) {
      // An UPDATE target names its column: the U symbol takes the column's name and number.
      const sql_symbol* target = as_sym(name)->symbol;
      const int32_t number = target->number;
      char text[32];
      const int32_t length = target->name_length;
      std::memcpy(text, target->name, sizeof text);
      // The leaf stops being a SYM, and its payload is cleared so that no symbol pointer remains
      // beneath the name. Not being an NK_ANAM, it goes to sqlsymu below.
      name->kind = NK_NAME;
      std::memset(leaf_payload(name), 0, kLeafPayloadBytes);
      leaf_set_name(name, text, length);
      as_name(name)->number = number;
    }
    sql_symbol* s = name->kind == NK_ANAM
                        ? sqlsyma(gcb, name, value, a.label, a.label_length, &a.format, &a.informat,
                                  a.has_length ? a.length : 0, a.yes_no)
                        : sqlsymu(gcb, name, value, a.label, a.label_length, &a.format, &a.informat,
                                  a.has_length ? a.length : 0, a.yes_no);
    // Read again, since making the symbol may have replaced the name node.
    name = type_child(asgn, 0);
    if (s != nullptr) {
      s->type = 0;
      s->length = 0;
    }
    name->type = 0;
    // When xowxtgm holds for the value's tags, value, name and symbol take the tags of the whole
    // input, so that the three agree.
    if (value != nullptr && xowxtgm(&value->tags)) {
      const sql_node* source = type_child(step, 1);
      if (source != nullptr) {
        value->tags = source->tags;
        name->tags = source->tags;
        if (s != nullptr) s->tags = source->tags;
      }
    }
    // Appended in item order, which asgn_step relies on when it counts the earlier entries. The
    // copy comes after type and tags are set, so it carries them.
    sqlset(gcb, ensure_list(gcb, step, SLOT_CLST, NK_CLST), -1, sqlcpy(gcb, name));
    free_attributes(gcb, asgn);
  }
}
