// Typing of the composite items: set-operation columns, CASE, select-list assignments
// and their formats, the USER keyword, and the values of INSERT and UPDATE checked
// against their target columns.
#include <cstring>

#include "records/sqlgcb.h"
#include "host/abi/binding.h"
#include "host/abi/m000_kernel.h"
#include "host/abi/m030_supervisor.h"
#include "host/abi/m037_nodes.h"
#include "host/abi/m039_members.h"
#include "host/abi/m040_macro.h"
#include "host/abi/m477_sqx.h"
#include "records/global.h"
#include "records/sql_node.h"
#include "semantic/sqlsym.h"
#include "semantic/sqltype.h"

namespace {

// Gives composite nodes one signed type code: negative is numeric, positive is a character length,
// and 0 is not yet typed. Operands are expected to carry their types already, since each routine
// works from its children's codes and writes the result on the node or its symbol. A mismatch is
// logged with xpmlog and sets SQ_ERROR in the shared status flags; nothing is returned, so callers
// learn of failure from the flags. For INSERT, type_insert first reduces the target columns to an
// array of numeric-or-not, then hands it to one of three checkers chosen by the kind of source.
// UPDATE is checked separately, against the open table's own column descriptions.
void error(SQLGCB* gcb) { gcb->status_flags |= SQ_ERROR; }
bool numeric(int32_t type) { return type < 0; }

// Rewrites the node in place, so its parent's link stays valid. The payload is cleared first
// because the node may have held another kind of leaf.
void set_text(SQLGCB* gcb, sql_node* n, const char* text, int32_t length) {
  if (length <= 0) {  // an empty result is one blank, as '' is
    text = " ";
    length = 1;
  }
  n->kind = NK_LITC;
  std::memset(leaf_payload(n), 0, kLeafPayloadBytes);
  sqlstxt(gcb, n, text, length);
  n->type = static_cast<int16_t>(length);
}

const sql_symbol* symbol_of(const sql_node* n) {
  return n != nullptr && n->kind == NK_SYM ? as_sym(n)->symbol : nullptr;
}

// The pointer returned borrows the symbol's or leaf's storage. A target that is neither still
// yields eight question marks, so a message has something to print.
void name_of(const sql_node* n, int32_t* length, const char** text) {
  const sql_symbol* s = symbol_of(n);
  if (s != nullptr) {
    *length = s->name_length;
    *text = s->name;
  } else if (n != nullptr && is_leaf(n)) {
    *length = as_name(n)->length;
    *text = as_name(n)->name;
  } else {
    *length = 8;
    *text = "????????";
  }
}

}  // namespace

// The numeric form is typed -8 and the character form is one blank of type 1; callers that need
// another length overwrite the type afterwards.
sql_node* type_missing(SQLGCB* gcb, bool is_numeric) {
  sql_node* v;
  if (is_numeric) {
    v = sqlaloc(gcb, NK_LITN);
    as_litn(v)->value = qen::binding::g_global->std_missing;
    v->type = -8;
  } else {
    v = sqlaloc(gcb, NK_LITC);
    sqlstxt(gcb, v, " ", 1);
    v->type = 1;
  }
  return v;
}

void type_swit_ms(SQLGCB* gcb, sql_node* parent, int32_t index, int32_t type) {
  sql_node* old = type_child(parent, index);
  sql_node* v = type_missing(gcb, numeric(type));
  v->type = static_cast<int16_t>(type);
  sqlset(gcb, parent, index, v);
  if (old != nullptr) sqlfret(gcb, &old);
}

void type_swit(SQLGCB* gcb, sql_node* n) {
  // The link doubles as a work-to-do mark: it is cleared at the end, so a second call on the same
  // node returns here.
  auto* record = static_cast<swit_record*>(n->link);
  if (record == nullptr) return;
  sql_node* left = type_child(n, 0);
  sql_node* right = type_child(n, 1);
  const int32_t lt = left ? left->type : 0;
  const int32_t rt = right ? right->type : 0;
  // lt and rt keep their old values after a replacement, so the class check below is skipped for a
  // pair that was just made to agree.
  if (lt == 0 && rt != 0) type_swit_ms(gcb, n, 0, rt);
  else if (rt == 0 && lt != 0) type_swit_ms(gcb, n, 1, lt);
  if (lt != 0 && rt != 0 && numeric(lt) != numeric(rt)) {
    char text[64] = {};
    // At most 63 bytes are copied into the zeroed 64-byte buffer, which keeps the text terminated.
    const int32_t length = record->text_length < 63 ? record->text_length : 63;
    if (record->text != nullptr && length > 0) std::memcpy(text, record->text, static_cast<size_t>(length));
    xpmlog(226, record->index + 1, text);
    error(gcb);
    // This code is negative, so numeric() accepts it; code that must tell a failed typing from a
    // number has to test for it, as chk_upd_set does.
    n->type = -9999;
  } else {
    // An untyped side borrows the other's type. Types 3 and 12 give 12, 0 and 5 give 5, two
    // numerics give -8, and two untyped operands leave 0.
    const int32_t a = lt != 0 ? lt : rt, b = rt != 0 ? rt : lt;
    n->type = static_cast<int16_t>(numeric(a) ? -8 : (a > b ? a : b));
  }
  n->link = nullptr;  // the record lived in the statement pool
}

// Child 0 is the operand compared with each WHEN value, or null when there is none. Each later
// child is a pair: the WHEN part in its child 0 and the result in its child 1.
void type_case(SQLGCB* gcb, sql_node* n) {
  sql_node* operand = type_child(n, 0);
  const int32_t count = type_child_count(n);
  if (operand != nullptr)
    for (int32_t i = 1; i < count; ++i) {
      sql_node* value = type_child(type_child(n, i), 0);
      if (value != nullptr && numeric(value->type) != numeric(operand->type)) {
        xpmlog(233);
        error(gcb);
      }
    }
  int32_t type = 0;
  // A separate flag is needed because 0 is itself a possible type for the first result.
  bool started = false;
  for (int32_t i = 1; i < count; ++i) {
    sql_node* result = type_child(type_child(n, i), 1);
    if (result == nullptr) continue;
    if (!started) {
      type = result->type;
      started = true;
      continue;
    }
    // Type 0 counts as character in numeric(), so without this an untyped name among numeric
    // results would be reported as a class conflict.
    if (result->type == 0 && result->kind == NK_ANAM && numeric(type)) continue;
    if (numeric(result->type) != numeric(type)) {
      xpmlog(234);
      error(gcb);
      n->type = static_cast<int16_t>(type);
      return;
    }
    // Keeps the widest result. Numeric widths are negative, so the smaller code wins: -4 and -8
    // give -8, while 5 and 12 give 12.
    if (numeric(type) ? result->type < type : result->type > type) type = result->type;
  }
  n->type = static_cast<int16_t>(type);
  sql_node* last = count > 1 ? type_child(n, count - 1) : nullptr;
  // A last branch that still has a WHEN part means there is no ELSE. This is only logged; the
  // error flag stays as it was.
  if (last != nullptr && type_child(last, 0) != nullptr) xpmlog(57);
}

// Format and informat must both suit the type's class, where a leading '$' marks a character one.
// The first misfit ends the check, so one call logs at most one message. Type 0 is treated as
// character.
void chk_fmt_type(SQLGCB* gcb, const sql_symbol* s, int32_t type) {
  if (s == nullptr) return;
  const format_spec* f[2] = {&s->format, &s->informat};
  if (numeric(type)) {
    for (const format_spec* x : f)
      if (x->name_length > 0 && x->name[0] == '$') {
        xpmlog(40);
        error(gcb);
        return;
      }
    return;
  }
  for (const format_spec* x : f) {
    if (!format_given(x)) continue;
    // A specification that is given but unnamed counts as numeric, so it is refused for a
    // character item.
    if ((x->name_length == 0 && x->name[0] == ' ') || (x->name_length > 0 && x->name[0] != '$')) {
      xpmlog(39);
      error(gcb);
      return;
    }
  }
}

void type_asgn(SQLGCB* gcb, sql_node* n) {
  sql_node* target = type_child(n, 0);
  sql_node* value = type_child(n, 1);
  // The value decides the type; without one the target's own type stands, and 0 if neither exists.
  int32_t type = value ? value->type : target ? target->type : 0;
  n->type = static_cast<int16_t>(type);
  sql_symbol* s = target != nullptr && target->kind == NK_SYM ? as_sym(target)->symbol : nullptr;
  if (s != nullptr && (s->kind == SYMK_A || s->kind == SYMK_U)) {
    const int32_t option = s->option_length;
    if (option != 0 && type != 0 && numeric(option) != numeric(type)) {
      xpmlog(option > 0 ? 239 : 240, static_cast<int32_t>(s->name_length), s->name);
      error(gcb);
    }
    // A numeric length option forces -8, while a character option can only widen: option 20 over
    // type 5 gives 20, but over type 30 leaves 30.
    if (s->kind == SYMK_U && option != 0) {
      if (option < 0) type = -8;
      else if (option > type) type = option;
      n->type = static_cast<int16_t>(type);
      target->type = static_cast<int16_t>(type);
    }
    // For this kind a declared length replaces the value's character length, even when it is
    // shorter.
    if (type > 0 && s->value.declared_length != 0 && s->kind == SYMK_A) type = s->value.declared_length;
    // The symbol splits the signed code into a class and a positive length: -8 becomes type 1,
    // length 8, and 12 becomes type 2, length 12. Type 0 leaves the symbol's earlier values in
    // place.
    if (type < 0) {
      s->type = 1;
      s->length = static_cast<uint16_t>(-type);
    } else if (type > 0) {
      s->type = 2;
      s->length = static_cast<uint16_t>(type);
    }
    // The leaf holds its own copy of class and length, so it must be refreshed whenever the symbol
    // changes.
    as_sym(target)->type_code = s->type;
    as_sym(target)->length = s->length;
    n->type = static_cast<int16_t>(type);
  }
  if (target != nullptr && target->type == 0) target->type = static_cast<int16_t>(type);
  chk_fmt_type(gcb, s, type);
  // A value of this kind typed exactly 200 is stretched to a longer target, along with its first
  // child: a target of 500 makes both 500.
  if (target != nullptr && target->kind == NK_SYM && target->type > 200 && value != nullptr &&
      value->kind == NK_FLST && value->type == 200) {
    value->type = target->type;
    if (sql_node* name = type_child(value, 0)) name->type = target->type;
  }
}

// Tries three sources in order: the system's user id, the SYSJOBID macro variable, then a fixed
// text. An id of blanks trims to length 0 and so falls through to the second.
void type_user(SQLGCB* gcb, sql_node* n) {
  const char* id = wzosinf();
  int32_t length = id ? static_cast<int32_t>(std::strlen(id)) : 0;
  while (length > 0 && id[length - 1] == ' ') --length;
  if (length > 0) return set_text(gcb, n, id, length);
  const char* value = nullptr;
  int32_t value_length = 0;
  if (xjsymgc(gcb->source_track, "SYSJOBID", 8, &value, &value_length, 78, 0) >= 0 && value != nullptr) {
    // The text must be taken into the node before xjsymfr releases the value.
    set_text(gcb, n, value, value_length);
    xjsymfr(gcb->source_track, value);
    return;
  }
  set_text(gcb, n, "*UNKNOWN*", 9);
}

// ---- INSERT and UPDATE --------------------------------------------------------------

namespace {

void type_slct_ins(SQLGCB* gcb, sql_node* query, const bool* numeric_column, int32_t columns) {
  // Walks down to the select list: through ORDER BY nodes by child 1, then by child 0 until the
  // list node. For nested queries this reaches the leftmost one, whose items stand for the whole.
  const sql_node* list = query;
  // An ORDER BY's own list is made later from the query it orders: count that query's.
  while (list != nullptr && list->kind == NK_SORT) list = type_child(list, 1);
  while (list != nullptr && list->kind != NK_OBJ) list = type_child(list, 0);
  const int32_t items = type_child_count(list);
  if (items != columns) {
    xpmlog(items > columns ? 244 : 243);
    error(gcb);
  }
  // After a count mismatch the columns both sides share are still checked, so one run reports
  // class errors too.
  const int32_t common = items < columns ? items : columns;
  for (int32_t i = 0; i < common; ++i) {
    const sql_node* item = type_child(list, i);
    if (item != nullptr && item->type != 0 && numeric(item->type) != numeric_column[i]) {
      xpmlog(221);
      error(gcb);
    }
  }
}

void type_val_ins(SQLGCB* gcb, sql_node* rows, const bool* numeric_column, int32_t columns) {
  const sql_node* block = rows;  // the block holding row r: the rows are read in one pass
  for (int32_t r = 0; r < type_child_count(rows); ++r) {
    // Steps to the next block each time r reaches a multiple of kNodeSlots, so row kNodeSlots is
    // slot 0 of the first continuation. The step depends on r rising by one with no row skipped.
    if (r > 0 && r % kNodeSlots == 0 && block != nullptr) block = block->continuation;
    sql_node* row = block != nullptr ? block->child[r % kNodeSlots] : nullptr;
    const int32_t values = type_child_count(row);
    if (values != columns) {
      xpmlog(values < columns ? 241 : 242, r + 1);
      error(gcb);
    }
    const int32_t common = values < columns ? values : columns;
    for (int32_t i = 0; i < common; ++i) {
      sql_node* v = type_child(row, i);
      // An absent value becomes a missing literal of the column's class. For a character column
      // the blank is then replaced by zero-length text of type 0, leaving it untyped.
      if (v == nullptr) {
        sql_node* m = type_missing(gcb, numeric_column[i]);
        if (!numeric_column[i]) {
          sqlstxt(gcb, m, "", 0);
          m->type = 0;
        }
        sqlset(gcb, row, i, m);
        continue;
      }
      if (v->type != 0 && numeric(v->type) != numeric_column[i]) {
        xpmlog(216, i + 1, r + 1);
        error(gcb);
      }
    }
  }
}

// Columns are matched by symbol identity, not by spelling, so a target without a symbol is always
// reported as not in the column list.
void type_set_ins(SQLGCB* gcb, sql_node* groups, sql_node* column_list, const bool* numeric_column,
                  int32_t columns) {
  for (int32_t g = 0; g < type_child_count(groups); ++g) {
    sql_node* group = type_child(groups, g);
    for (int32_t a = 0; a < type_child_count(group); ++a) {
      sql_node* asgn = type_child(group, a);
      sql_node* target = type_child(asgn, 0);
      int32_t length;
      const char* text;
      name_of(target, &length, &text);
      const sql_symbol* s = symbol_of(target);
      int32_t column = -1;
      for (int32_t c = 0; s != nullptr && c < columns; ++c)
        if (symbol_of(type_child(column_list, c)) == s) column = c;
      if (column < 0) {
        if (target != nullptr && target->kind != NK_SYM && target->kind != NK_ANAM) xpmlog(52);
        xpmlog(217, length, text);
        error(gcb);
        continue;
      }
      // Only earlier assignments of the same group are searched; another group may set the same
      // column again.
      bool again = false;
      for (int32_t b = 0; b < a && !again; ++b)
        again = symbol_of(type_child(type_child(group, b), 0)) == s;
      if (again) {
        xpmlog(381, length, text);
        error(gcb);
        continue;
      }
      sql_node* value = type_child(asgn, 1);
      if (value == nullptr) {
        sqlset(gcb, asgn, 1, type_missing(gcb, numeric_column[column]));
        continue;
      }
      // A value of type 0 passes all three tests, as its class is not known yet.
      if (numeric_column[column] && value->type > 0) {
        xpmlog(218, length, text);
        error(gcb);
      } else if (!numeric_column[column] && value->type < 0) {
        xpmlog(219, length, text);
        error(gcb);
      } else if (!numeric_column[column] && value->type > s->length) {
        if (!type_notes_quiet(gcb)) xpmlog(220, length, text);
        gcb->status_flags |= SQ_NOTE;
      }
    }
  }
}

}  // namespace

// Child 0 of the target is its column list and child 2 the source of the rows. Column count and
// duplicates are checked even when there is no source.
void type_insert(SQLGCB* gcb, sql_node* target) {
  if (target == nullptr) return;
  sql_node* list = type_child(target, 0);
  const int32_t columns = type_child_count(list);
  if (columns == 0) {
    xpmlog(46);
    error(gcb);
    return;
  }
  // A column named twice would take one of its two values and drop the other unseen.
  for (int32_t i = 0; i < columns; ++i) {
    const sql_symbol* s = symbol_of(type_child(list, i));
    for (int32_t j = 0; s != nullptr && j < i; ++j) {
      if (symbol_of(type_child(list, j)) != s) continue;
      xpmlog(381, static_cast<int32_t>(s->name_length), s->name);
      error(gcb);
      return;
    }
  }
  bool* numeric_column = static_cast<bool*>(sqlmem(gcb, columns, 0));
  for (int32_t i = 0; i < columns; ++i) {
    const sql_node* c = type_child(list, i);
    const sql_symbol* s = symbol_of(c);
    // A column name that resolution left unbound is reported with the other unresolved
    // names; its values are not typed against a type it does not have.
    if (s == nullptr && c != nullptr && c->kind == NK_ANAM) return;
    // Symbols code numeric as 1 while nodes use a negative type, so the test depends on which one
    // describes the column.
    numeric_column[i] = s != nullptr ? s->type == 1 : (c != nullptr && c->type < 0);
  }
  sql_node* source = type_child(target, 2);
  if (source == nullptr) return;
  if (source->kind == NK_USET) type_set_ins(gcb, source, list, numeric_column, columns);
  else if (source->kind == NK_IVAL) type_val_ins(gcb, source, numeric_column, columns);
  else type_slct_ins(gcb, source, numeric_column, columns);
}

void chk_upd_set(SQLGCB* gcb, sql_node* update) {
  sql_node* set = type_child(update, 0);
  const sql_node* table = type_child(update, 1);
  const ds_ref* ref = table != nullptr && table->kind == NK_TABL ? as_tabl(table)->ref : nullptr;
  // Without an open table there are no stored columns to compare with, so nothing is checked.
  if (ref == nullptr || ref->handle == nullptr) return;
  for (int32_t i = 1; i < type_child_count(set); ++i) {
    sql_node* item = type_child(set, i);
    // An item is either an assignment, with its target in child 0, or the target itself.
    sql_node* target = item != nullptr && item->kind == NK_ASGN ? type_child(item, 0) : item;
    const sql_symbol* s = symbol_of(target);
    if (s == nullptr || (s->type != 1 && s->type != 2)) continue;
    const sql_node* value = item != target ? type_child(item, 1) : nullptr;
    // A value whose typing already failed was reported there.
    if (value != nullptr && (value->type == -99 || value->type == -9999 || value->type == 0)) continue;
    // d describes the column as stored, while the symbol carries the class and length of what is
    // being assigned; type_asgn writes those for the symbol kinds it handles, so it has to run
    // first.
    qen::ds::var_desc d{};
    if (sqlxver(xvname(static_cast<qen::ds::handle*>(ref->handle), s->number, &d)) != 0) {
      error(gcb);
      continue;
    }
    // The value must be of the column's class: it is stored as the column's bytes.
    if (d.type == 1 && s->type == 2) {
      xpmlog(218, static_cast<int32_t>(d.name_length), d.name);
      error(gcb);
      continue;
    }
    if (d.type == 2 && s->type == 1) {
      xpmlog(219, static_cast<int32_t>(d.name_length), d.name);
      error(gcb);
      continue;
    }
    // A longer character value is allowed with a note: symbol length 20 against a stored length of
    // 10 sets SQ_NOTE.
    if (s->type == 2 && d.length < s->length) {
      if (!type_notes_quiet(gcb)) xpmlog(220, static_cast<int32_t>(d.name_length), d.name);
      gcb->status_flags |= SQ_NOTE;
    }
  }
}
