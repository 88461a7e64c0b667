// The select list of a set-operation step. Each result column is an ASGN of an ANAM and
// a SWIT holding copies of the left and right operands' columns; the select-list pass
// later gives it its symbol. Every ANAM made here takes its own number so that equal
// texts stay apart.
#include "semantic/sqlsetc.h"

#include <cstring>

#include "records/sqlgcb.h"
#include "host/abi/m030_supervisor.h"
#include "host/abi/m037_nodes.h"
#include "host/abi/m197_debug.h"
#include "host/abi/m477_sqx.h"
#include "runtime/wzstcmp.h"
#include "records/sql_node.h"
#include "records/sql_symbol.h"
#include "semantic/sqltree.h"
#include "semantic/sqltype.h"

namespace {

// The leading # matters: rsop_setop treats a left name that starts with it as no name and prefers
// the right operand's name.
constexpr char kNoName[] = "#TEMA001";

sql_node* select_list(sql_node* operand) { return operand != nullptr ? sqwget(operand, 0) : nullptr; }
int32_t list_count(const sql_node* list) { return list != nullptr ? list->count : 0; }

sql_node* new_anam(SQLGCB* gcb, const char* text, int32_t length) {
  sql_node* n = sqlaloc(gcb, NK_ANAM);
  leaf_set_name(n, text, length);
  as_name(n)->number = ++gcb->temp_symbol_number;
  return n;
}

bool same_name(const char* a, int32_t al, const char* b, int32_t bl) {
  return al == bl && al > 0 && wzstcmn(a, al, b, bl, 1) == 0;
}

bool notes_off(const SQLGCB* gcb) { return (gcb->opts.option_bits & OPT_NO_LOOP_NOTE) != 0; }

}  // namespace

// Gives a null text and length 0 when the node has no usable name, for example an ASGN without an
// ANAM in slot 0. The text points into the node or its symbol and is valid only as long as they
// are.
void get_name(const sql_node* node, const char** text, int32_t* length) {
  *text = nullptr;
  *length = 0;
  if (node == nullptr) return;
  if (node->kind == NK_SYM) {
    if (const sql_symbol* s = as_sym(node)->symbol) {
      *text = s->name;
      *length = s->name_length;
    }
  } else if (node->kind == NK_ANAM || node->kind == NK_NAME) {
    *text = as_name(node)->name;
    *length = as_name(node)->length;
  } else if (node->kind == NK_ASGN && node->count > 0) {
    const sql_node* name = node->child[0];
    if (name != nullptr && name->kind == NK_ANAM) {
      *text = as_name(name)->name;
      *length = as_name(name)->length;
    }
  }
}

// Tells whether a name occurs again at or after the given positions on either side. Callers pass
// the positions just behind a matched pair, so the pair itself does not count.
int32_t duplicate_colnames(sql_node* left, sql_node* right, int32_t left_count, int32_t right_count,
                           int32_t left_from, int32_t right_from, const char* left_name, int32_t left_length,
                           const char* right_name, int32_t right_length) {
  for (int32_t i = left_from; i < left_count; ++i) {
    const char* t;
    int32_t l;
    get_name(sqwget(left, i), &t, &l);
    if (t != nullptr && same_name(t, l, left_name, left_length)) return 1;
  }
  for (int32_t j = right_from; j < right_count; ++j) {
    const char* t;
    int32_t l;
    get_name(sqwget(right, j), &t, &l);
    if (t != nullptr && same_name(t, l, right_name, right_length)) return 1;
  }
  return 0;
}

// Makes sure a select item has a name and returns the node that carries it. Expressions and
// literals are wrapped in an ASGN with a generated name, directly in the operand's own list.
// Calling it again for the same position is harmless, as it then finds the ANAM and returns it.
sql_node* rsop_fixobj(SQLGCB* gcb, sql_node* list, int32_t position, sql_node** item_out) {
  sql_node* item = sqwget(list, position);
  if (item_out != nullptr) *item_out = item;
  if (item == nullptr) return nullptr;
  if (item->kind == NK_ASGN) {
    sql_node* name = item->count > 0 ? item->child[0] : nullptr;
    if (name != nullptr && name->kind == NK_ANAM) return name;
    const char* t = sqltemp(gcb, 'A');
    name = new_anam(gcb, t, static_cast<int32_t>(std::strlen(t)));
    sqlset(gcb, item, 0, name);
    return name;
  }
  const bool literal = item->kind == NK_LITN || item->kind == NK_LITC;
  if (literal || item->kind > NK_LFHI) {
    const char* t = sqltemp(gcb, 'A');
    sql_node* name = new_anam(gcb, t, static_cast<int32_t>(std::strlen(t)));
    sql_node* asgn = sqlaloc(gcb, NK_ASGN);
    sqlset(gcb, asgn, 0, name);
    sqlset(gcb, asgn, 1, item);
    sqlset(gcb, list, position, asgn);
    if (item_out != nullptr) *item_out = asgn;
    return name;
  }
  return item;
}

namespace {

// A result column: ASGN (ANAM name, SWIT (left copy, right copy)).
sql_node* make_column(SQLGCB* gcb, const sql_node* step, const char* name, int32_t length, sql_node* left,
                      sql_node* right, int32_t position) {
  sql_node* swit = sqlaloc(gcb, NK_SWIT);
  // Copies are used so that the operands keep their own nodes. A missing left side leaves a null
  // in slot 0, and a missing right side leaves slot 1 unset.
  sqlset(gcb, swit, 0, left != nullptr ? sqlcpy(gcb, left) : nullptr);
  if (right != nullptr) sqlset(gcb, swit, 1, sqlcpy(gcb, right));
  // The record rides in the SWIT's step-record word, where typing reads it.
  auto* record = static_cast<::swit_record*>(sqlmem(gcb, sizeof(::swit_record), 2));
  record->text = sqlsonm(step->kind);
  record->text_length = record->text != nullptr ? static_cast<int32_t>(std::strlen(record->text)) : 0;
  // In matching by name this is the position in the left operand, not in the result. If the second
  // of three left columns has no partner, the third gets index 2 although it is the second result
  // column.
  record->index = position;
  swit->link = record;
  sql_node* anam = name != nullptr && length > 0 ? new_anam(gcb, name, length)
                                                 : new_anam(gcb, kNoName, static_cast<int32_t>(sizeof kNoName - 1));
  sql_node* asgn = sqlaloc(gcb, NK_ASGN);
  sqlset(gcb, asgn, 0, anam);
  sqlset(gcb, asgn, 1, swit);
  return asgn;
}

}  // namespace

sql_node* rsop_swit(SQLGCB* gcb, sql_node* step, const char* name, int32_t length, sql_node* left,
                    sql_node* right, int32_t position) {
  sql_node* asgn = make_column(gcb, step, name, length, left, right, position);
  // Position -1 appends. The list in slot 0 must already exist, which sqlsetc sees to.
  sqlset(gcb, sqwget(step, 0), -1, asgn);
  return asgn;
}

// Pairs the columns of both operands, by position or, when slot 3 of the step is filled, by name.
// By position every column is kept; by name unmatched columns drop out.
void rsop_setop(SQLGCB* gcb, sql_node* step) {
  sql_node* operands = sqwget(step, 1);
  sql_node* left = select_list(sqwget(operands, 0));
  sql_node* right = select_list(sqwget(operands, 1));
  const int32_t nl = list_count(left), nr = list_count(right);
  const bool corresponding = step->count > 3 && sqwget(step, 3) != nullptr;
  if (!corresponding) {
    // The longer side sets the number of columns. With 3 on the left and 2 on the right, the third
    // result column has no right part and the step gets a note, not an error.
    const int32_t n = nl > nr ? nl : nr;
    bool uneven = false;
    for (int32_t i = 0; i < n; ++i) {
      sql_node* lc = i < nl ? rsop_fixobj(gcb, left, i, nullptr) : nullptr;
      sql_node* rc = i < nr ? rsop_fixobj(gcb, right, i, nullptr) : nullptr;
      uneven |= lc == nullptr || rc == nullptr;
      const char* t = nullptr;
      int32_t l = 0;
      get_name(lc, &t, &l);
      // The left name is used unless it is missing or starts with #. Then the right name takes
      // over if there is one.
      if (t == nullptr || l == 0 || t[0] == '#') {
        const char* rt = nullptr;
        int32_t rl = 0;
        get_name(rc, &rt, &rl);
        if (rt != nullptr && rl > 0) t = rt, l = rl;
      }
      rsop_swit(gcb, step, t, l, lc, rc, i);
    }
    if (uneven) {
      if (!notes_off(gcb)) xpmlog(417, sqlsonm(step->kind));
      gcb->status_flags |= SQ_NOTE;
    }
    return;
  }
  auto* used = static_cast<uint8_t*>(sqlmem(gcb, nr > 0 ? nr : 1, 2));
  int32_t matched = 0;
  for (int32_t i = 0; i < nl; ++i) {
    sql_node* lc = rsop_fixobj(gcb, left, i, nullptr);
    const char* t = nullptr;
    int32_t l = 0;
    get_name(lc, &t, &l);
    if (t == nullptr || l == 0) continue;
    int32_t j = -1;
    for (int32_t k = 0; k < nr && j < 0; ++k) {
      // A right column can serve only one left column.
      if (used[k]) continue;
      sql_node* rc = rsop_fixobj(gcb, right, k, nullptr);
      const char* rt = nullptr;
      int32_t rl = 0;
      get_name(rc, &rt, &rl);
      if (rt != nullptr && same_name(rt, rl, t, l)) j = k;
    }
    if (j < 0) continue;
    // The name must not come up again behind the pair. With A, B, A on the left and A on the
    // right, the first A finds its partner, but the third column repeats the name, so 423 is
    // issued and matching stops.
    if (duplicate_colnames(left, right, nl, nr, i + 1, j + 1, t, l, t, l)) {
      gcb->status_flags |= SQ_RESOLVE;
      xpmlog(423);
      break;
    }
    rsop_swit(gcb, step, t, l, lc, rsop_fixobj(gcb, right, j, nullptr), i);
    used[j] = 1;
    ++matched;
  }
  // No common column leaves the result empty, which is an error. It is not reported on top of a
  // duplicate name that has already set SQ_RESOLVE.
  if (matched == 0 && !(gcb->status_flags & SQ_RESOLVE)) {
    xpmlog(416);
    gcb->status_flags |= SQ_ERROR;
  }
}

// Puts all left columns and then all right columns into the result. When slot 3 is filled, columns
// of equal name are then merged into one.
void rsop_otru(SQLGCB* gcb, sql_node* step) {
  sql_node* operands = sqwget(step, 1);
  sql_node* left = select_list(sqwget(operands, 0));
  sql_node* right = select_list(sqwget(operands, 1));
  const int32_t nl = list_count(left), nr = list_count(right);
  sql_node* out = sqwget(step, 0);
  for (int32_t i = 0; i < nl; ++i) sqlset(gcb, out, -1, sqlcpy(gcb, rsop_fixobj(gcb, left, i, nullptr)));
  for (int32_t j = 0; j < nr; ++j) sqlset(gcb, out, -1, sqlcpy(gcb, rsop_fixobj(gcb, right, j, nullptr)));
  const bool corresponding = step->count > 3 && sqwget(step, 3) != nullptr;
  if (!corresponding) return;
  // A matched pair: the result column takes the left entry's place, the right entry goes.
  for (int32_t i = 0; i < nl; ++i) {
    sql_node* lc = sqwget(out, i);
    const char* t = nullptr;
    int32_t l = 0;
    get_name(lc, &t, &l);
    if (t == nullptr || l == 0) continue;
    for (int32_t j = 0; j < nr; ++j) {
      // Right column j stands at nl + j; with 2 left columns the first right one is at index 2.
      // Merged entries are set to null instead of being removed, so these positions hold until
      // sqlcln runs at the end.
      sql_node* rc = sqwget(out, nl + j);
      const char* rt = nullptr;
      int32_t rl = 0;
      get_name(rc, &rt, &rl);
      if (rc == nullptr || rt == nullptr || !same_name(rt, rl, t, l)) continue;
      if (duplicate_colnames(left, right, nl, nr, i + 1, j + 1, t, l, t, l)) {
        gcb->status_flags |= SQ_RESOLVE;
        xpmlog(423);
        sqlcln(gcb, out);
        return;
      }
      // make_column copies both entries before sqlset replaces the left one, so lc and rc are
      // still intact when they are read.
      sqlset(gcb, out, i, make_column(gcb, step, t, l, lc, rc, i));
      sqlset(gcb, out, nl + j, nullptr);
      break;
    }
  }
  sqlcln(gcb, out);
}

// The empty list goes into slot 0 first because both builders append to it. A step of any other
// kind keeps that empty list and sets the error flag.
void sqlsetc(SQLGCB* gcb, sql_node* step) {
  const bool trace = (gcb->opts.debug_bits & (DBG_RESOLVE | DBG_TABLES)) == (DBG_RESOLVE | DBG_TABLES);
  if (trace) {
    xpmlog(418, sqlsonm(step->kind));
    xpmlog(419);
  }
  sqlset(gcb, step, 0, sqlaloc(gcb, NK_OBJ));
  if (step->kind >= NK_UNIO && step->kind <= NK_NALL) {
    rsop_setop(gcb, step);
  } else if (step->kind == NK_OTRU) {
    rsop_otru(gcb, step);
  } else {
    xebugm(421);
    gcb->status_flags |= SQ_ERROR;
  }
  if (trace) xpmlog(422);
}
