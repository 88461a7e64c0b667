// The special forms of the log's SQL-text printer: queries with their clauses on tab
// columns (select, from, where, group by, having and order by end in one column), set
// operations, INSERT, DELETE and UPDATE, joins with their join words, the negatable
// predicates, CASE, function calls, subcalls, views and pass-through sources.
//
// The tab column of a query at nesting level L is 9 x L; a form that raises the level
// adds 1 first, so the outermost query has its keywords end in column 9.
#include <strings.h>

#include <cstring>

#include "ddl/sqltext.h"
#include "host/abi/m030_supervisor.h"
#include "host/abi/m037_nodes.h"
#include "host/abi/m281_passthru.h"
#include "host/abi/m477_sqx.h"
#include "records/ds_ref.h"
#include "records/sql_node.h"
#include "records/sqlgcb.h"
#include "runtime/blot_text.h"

namespace {

// Usable entries of subcall_stack run from index 0 to 15: the depth is raised before it is tested,
// so a raise to 16 writes the overflow text and stores nothing.
constexpr int32_t kSubcallDepth = 16;

// Read it after the form has raised select_level: read before, it gives the column of the
// enclosing query, such as 9 where 18 is wanted at level 2.
int32_t tab_of(const SQLGCB* gcb) { return 9 * gcb->select_level; }

// An absent clause can be a null pointer or an NK_NULL node, so optional slots are tested with
// this rather than against nullptr alone.
bool present(const sql_node* n) { return n != nullptr && n->kind != NK_NULL; }

// " not" where a negated form is being written; it clears the mark.
void say_not(SQLGCB* gcb) {
  // Clearing the mark as soon as the word is out keeps predicates inside the operands that follow,
  // such as a subquery on the right of IN, from writing a second " not".
  if (gcb->negated_list) {
    xpsn(" not");
    gcb->negated_list = 0;
  }
}

// `from` skips leading slots that are not list items, such as the function in child 0 of a call.
// The separator goes before each item but the first one written, and a null node or a leaf writes
// nothing.
void say_children(SQLGCB* gcb, sql_node* n, int32_t from, const char* separator) {
  if (n == nullptr || !holds_children(n)) return;
  for (int32_t i = from; i < n->count; ++i) {
    if (i > from) xpsn(separator);
    say_expr(gcb, text_child(n, i), 0);
  }
}

// Asks the log where its current line stands. A caller that passes `line` also gets that line's
// text, so that it can look at the character in the column itself.
int32_t log_column(const char** line = nullptr) {
  int32_t column = 0;
  xplogl(0, &column, line);
  return column;
}

// The position (from 1) in the select list of a shared column of a NATURAL or USING join,
// the item COALESCE(a.k, b.k) as k: its name, bare, would name a column of either table
// where the join is written with ON, so GROUP BY names it by its position. 0 otherwise.
int32_t shared_column_position(sql_node* q, const sql_node* item) {
  if (item == nullptr || item->kind != NK_SYM) return 0;
  const sql_symbol* s = as_sym(item)->symbol;
  const auto* value = s != nullptr && s->kind == SYMK_A ? static_cast<sql_node*>(s->owner) : nullptr;
  if (value == nullptr || value->kind != NK_FCOA || !holds_children(value) || value->count < 2) return 0;
  // Each argument must be a SYMK_V column with the item's own name, compared without case.
  // COALESCE(a.k, b.j) as k fails on j and returns 0, so it is grouped by as an ordinary
  // expression.
  for (int32_t i = 0; i < value->count; ++i) {
    const sql_node* a = text_child(const_cast<sql_node*>(value), i);
    const sql_symbol* c = a != nullptr && a->kind == NK_SYM ? as_sym(a)->symbol : nullptr;
    if (c == nullptr || c->kind != SYMK_V || c->name_length != s->name_length ||
        strncasecmp(c->name, s->name, static_cast<size_t>(s->name_length)) != 0)
      return 0;
  }
  // The item is found by symbol identity, not by name, looking through an NK_ASGN to its child 0.
  // In "select x, k" the symbol of k is at index 1 and gives position 2; a symbol that is not in
  // the list gives 0.
  sql_node* items = text_child(q, 0);
  for (int32_t i = 0; items != nullptr && holds_children(items) && i < items->count; ++i) {
    sql_node* n = text_child(items, i);
    if (n != nullptr && n->kind == NK_ASGN) n = text_child(n, 0);
    if (n != nullptr && n->kind == NK_SYM && as_sym(n)->symbol == s) return i + 1;
  }
  return 0;
}

void say_group_by(SQLGCB* gcb, sql_node* q, sql_node* group) {
  // A grouping that is not an NK_GRP with children is treated as a list of one, so a single
  // expression takes the same path as a list.
  const bool list = group->kind == NK_GRP && holds_children(group);
  const int32_t n = list ? group->count : 1;
  for (int32_t i = 0; i < n; ++i) {
    sql_node* item = list ? text_child(group, i) : group;
    if (i > 0) xpsn(", ");
    if (const int32_t position = shared_column_position(q, item)) xpsn("%d", static_cast<int>(position));
    else say_expr(gcb, item, 0);
  }
}

// Steps 3 to 8 of a query: FROM on, with the level already raised.
void say_query_tail(SQLGCB* gcb, sql_node* q, sql_node* order_by, sql_node* libnames) {
  // The caller raises select_level once and must not lower it again, because the last line of this
  // function does so. The column is kept in a local for all the clauses.
  const int32_t t = tab_of(gcb);
  xpsn("%n%*t%s ", t + 2, "from");
  say_expr(gcb, text_child(q, 1), 0);
  struct clause {
    int32_t slot;
    int32_t tab;
    const char* word;
  };
  // Each offset from t plus the length of its word makes 6, so the keywords end together: where is
  // 1 + 5, group by is -2 + 8, having is 0 + 6, as from is 2 + 4 and order by is -2 + 8.
  const clause clauses[] = {{2, t + 1, "where"}, {3, t - 2, "group by"}, {4, t, "having"}};
  for (const clause& c : clauses) {
    sql_node* body = text_child(q, c.slot);
    if (!present(body)) continue;
    xpsn("%n%*t%s ", c.tab, c.word);
    if (c.slot == 3) say_group_by(gcb, q, body);
    else say_expr(gcb, body, 0);
  }
  if (present(order_by)) {
    xpsn("%n%*t%s ", t - 2, "order by");
    say_expr(gcb, order_by, 0);
  }
  // Child 5 holds computed items. Bare names and symbols are passed over, and the rest go inside a
  // comment block that is opened at the first one written; `first` still being true afterwards
  // means no block was opened and none is closed.
  sql_node* computed = text_child(q, 5);
  bool first = true;
  for (int32_t i = 0; computed != nullptr && holds_children(computed) && i < computed->count; ++i) {
    sql_node* item = text_child(computed, i);
    if (item == nullptr || item->kind == NK_NAME || item->kind == NK_SYM) continue;
    if (first) xpsn("%n%*t/*-- %s --", t + 2, "temporary calculations");
    first = false;
    xpsn("%n%*t*-- ", t + 3);
    say_expr(gcb, item, 0);
  }
  if (!first) xpsn("%n%*t*----------------------------*/", t + 3);
  if (present(libnames)) say_libname_list(gcb, libnames, 0, t);
  // Closes the parenthesis that say_query opens for a nested query; the outermost one has none.
  // The test must come before the level is lowered: at level 2 it would otherwise see 1 and leave
  // the parenthesis open.
  if (gcb->select_level > 1) xpsn("%n%*t)", t - 2);
  --gcb->select_level;
}

// The ORDER BY comes as an argument because it belongs to the sort node above the query, not to a
// slot of the query itself. The level raised here is lowered by say_query_tail.
void say_query(SQLGCB* gcb, sql_node* q, sql_node* order_by, int32_t distinct, sql_node* libnames) {
  ++gcb->select_level;
  const int32_t t = tab_of(gcb);
  if (gcb->select_level == 1) {
    xpsn("%n%*t%s ", t, "select");
  } else {
    const char* line = nullptr;
    const int32_t column = log_column(&line);
    // The parenthesis of a nested query belongs in column t - 2, so a new line is started when the
    // log is past that column, or is at it with something other than a blank there. At level 2, t
    // is 18: a log at column 17 breaks the line, one at column 10 goes on along it. The two
    // characters "( " then put select at t.
    if (column > t - 2 || (column == t - 2 && line != nullptr && line[column] != ' ')) xpsn("%n");
    xpsn("%*t( %s ", t - 2, "select");
  }
  if (distinct) xpsn("distinct ");
  say_obj(gcb, q);
  say_query_tail(gcb, q, order_by, libnames);
}

// A node of `kind` whose children are `first` and then the children of `rest`.
sql_node* regrouped(SQLGCB* gcb, uint16_t kind, sql_node* first, sql_node* rest) {
  // The children are hung on the new node, not copied, and those of `rest` move up one slot: its
  // child 0 becomes child 1. The node is temporary and must be given to release() after use.
  sql_node* n = sqlaloc(gcb, kind);
  sqlset(gcb, n, 0, first);
  for (int32_t i = 0; rest != nullptr && holds_children(rest) && i < rest->count; ++i)
    sqlset(gcb, n, i + 1, text_child(rest, i));
  return n;
}

// The pointer is passed by value, so the caller's own copy is not reset and must not be used
// afterwards.
void release(SQLGCB* gcb, sql_node* n) {
  // The children stay with their owners: only the node itself goes.
  sqlfree(gcb, &n);
}

// The subject of a negatable predicate, written with its negation set aside: a predicate
// inside the subject (in a subquery, say) must not take this one's " not".
void say_subject(SQLGCB* gcb, sql_node* subject) {
  // The mark is put back after the subject so that the say_not() that follows still finds it.
  const int32_t negated = gcb->negated_list;
  gcb->negated_list = 0;
  say_expr(gcb, subject, 0);
  gcb->negated_list = negated;
}

// The form is chosen by the first member of the set: a literal gives IN with a list, a range gives
// BETWEEN or a pair of comparisons. A set with no first member writes nothing, not even the
// subject.
void say_in(SQLGCB* gcb, sql_node* node) {
  sql_node* subject = text_child(node, 0);
  sql_node* set = text_child(node, 1);
  // A right side that is not an NK_SET, such as a subquery, goes to say_expr whole.
  if (set == nullptr || set->kind != NK_SET) {
    say_subject(gcb, subject);
    say_not(gcb);
    xpsn(" in ");
    say_expr(gcb, set, 1);
    return;
  }
  sql_node* first = text_child(set, 0);
  if (first == nullptr) return;
  if (first->kind == NK_LITN || first->kind == NK_LITC) {
    say_subject(gcb, subject);
    say_not(gcb);
    xpsn(" in ");
    say_expr(gcb, set, 1);
  } else if (first->kind == NK_RANB) {
    say_subject(gcb, subject);
    say_not(gcb);
    xpsn(" between ");
    say_expr(gcb, text_child(first, 0), 0);
    xpsn(" and ");
    say_expr(gcb, text_child(first, 1), 0);
  } else if (first->kind == NK_RANL || first->kind == NK_RANH || first->kind == NK_RANN) {
    // NK_RANL includes only the low end, NK_RANH only the high end and NK_RANN neither, which
    // BETWEEN cannot express. With bounds 1 and 5, NK_RANL gives "x >= 1 and x < 5".
    const char* low = first->kind == NK_RANL ? " >= " : " > ";
    const char* high = first->kind == NK_RANH ? " <= " : " < ";
    // The negation has to cover both comparisons, so it is written in front with parentheses: "not
    // (x > 1 and x < 5)". Without them the not would apply to the first comparison alone. The mark
    // is cleared first because the subject is written twice and could contain predicates of its
    // own.
    const bool negated = gcb->negated_list != 0;
    gcb->negated_list = 0;
    if (negated) xpsn(" not (");
    say_expr(gcb, subject, 0);
    xpsn(low);
    say_expr(gcb, text_child(first, 0), 0);
    xpsn(" and ");
    say_expr(gcb, subject, 0);
    xpsn(high);
    say_expr(gcb, text_child(first, 1), 0);
    if (negated) xpsn(")");
  }
}

// Below 200 the code is read by digits: the last one picks inner, left, right or full, a 1 in the
// tens adds ansimiss and a 1 in the hundreds adds natural, so 112 is a natural right ansimiss
// outer join. 203 and 213 are the union joins. The words carry their own blanks on both sides.
const char* join_word(int32_t code) {
  switch (code) {
    case 0: return " inner join ";
    case 1: return " left outer join ";
    case 2: return " right outer join ";
    case 3: return " full outer join ";
    case 10: return " inner ansimiss join ";
    case 11: return " left outer ansimiss join ";
    case 12: return " right outer ansimiss join ";
    case 13: return " full outer ansimiss join ";
    case 100: return " natural inner join ";
    case 101: return " natural left outer join ";
    case 102: return " natural right outer join ";
    case 103: return " natural full outer join ";
    case 110: return " natural inner ansimiss join ";
    case 111: return " natural left ansimiss outer join ";
    case 112: return " natural right ansimiss outer join ";
    case 113: return " natural full ansimiss outer join ";
    case 203: return " union join ";
    case 213: return " union ansimiss join ";
    default: return " ?? join ";
  }
}

// An item that is itself a JOIN without a JTAG gets an empty one, so that it is written
// in the join form; the tree keeps the leaf. A join on the right of another is written in
// parentheses: "a left outer join b inner join c on .. on .." does not read back as the
// nesting it came from, "a left outer join (b inner join c on ..) on .." does.
void say_join_item(SQLGCB* gcb, sql_node* item, bool right) {
  const bool join = item != nullptr && (item->kind == NK_JOIN || item->kind == NK_OTRJ);
  // Only NK_JOIN needs the tag, since say_join never writes an NK_OTRJ as a comma list.
  if (join && item->kind == NK_JOIN && !present(text_child(item, 3))) {
    sql_node* tag = sqlaloc(gcb, NK_JTAG);
    sqlset(gcb, item, 3, tag);
  }
  if (join && right) xpsn("(");
  say_expr(gcb, item, 0);
  if (join && right) xpsn(")");
}

void say_join(SQLGCB* gcb, sql_node* node) {
  sql_node* items = text_child(node, 1);
  sql_node* condition = text_child(node, 2);
  sql_node* tag = text_child(node, 3);
  const bool tagged = tag != nullptr && tag->kind == NK_JTAG;
  // A join without a tag counts as code 0, an inner join, and has no markers.
  const int32_t code = tagged ? as_jtag(tag)->code : 0;
  const int32_t n = items != nullptr && holds_children(items) ? items->count : 0;
  const bool has_condition = present(condition);
  // The comma form is kept for inner joins that the join form cannot carry or does not need. Three
  // items with a condition become "a, b, c" and a WHERE, because the join form writes only items 0
  // and 1. Two items without a condition become "a, b", while two with one become "a inner join b
  // on ..".
  if (node->kind == NK_JOIN && code == 0 && (n > 2 || (!has_condition && (!tagged || n == 2)))) {
    comma_list(gcb, items, -1);
    if (has_condition) {
      xpsn("%n%*t%s ", 10, "where");
      say_expr(gcb, condition, 0);
    }
    return;
  }
  say_join_item(gcb, text_child(items, 0), false);
  xpsn(join_word(code));
  const int16_t markers = tagged ? as_jtag(tag)->markers : 0;
  if (markers != 0) {
    if (markers & 0x1) xpsn("{first}");
    if (markers & 0x2) xpsn("{anti}");
    if (markers & 0x4) xpsn("{only_one}");
    xpsn(" ");
  }
  say_join_item(gcb, text_child(items, 1), true);
  // Natural joins (codes from 100) and union joins (from 200) take no ON, so a condition held in
  // the tree for one of them is left out of the text.
  if (has_condition && code <= 99) {
    xpsn(" on ");
    say_expr(gcb, condition, 0);
  }
}

// The length is compared before the letters, so COUNT matches "count" but not a longer name that
// starts with it. A symbol node without a symbol leaves the name null and gives false.
bool named(const sql_node* n, const char* word) {
  if (n == nullptr) return false;
  const char* name = nullptr;
  int32_t length = 0;
  if (n->kind == NK_FNAM) {
    name = as_name(n)->name;
    length = as_name(n)->length;
  } else if (n->kind == NK_SYM && as_sym(n)->symbol != nullptr) {
    name = as_sym(n)->symbol->name;
    length = as_sym(n)->symbol->name_length;
  }
  const int32_t w = static_cast<int32_t>(std::strlen(word));
  return name != nullptr && length == w && strncasecmp(name, word, static_cast<size_t>(w)) == 0;
}

// The built-in forms typing makes of SUBSTR, TRANSLATE and the SQL TRIM: the node's
// children from `from` on are the arguments as written.
bool say_builtin(SQLGCB* gcb, uint16_t kind, sql_node* node, int32_t from) {
  // A false return means that nothing has been written, which lets say_call go on with an ordinary
  // call. `from` is 1 when child 0 of the node is the function, and 0 when the node is itself the
  // built-in form.
  const char* how = nullptr;
  switch (kind) {
    case NK_FSUB:
      xpsn("substr(");
      say_children(gcb, node, from, ", ");
      xpsn(")");
      return true;
    case NK_FTRN:
      xpsn("translate(");
      say_children(gcb, node, from, ", ");
      xpsn(")");
      return true;
    case NK_BOTH: how = "both"; break;
    case NK_LEAD: how = "leading"; break;
    case NK_TRL: how = "trailing"; break;
    default: return false;
  }
  const int32_t count = node != nullptr && holds_children(node) ? node->count : 0;
  xpsn("trim(%s ", how);
  // The last child is the string and, with two or more arguments, the first is the character to
  // trim. With `from` 1 and count 3, child 1 goes before "from" and child 2 after it; with count 2
  // the text is "trim(both from s)".
  if (count - from >= 2) {
    say_expr(gcb, text_child(node, from), 0);
    xpsn(" ");
  }
  xpsn("from ");
  say_expr(gcb, text_child(node, count - 1), 0);
  xpsn(")");
  return true;
}

void say_call(SQLGCB* gcb, sql_node* node) {
  sql_node* function = text_child(node, 0);
  if (function != nullptr && say_builtin(gcb, function->kind, node, 1)) return;
  say_expr(gcb, function, 0);
  xpsn("(");
  sql_node* first = text_child(node, 1);
  // A count of 1 means the function child alone, without arguments. For COUNT that stands for
  // COUNT(*); another name gets an empty pair of parentheses.
  if (node->count <= 1) {
    if (function != nullptr && function->kind == NK_FNAM && named(function, "COUNT")) xpsn("*");
  } else if (first != nullptr && (first->kind == NK_FALL || first->kind == NK_FDIS)) {
    xpsn(first->kind == NK_FALL ? "all " : "distinct ");
    say_expr(gcb, text_child(first, 0), 0);
  } else {
    // PUT and INPUT are written as they are called, the error-control argument (such as
    // '?') after the format, so that the text reads back as the same call.
    for (int32_t i = 1; i < node->count; ++i) {
      if (i > 1) xpsn(", ");
      say_expr(gcb, text_child(node, i), 0);
    }
  }
  xpsn(")");
}

void say_asgn(SQLGCB* gcb, sql_node* node) {
  say_expr(gcb, text_child(node, 1), 0);
  sql_node* name = text_child(node, 0);
  if (present(name)) {
    // A symbol is written by say_syma and ends the item here: the modifier slots below are not
    // read for it.
    if (name->kind == NK_SYM) {
      say_syma(gcb, name);
      return;
    }
    // A name that begins with '#' is not written as an alias; say_obj treats its symbols the same
    // way.
    if (is_leaf(name) && !(as_name(name)->length > 0 && as_name(name)->name[0] == '#')) {
      xpsn(" as ");
      say_leaf(gcb, name);
    }
  }
  struct modifier {
    int32_t slot;
    const char* word;
  };
  const modifier modifiers[] = {{2, " label="}, {3, " format="}, {4, " informat="}, {5, " length="}};
  for (const modifier& m : modifiers) {
    sql_node* value = text_child(node, m.slot);
    if (!present(value)) continue;
    xpsn(m.word);
    if (value->kind == NK_FMT) say_format(gcb, &as_fmt(value)->spec);
    else say_leaf(gcb, value);
  }
}

void say_case(SQLGCB* gcb, sql_node* node) {
  xpsn("case ");
  // Taken now, just after "case " and before the operand, because the operand and any nested CASE
  // move the log on. WHEN, ELSE and END all use this column, so they line up whatever lies between
  // them.
  const int32_t c = log_column() - 2;
  sql_node* operand = text_child(node, 0);
  if (present(operand)) say_expr(gcb, operand, 0);
  for (int32_t i = 1; i < node->count; ++i) {
    sql_node* when = text_child(node, i);
    if (when == nullptr) continue;
    sql_node* condition = text_child(when, 0);
    // Branches start at child 1. One without a condition is the ELSE, and its value is in child 1
    // just as for a WHEN.
    if (present(condition)) {
      xpsn("%n%*t%s ", c, "when");
      say_expr(gcb, condition, 0);
      xpsn(" then ");
    } else {
      xpsn("%n%*t%s ", c, "else");
    }
    say_expr(gcb, text_child(when, 1), 0);
  }
  xpsn("%n%*t%s", c, "end");
}

void say_subcall(SQLGCB* gcb, sql_node* node, sql_node* order_by, int32_t distinct) {
  // The top is raised and lowered once on either path, so it stays balanced after an overflow too.
  // The node is stored before its query is written.
  ++gcb->subcall_top;
  if (gcb->subcall_top >= kSubcallDepth) {
    xpsn("...subcall stack overflow...");
  } else {
    gcb->subcall_stack[gcb->subcall_top] = node;
    say_special(gcb, text_child(node, 0), order_by, distinct, nullptr);
  }
  --gcb->subcall_top;
}

void say_insert(SQLGCB* gcb, sql_node* node, sql_node* order_by, int32_t distinct) {
  sql_node* body = text_child(node, 0);
  ++gcb->select_level;
  const int32_t t = tab_of(gcb);
  // The offsets follow the rule of the query clauses: insert is 0 + 6 and into is 2 + 4, so the
  // two words end together.
  xpsn("%n%*t%s%n%*t%s ", t, "insert", t + 2, "into");
  say_expr(gcb, text_child(body, 1), 0);
  sql_node* columns = text_child(body, 0);
  if (present(columns)) {
    // The column names alone: the target names them all.
    xpsn("(");
    for (int32_t i = 0; holds_children(columns) && i < columns->count; ++i) {
      if (i > 0) xpsn(", ");
      sql_node* column = text_child(columns, i);
      const sql_symbol* s = column != nullptr && column->kind == NK_SYM ? as_sym(column)->symbol : nullptr;
      if (s != nullptr) say_plain_name(gcb, s->name, s->name_length);
      else say_expr(gcb, column, 0);
    }
    xpsn(")");
  }
  sql_node* source = text_child(body, 2);
  if (source != nullptr && (source->kind == NK_SUBC || kind_in(source->kind, NK_VIEW, NK_REPS))) {
    // The level is given back before the query is written, since say_query raises it again. For an
    // outermost INSERT it goes 0, 1, 0, 1, and the SELECT stands at column 9 without parentheses;
    // left at 1, it would be written as a nested query. The early return therefore skips the
    // decrement at the end.
    --gcb->select_level;
    sql_node* query = source->kind == NK_SUBC ? text_child(source, 0) : source;
    say_special(gcb, query, order_by, distinct, nullptr);
    return;
  }
  // Each row writes its own keyword: an NK_USET row is a SET list of name and value pairs, another
  // row is a VALUES list.
  for (int32_t r = 0; source != nullptr && holds_children(source) && r < source->count; ++r) {
    sql_node* row = text_child(source, r);
    if (row == nullptr) continue;
    if (row->kind == NK_USET) {
      xpsn("%n%*t%s ", t + 3, "set");
      for (int32_t i = 0; i < row->count; ++i) {
        if (i > 0) xpsn(", ");
        sql_node* pair = text_child(row, i);
        say_leaf(gcb, text_child(pair, 0));
        xpsn(" = ");
        say_expr(gcb, text_child(pair, 1), 0);
      }
    } else {
      xpsn("%n%*t%s (", t, "values");
      comma_list(gcb, row, -1);
      xpsn(")");
    }
  }
  --gcb->select_level;
}

}  // namespace

// Writes a node by its kind and hands the operands to say_expr. The ORDER BY, DISTINCT and libname
// arguments are carried down through wrapper nodes until a query writes them; forms that have no
// use for them ignore them.
void say_special(SQLGCB* gcb, sql_node* node, sql_node* order_by, int32_t distinct, sql_node* libnames) {
  if (node == nullptr) {
    xpsn(" .null. ");
    return;
  }
  switch (node->kind) {
    case NK_SELU:
      // DISTINCT is passed as 1 here whatever the caller gave. When the input is a summary, the
      // summary itself is written as the distinct query, not as a query nested in another.
      if (sql_node* input = text_child(node, 1); input != nullptr && input->kind == NK_AGGR) {
        say_aggr(gcb, input, order_by, 1);
        return;
      }
      say_query(gcb, node, order_by, 1, libnames);
      return;
    case NK_SLCT:
      say_query(gcb, node, order_by, distinct, libnames);
      return;
    case NK_SORT:
      // A sort has no text of its own: its child 3 becomes the ORDER BY of the query below and
      // replaces the one passed in.
      say_special(gcb, text_child(node, 1), text_child(node, 3), distinct, libnames);
      return;
    case NK_AGGR:
      say_aggr(gcb, node, order_by, distinct);
      return;
    case NK_UNIO: case NK_UALL: case NK_XCPT: case NK_XALL: case NK_NSCT: case NK_NALL: case NK_OTRU:
      say_selop(gcb, node, order_by);
      return;
    case NK_SSEL:
    case NK_SVW:
      say_special(gcb, text_child(node, 0), order_by, distinct, libnames);
      return;
    case NK_SINS:
      say_insert(gcb, node, order_by, distinct);
      return;
    case NK_SDEL: {
      // Only the raise is written here, because say_query_tail lowers the level. The body uses a
      // query's slots, so FROM and WHERE are written by the same code.
      ++gcb->select_level;
      xpsn("%n%*t%s", tab_of(gcb), "delete");
      say_query_tail(gcb, text_child(node, 0), order_by, libnames);
      return;
    }
    case NK_SUPD:
      say_update(gcb, node);
      return;
    case NK_INOT: {
      sql_node* inner = text_child(node, 1);
      if (inner == nullptr) return;
      // The inner predicate lacks its subject, which is child 0 of this node. Putting it in front
      // gives the usual layout: a BETWEEN holding (low, high) becomes (subject, low, high) and is
      // then written as "subject not between low and high".
      sql_node* copy = regrouped(gcb, inner->kind, text_child(node, 0), inner);
      gcb->negated_list = 1;
      say_expr(gcb, copy, 0);
      // Cleared here in case the inner kind has not used the mark; left set, it would be taken by
      // a later predicate.
      gcb->negated_list = 0;
      release(gcb, copy);
      return;
    }
    case NK_NIN:
      gcb->negated_list = 1;
      [[fallthrough]];
    case NK_IN:
      say_in(gcb, node);
      // say_in returns early on an empty set, before the mark is used, so it is cleared here as
      // well.
      gcb->negated_list = 0;
      return;
    case NK_NBTW:
      gcb->negated_list = 1;
      [[fallthrough]];
    case NK_BETW:
      say_subject(gcb, text_child(node, 0));
      say_not(gcb);
      xpsn(" between ");
      say_expr(gcb, text_child(node, 1), 0);
      xpsn(" and ");
      say_expr(gcb, text_child(node, 2), 0);
      return;
    case NK_NLKE:
    case NK_NCON:
      gcb->negated_list = 1;
      [[fallthrough]];
    case NK_LIKE:
    case NK_CONT: {
      const bool like = node->kind == NK_LIKE || node->kind == NK_NLKE;
      say_subject(gcb, text_child(node, 0));
      say_not(gcb);
      xpsn(like ? " like " : " contains ");
      say_expr(gcb, text_child(node, 1), 0);
      // Only LIKE has an ESCAPE, and only when a third child is there.
      if (like && node->count >= 3) {
        xpsn(" escape ");
        say_expr(gcb, text_child(node, 2), 0);
      }
      return;
    }
    case NK_SALL:
      xpsn(" all");
      say_expr(gcb, text_child(node, 0), 0);
      return;
    case NK_SANY:
      xpsn(" any");
      say_expr(gcb, text_child(node, 0), 0);
      return;
    case NK_JOIN:
    case NK_OTRJ:
      say_join(gcb, node);
      return;
    case NK_FLST:
      say_call(gcb, node);
      return;
    case NK_FSUB:
    case NK_FTRN:
    case NK_BOTH:
    case NK_LEAD:
    case NK_TRL:
      say_builtin(gcb, node->kind, node, 0);
      return;
    case NK_FCOA:
      // NULLIF shares the node kind of COALESCE; its mark keeps the two apart.
      xpsn((node->flags2 & NF2_NULLIF) != 0 ? "NULLIF(" : "COALESCE(");
      say_children(gcb, node, 0, ", ");
      xpsn(")");
      return;
    case NK_ALIA:
      say_expr(gcb, text_child(node, 0), 0);
      xpsn(" ");
      say_expr(gcb, text_child(node, 1), 0);
      return;
    case NK_COLN:
      say_expr(gcb, text_child(node, 1), 0);
      xpsn(" ");
      if (sql_node* name = text_child(node, 0)) say_leaf(gcb, name);
      return;
    case NK_COLL: {
      // The last child is what the names apply to, and those before it are the names. With three
      // children, 0 and 1 go in the note and child 2 follows the period.
      xpsn("%n%s", "Note: Column Names are ");
      for (int32_t i = 0; i + 1 < node->count; ++i) {
        if (i > 0) xpsn(", ");
        say_expr(gcb, text_child(node, i), 0);
      }
      xpsn(".");
      say_expr(gcb, text_child(node, node->count - 1), 0);
      return;
    }
    case NK_CMPS:
      xpsn("<<");
      say_children(gcb, node, 0, ", ");
      xpsn(">>");
      return;
    // These nodes are written as their operand alone, so the text shows no sign of them.
    case NK_LTON:
    case NK_XTOC:
    case NK_XTOL:
      say_expr(gcb, text_child(node, 0), 0);
      return;
    case NK_APOS:
      // A unary plus, with its operand parenthesised when that is an operator form.
      xpsn("+");
      say_expr(gcb, text_child(node, 0), 1);
      return;
    case NK_ASGN:
      say_asgn(gcb, node);
      return;
    case NK_CASE:
      say_case(gcb, node);
      return;
    case NK_SUBC:
      say_subcall(gcb, node, order_by, distinct);
      return;
    case NK_VIEW:
    case NK_ILVW:
    case NK_DVEW:
      say_one_view(gcb, node);
      return;
    case NK_EXTR:
      say_extr(gcb, node, log_column() + 4);
      // The column is taken from where the log stands now, so the query text inside the source is
      // indented from that point.
      return;
    default:
      // An unknown kind leaves its number in the text and printing goes on.
      xpsn("***%s %d***", "say special", static_cast<int>(node->kind));
      return;
  }
}

void say_selop(SQLGCB* gcb, sql_node* node, sql_node* order_by) {
  const char* word = "union";
  bool all = false;
  switch (node->kind) {
    case NK_UALL: all = true; break;
    case NK_XCPT: word = "except"; break;
    case NK_XALL: word = "except"; all = true; break;
    case NK_NSCT: word = "intersect"; break;
    case NK_NALL: word = "intersect"; all = true; break;
    case NK_OTRU: word = "outer union"; break;
    default: break;
  }
  const bool nested = gcb->select_level > 0;
  if (nested) xpsn("(");
  // The operands raise the level themselves, so their SELECT stands one level further in than the
  // level seen here. At level 0, w is 9, and the set word starts in the same column as the
  // outermost select.
  const int32_t w = 9 * (gcb->select_level + 1);
  sql_node* operands = text_child(node, 1);
  const bool corresponding = present(text_child(node, 3));
  for (int32_t i = 0; operands != nullptr && holds_children(operands) && i < operands->count; ++i) {
    if (i > 0) {
      xpsn("%n%*t%s", w, word);
      if (all) xpsn(" all");
      if (corresponding) xpsn(" corresponding");
    }
    say_expr(gcb, text_child(operands, i), 0);
  }
  // Written after the last operand and inside the parenthesis, so it orders the whole result and
  // not a single operand.
  if (present(order_by)) {
    xpsn("%n%*t%s ", w - 2, "order by");
    say_expr(gcb, order_by, 0);
  }
  if (nested) xpsn(")");
}

void say_obj(SQLGCB* gcb, sql_node* query) {
  sql_node* list = text_child(query, 0);
  for (int32_t i = 0; list != nullptr && holds_children(list) && i < list->count; ++i) {
    if (i > 0) xpsn(", ");
    sql_node* item = text_child(list, i);
    const sql_symbol* s = item != nullptr && item->kind == NK_SYM ? as_sym(item)->symbol : nullptr;
    // These symbols stand for a computed item, so the expression is written out with its alias.
    // Other items are references and go to say_expr as they are.
    const bool expression = s != nullptr && (as_sym(item)->flags & 0x4) && (s->kind == SYMK_A || s->kind == SYMK_M);
    if (!expression) {
      say_expr(gcb, item, 0);
      continue;
    }
    // Where the expression hangs depends on the kind: a SYMK_A symbol keeps it in `owner`, a
    // SYMK_M symbol in `word3`.
    if (s->kind == SYMK_A) say_expr(gcb, static_cast<sql_node*>(s->owner), 0);
    else say_expr(gcb, static_cast<sql_node*>(s->word3), 0);
    if (s->name_length > 0 && s->name[0] != '#' && (s->kind == SYMK_A || (s->symbol_class & 0x1))) {
      xpsn(" as ");
      say_name(gcb, s->name, s->name_length, nullptr, 0);
    }
    say_modf(gcb, s);
  }
}

void say_aggr(SQLGCB* gcb, sql_node* aggr, sql_node* order_by, int32_t distinct) {
  // The summary is laid out as a plain query so that say_query can write it. The slots differ:
  // HAVING is child 2 of the summary but child 4 of a query, and GROUP BY is child 3 in both. The
  // children are borrowed, and only this node is released at the end.
  sql_node* q = sqlaloc(gcb, NK_SLCT);
  sqlset(gcb, q, 0, text_child(aggr, 0));
  sql_node* input = text_child(aggr, 1);
  // A summary straight over a view reads the view as its FROM: written as the view, with
  // its alias, so that the view's columns are named through it inside and outside.
  if (input != nullptr && (input->kind == NK_VIEW || input->kind == NK_ILVW)) {
    sqlset(gcb, q, 1, input);
    if (sql_node* group = text_child(aggr, 3)) sqlset(gcb, q, 3, group);
    if (sql_node* having = text_child(aggr, 2)) sqlset(gcb, q, 4, having);
  } else if (input != nullptr && (input->kind == NK_AGGR || input->kind == NK_EXTR)) {
    sqlset(gcb, q, 1, input);
  } else {
    // The input's FROM and WHERE are lifted into the new query, so that summary and input read as
    // one SELECT and not as a query over a subquery.
    sqlset(gcb, q, 1, text_child(input, 1));
    sqlset(gcb, q, 2, text_child(input, 2));
    if (sql_node* group = text_child(aggr, 3)) sqlset(gcb, q, 3, group);
    if (sql_node* having = text_child(aggr, 2)) sqlset(gcb, q, 4, having);
    if (input != nullptr) q->extra = input->extra;
  }
  say_query(gcb, q, order_by, distinct, nullptr);
  release(gcb, q);
}

// The name a view column or a select item goes by: its alias, its symbol's or its leaf's.
bool column_name(const sql_node* n, const char** name, int32_t* length) {
  // For an NK_ASGN the name is its child 0. The name returned points into the node or its symbol
  // and is not copied. On false the outputs are left untouched.
  if (n != nullptr && n->kind == NK_ASGN) n = text_child(const_cast<sql_node*>(n), 0);
  if (n == nullptr) return false;
  if (n->kind == NK_SYM) {
    if (as_sym(n)->symbol == nullptr) return false;
    *name = as_sym(n)->symbol->name;
    *length = as_sym(n)->symbol->name_length;
    return true;
  }
  if (n->kind == NK_NAME || n->kind == NK_FNAM || n->kind == NK_WNAM || n->kind == NK_ANAM) {
    *name = as_name(n)->name;
    *length = as_name(n)->length;
    return true;
  }
  return false;
}

// Column names written after an inline view's alias, "as v (x, y)", rename its columns:
// the view's column list (child 0) then differs from the names of its query's items, and
// the outer query refers to the columns by the new names. They are written back so that
// the text reads back; a view whose columns keep the items' names writes none.
void say_view_columns(SQLGCB* gcb, sql_node* view) {
  sql_node* columns = text_child(view, 0);
  sql_node* query = text_child(view, 1);
  // The select list is child 0 of the query under a sort, not of the sort itself.
  if (query != nullptr && query->kind == NK_SORT) query = text_child(query, 1);
  sql_node* items = query != nullptr ? text_child(query, 0) : nullptr;
  if ((view->kind != NK_ILVW && view->kind != NK_VIEW) || !present(columns) || !holds_children(columns) || items == nullptr ||
      !holds_children(items))
    return;
  bool renamed = false;
  for (int32_t i = 0; i < columns->count && !renamed; ++i) {
    const char *cn = nullptr, *in = nullptr;
    int32_t cl = 0, il = 0;
    if (!column_name(text_child(columns, i), &cn, &cl)) return;
    // A column counts as renamed when there is no item at its place, when the item has no name, or
    // when the names differ without regard to case. One difference is enough to write the whole
    // list: "v (x, y)" over items a and y writes both x and y.
    renamed = i >= items->count || !column_name(text_child(items, i), &in, &il) || cl != il ||
              strncasecmp(cn, in, static_cast<size_t>(cl)) != 0;
  }
  if (!renamed) return;
  xpsn(" (");
  for (int32_t i = 0; i < columns->count; ++i) {
    const char* cn = nullptr;
    int32_t cl = 0;
    column_name(text_child(columns, i), &cn, &cl);
    if (i > 0) xpsn(", ");
    say_plain_name(gcb, cn, cl);
  }
  xpsn(")");
}

void say_one_view(SQLGCB* gcb, sql_node* view) {
  sql_node* query = text_child(view, 1);
  const auto* ident = static_cast<const table_ident*>(view->extra);
  // With an identity and no NF_VIEW_ASSOC flag, the alias comes from the identity; otherwise an
  // inline view takes it from child 3. On both paths the query is written between enter_view_text
  // and leave_view_text, which must stay paired.
  if (ident != nullptr && (view->flags & NF_VIEW_ASSOC) == 0) {
    enter_view_text(view);
    say_special(gcb, query, nullptr, 0, nullptr);
    leave_view_text();
    if (ident->alias_given) {
      xpsn(" %s %*s", "as", static_cast<int>(ident->alias_length), ident->alias);
    } else if (view->kind == NK_VIEW && ident->name_length > 0 && gcb->select_level > 0) {
      // A stored view named without an alias in a statement is written as a query the
      // statement names its columns through: the view's own name becomes that query's
      // alias. A view written alone (DESCRIBE VIEW) has no statement around it.
      const char* text = nullptr;
      int32_t length = 0;
      view_text_name(*ident, &text, &length);
      xpsn(" %s ", "as");
      sqlpma(gcb, 0, length, text);
    }
    say_view_columns(gcb, view);
    return;
  }
  enter_view_text(view);
  say_expr(gcb, query, 0);
  leave_view_text();
  sql_node* alias = text_child(view, 3);
  if (view->kind == NK_ILVW && present(alias))
    xpsn(" %s %*s", "as", static_cast<int>(as_name(alias)->length), as_name(alias)->name);
  say_view_columns(gcb, view);
}

void say_update(SQLGCB* gcb, sql_node* supd) {
  sql_node* body = text_child(supd, 0);
  ++gcb->select_level;
  const int32_t t = tab_of(gcb);
  xpsn("%n%*t%s ", t, "update");
  say_expr(gcb, text_child(body, 1), 0);
  xpsn("%n%*t%s ", t + 3, "set");
  sql_node* list = text_child(body, 0);
  // The assignments start at item 1, and the comma test starts there too.
  for (int32_t i = 1; list != nullptr && holds_children(list) && i < list->count; ++i) {
    if (i > 1) xpsn(", ");
    sql_node* item = text_child(list, i);
    sql_node* target = text_child(item, 0);
    const sql_symbol* s = target != nullptr && target->kind == NK_SYM ? as_sym(target)->symbol : nullptr;
    // A target with a symbol keeps its new value in the symbol's `owner`. Without one, the item is
    // handed whole to say_expr.
    if (s == nullptr) {
      say_expr(gcb, item, 0);
      continue;
    }
    say_plain_name(gcb, s->name, s->name_length);
    xpsn(" = ");
    say_expr(gcb, static_cast<sql_node*>(s->owner), 0);
  }
  sql_node* where = text_child(body, 2);
  if (present(where)) {
    xpsn("%n%*t%s ", t + 1, "where");
    say_expr(gcb, where, 0);
  }
  // UPDATE writes its own WHERE and does not go through say_query_tail, so it must lower the level
  // itself.
  --gcb->select_level;
}

void say_extr(SQLGCB* gcb, sql_node* extr, int32_t column) {
  sql_node* source = text_child(extr, 1);
  // An NK_LITC source is the query text alone, with the connection name in child 0; an NK_EXTL
  // leaf carries the connection, the options and the query together.
  if (source != nullptr && source->kind == NK_LITC) {
    xpsn("connection to ");
    if (sql_node* name = text_child(extr, 0); name != nullptr && is_leaf(name))
      say_plain_name(gcb, as_name(name)->name, as_name(name)->length);
    xpsn(" %n%*t( %*s )", column, leaf_text_length(source), leaf_text_of(source));
  } else if (source != nullptr && source->kind == NK_EXTL) {
    const leaf_extl* p = as_extl(source);
    xpsn("%s %*s ", "connection to", static_cast<int>(p->connection_length), p->connection);
    if (p->dbms_length != 0 || p->options_length != 0) sqlblot(gcb, column, source, 1, 1);
    xpsn("%n%*t( %*s )", column, p->query_length, p->query);
  }
  // An alias in child 3 takes precedence over the one kept in the leaf.
  if (sql_node* alias = text_child(extr, 3); present(alias)) {
    xpsn(" as ");
    say_leaf(gcb, alias);
  } else if (source != nullptr && source->kind == NK_EXTL && as_extl(source)->alias_length > 0) {
    // A resolved source keeps its alias in the leaf, and its column list as the names of
    // the described columns.
    xpsn(" as ");
    say_plain_name(gcb, as_extl(source)->alias, as_extl(source)->alias_length);
    const auto* s = static_cast<const qen::passthru::statement*>(source->extra);
    if (s != nullptr && s->renamed) {
      xpsn("(");
      for (int32_t i = 0; i < s->column_count; ++i) {
        if (i > 0) xpsn(", ");
        say_plain_name(gcb, s->columns[i].name, s->columns[i].name_length);
      }
      xpsn(")");
    }
  }
  if (sql_node* columns = text_child(extr, 4); present(columns)) {
    xpsn("(");
    comma_list(gcb, columns, -1);
    xpsn(")");
  }
}

void say_libname_list(SQLGCB* gcb, sql_node* list, int32_t, int32_t tab) {
  for (int32_t i = 0; list != nullptr && holds_children(list) && i < list->count; ++i) {
    sql_node* clause = text_child(list, i);
    // "using " is six characters long, and later clauses write six blanks from the same column, so
    // every libname starts in one column.
    if (i == 0) xpsn("%n%*t%s ", tab + 1, "using");
    else {
      xpsn(", ");
      xpsn("%n%*t      ", tab + 1);
    }
    xpsn("libname ");
    if (clause == nullptr) continue;
    if (clause->kind == NK_EXTL) {
      sqlblot(gcb, 0, clause, 0, 0);
    } else if (clause->kind == NK_LITC) {
      const int32_t length = leaf_text_length(clause);
      // The text printed is the copy that blot_text makes, in a buffer sized by blot_size, and not
      // the leaf's own text; printing the leaf directly would bypass the masking.
      char* masked = static_cast<char*>(sqlmem(gcb, blot_size(leaf_text_of(clause), length), 0));
      // blot_text fills the buffer while the arguments are evaluated, before xpsn reads it, and
      // its result is the length to print.
      xpsn("%*s", blot_text(leaf_text_of(clause), length, masked), masked);
    }
  }
}
