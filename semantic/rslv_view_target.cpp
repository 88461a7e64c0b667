// UPDATE, DELETE and INSERT through a stored view (`rslv_view_target`). The target of
// such a statement names a view whose query reads one table without joining,
// summarising, removing duplicates, combining or sorting rows: the statement is turned
// into the same statement on that table. Column names of the view become the columns
// (or, where only read, the expressions) they stand for; UPDATE and DELETE reach only
// the rows the view shows (its WHERE joins the statement's); INSERT and UPDATE keep the
// view's WHERE beside the target so that every new or changed row is tested against it
// before it is written. A view over a view is peeled one level per call.
#include <cstring>
#include <vector>

#include "host/abi/m030_supervisor.h"
#include "host/abi/m037_nodes.h"
#include "host/abi/m477_sqx.h"
#include "records/ds_ref.h"
#include "records/sql_node.h"
#include "records/sqlgcb.h"
#include "semantic/rslv_later.h"
#include "semantic/sqlrslv.h"
#include "semantic/sqlvget.h"

namespace {

constexpr int32_t kNotUpdatable = 840;
constexpr int32_t kCalculated = 841;
constexpr int32_t kNotInView = 842;

struct view_column {
  const char* name;
  int32_t length;
  sql_node* definition;  // the view's expression, qualifiers of its own table removed
  bool plain;            // a column of the table, which may be given a value
};

struct view_shape {
  const char* view_name;
  int32_t view_length;
  std::vector<view_column> columns;
  bool star = false;  // SELECT *: every column of the table is a column of the view
};

sql_node* kid(const sql_node* n, int32_t i) {
  return n != nullptr && holds_children(n) && i >= 0 && i < n->count ? sqwget(const_cast<sql_node*>(n), i) : nullptr;
}

// The conjunction of two conditions as one AND whose terms are those of both sides, the
// shape the parser gives "a and b and c": a statement's WHERE joined with its view's
// reads, and prints, as if it had been written out.
sql_node* conjoin(SQLGCB* gcb, sql_node* a, sql_node* b) {
  sql_node* both = sqlaloc(gcb, NK_LAND);
  int32_t n = 0;
  for (sql_node* side : {a, b}) {
    if (side->kind != NK_LAND) {
      sqlset(gcb, both, n++, side);
      continue;
    }
    for (int32_t i = 0; i < side->count; ++i) {
      sql_node* term = kid(side, i);
      sqlset(gcb, side, i, nullptr);
      if (term != nullptr) sqlset(gcb, both, n++, term);
    }
    sqlfree(gcb, &side);
  }
  return both;
}

bool name_is(const sql_node* n, const char* text, int32_t length) {
  return n != nullptr && n->kind == NK_NAME && same_name(as_name(n)->name, as_name(n)->length, text, length);
}

bool is_query(const sql_node* n) { return n != nullptr && n->kind >= NK_STLO && n->kind <= NK_STHI; }

void refuse(SQLGCB* gcb, const view_shape& v, const char* why) {
  xpmlog(kNotUpdatable, v.view_length, v.view_name, static_cast<int32_t>(std::strlen(why)), why);
  gcb->status_flags |= SQ_ERROR | SQ_OPEN_FAILED;
}

// A qualified name `q.c` whose qualifier is one of the given names becomes `c`.
sql_node* strip(SQLGCB* gcb, sql_node* n, const char* q1, int32_t l1, const char* q2, int32_t l2) {
  if (n == nullptr) return n;
  if (n->kind == NK_VDOT) {
    sql_node* q = kid(n, 0);
    sql_node* c = kid(n, 1);
    if (c != nullptr && c->kind == NK_NAME && (name_is(q, q1, l1) || (l2 > 0 && name_is(q, q2, l2)))) {
      sqlset(gcb, n, 1, nullptr);
      sqlfret(gcb, &n);
      return c;
    }
    return n;
  }
  if (!holds_children(n) || is_query(n)) return n;
  for (int32_t i = 0; i < n->count; ++i)
    if (sql_node* c = kid(n, i)) {
      sql_node* s = strip(gcb, c, q1, l1, q2, l2);
      if (s != c) sqlset(gcb, n, i, s);
    }
  return n;
}

const view_column* find_column(const view_shape& v, const char* name, int32_t length) {
  for (const view_column& c : v.columns)
    if (same_name(c.name, c.length, name, length)) return &c;
  return nullptr;
}

// Column references of the statement (a NAME, or `q.c` with q the view's name or the
// statement's alias) become the view's definitions. Nested queries keep their own names.
sql_node* map_refs(SQLGCB* gcb, const view_shape& v, sql_node* n, const char* alias, int32_t alias_length,
                   bool* failed) {
  if (n == nullptr || *failed) return n;
  const sql_node* leaf = nullptr;
  if (n->kind == NK_NAME) leaf = n;
  if (n->kind == NK_VDOT) {
    sql_node* q = kid(n, 0);
    sql_node* c = kid(n, 1);
    if (c != nullptr && c->kind == NK_NAME &&
        (name_is(q, v.view_name, v.view_length) || (alias_length > 0 && name_is(q, alias, alias_length))))
      leaf = c;
  }
  if (leaf != nullptr) {
    const leaf_name* ln = as_name(leaf);
    if (const view_column* col = find_column(v, ln->name, ln->length)) {
      sql_node* copy = sqlcpy(gcb, col->definition);
      sqlfret(gcb, &n);
      return copy;
    }
    if (v.star) {
      if (leaf == n) return n;
      sql_node* c = kid(n, 1);
      sqlset(gcb, n, 1, nullptr);
      sqlfret(gcb, &n);
      return c;
    }
    xpmlog(kNotInView, v.view_length, v.view_name, static_cast<int32_t>(ln->length), ln->name);
    gcb->status_flags |= SQ_ERROR | SQ_OPEN_FAILED;
    *failed = true;
    return n;
  }
  if (n->kind == NK_VDOT) return n;  // a column of another table
  if (!holds_children(n) || is_query(n)) return n;
  for (int32_t i = 0; i < n->count; ++i)
    if (sql_node* c = kid(n, i)) {
      sql_node* m = map_refs(gcb, v, c, alias, alias_length, failed);
      if (m != c) sqlset(gcb, n, i, m);
    }
  return n;
}

// The column given a value (a SET target or an INSERT column) names a plain view column.
bool map_target(SQLGCB* gcb, const view_shape& v, sql_node* name) {
  if (name == nullptr || name->kind != NK_NAME) return true;
  leaf_name* ln = as_name(name);
  const view_column* col = find_column(v, ln->name, ln->length);
  if (col == nullptr) {
    if (v.star) return true;
    xpmlog(kNotInView, v.view_length, v.view_name, static_cast<int32_t>(ln->length), ln->name);
    gcb->status_flags |= SQ_ERROR | SQ_OPEN_FAILED;
    return false;
  }
  if (!col->plain) {
    xpmlog(kCalculated, static_cast<int32_t>(ln->length), ln->name, v.view_length, v.view_name);
    gcb->status_flags |= SQ_ERROR | SQ_OPEN_FAILED;
    return false;
  }
  const leaf_name* to = as_name(col->definition);
  char text[32];
  const int32_t length = to->length;
  std::memcpy(text, to->name, static_cast<size_t>(length));
  leaf_set_name(name, text, length);
  return true;
}

bool is_summary_call(const sql_node* n) {
  if (n == nullptr || n->kind != NK_FLST) return false;
  const sql_node* f = kid(n, 0);
  if (f == nullptr || !is_leaf(f)) return false;
  static const char* const kSummaries[] = {"AVG", "MEAN", "COUNT", "FREQ", "N",  "SUM", "NMISS", "CSS",
                                           "USS", "VAR",  "STD",   "STDERR", "RANGE", "CV", "T", "PRT"};
  const leaf_name* ln = as_name(f);
  for (const char* s : kSummaries)
    if (same_name(ln->name, ln->length, s, static_cast<int32_t>(std::strlen(s)))) return true;
  // MIN and MAX of one argument summarise; of several they compare within the row.
  if (same_name(ln->name, ln->length, "MIN", 3) || same_name(ln->name, ln->length, "MAX", 3)) return n->count == 2;
  return false;
}

// Whether the test holds for a node of the expression; nested queries are their own.
bool holds(const sql_node* n, bool (*test)(const sql_node*)) {
  if (n == nullptr) return false;
  if (test(n)) return true;
  if (!holds_children(n) || is_query(n)) return false;
  for (int32_t i = 0; i < n->count; ++i)
    if (holds(kid(n, i), test)) return true;
  return false;
}

bool names_table(const sql_node* n, const leaf_tabl* t) {
  if (n == nullptr) return false;
  if (n->kind == NK_TABL) {
    const leaf_tabl* o = as_tabl(n);
    return std::memcmp(o->libref, t->libref, 8) == 0 &&
           same_name(o->member, o->member_length, t->member, t->member_length);
  }
  if (!holds_children(n)) return false;
  for (int32_t i = 0; i < n->count; ++i)
    if (names_table(kid(n, i), t)) return true;
  return false;
}

// The view's query reads one table and shows its rows one for one; otherwise the reason.
const char* not_updatable(const sql_node* query, const sql_node** table, const char** alias, int32_t* alias_length) {
  if (query == nullptr) return "it holds no query";
  if (query->kind == NK_SORT) return "its query sorts its rows with ORDER BY";
  if (query->kind >= NK_SETL && query->kind <= NK_SETH) return "its query combines queries with a set operation";
  if (query->kind == NK_SELU) return "its query removes duplicate rows";
  if (query->kind != NK_SLCT) return "its query is not a single SELECT";
  const sql_node* from = kid(query, 1);
  if (from != nullptr && from->kind == NK_FROM) from = from->count == 1 ? kid(from, 0) : nullptr;
  *alias = nullptr;
  *alias_length = 0;
  if (from != nullptr && from->kind == NK_ALIA) {
    const sql_node* a = kid(from, 1);
    if (a != nullptr && is_leaf(a)) {
      *alias = as_name(a)->name;
      *alias_length = as_name(a)->length;
    }
    from = kid(from, 0);
  }
  if (from == nullptr || from->kind != NK_TABL) return "its query does not read exactly one table";
  if (as_tabl(from)->physical_length > 0) return "its query reads a table named by its physical name";
  if (kid(query, 3) != nullptr || kid(query, 4) != nullptr)
    return "its query summarises rows with GROUP BY or HAVING";
  if (holds(kid(query, 0), &is_summary_call) || holds(kid(query, 2), &is_summary_call))
    return "its query uses summary functions";
  if (names_table(kid(query, 2), as_tabl(from))) return "a subquery of its WHERE reads the same table";
  *table = from;
  return nullptr;
}

}  // namespace

int32_t rslv_view_target(SQLGCB* gcb, int32_t role, leaf_tabl* target, ds_ref* ref, sql_node** check) {
  sql_node* root = nullptr;
  int32_t rc = sqlvget(gcb, ref, &root, 1, nullptr);
  if (rc < 0 || root == nullptr) {
    xprrlog(0, rc);
    gcb->status_flags |= SQ_ERROR | SQ_OPEN_FAILED;
    if (root != nullptr) sqlfret(gcb, &root);
    return -1;
  }
  view_shape v;
  v.view_name = ref->name.name;
  v.view_length = ref->name.name_length;
  sql_node* query = kid(root, 1);
  const sql_node* table = nullptr;
  const char* inner_alias = nullptr;
  int32_t inner_alias_length = 0;
  const char* why = not_updatable(query, &table, &inner_alias, &inner_alias_length);
  sql_node* where = nullptr;
  if (why == nullptr && role != NK_SDEL) {
    where = kid(query, 2);
    if (where != nullptr && holds(where, &is_query))
      why = "a subquery of its WHERE cannot test the rows given to it";
  }
  if (why == nullptr && set_libname(gcb, root, ref->libref) < 0) why = "its USING LIBNAME clauses fail";
  if (why != nullptr) {
    refuse(gcb, v, why);
    sqlfret(gcb, &root);
    return -1;
  }
  const leaf_tabl* base = as_tabl(table);
  const int32_t base_length = base->member_length;

  // The view's columns: its select items, named by the column list when there is one.
  sql_node* items = kid(query, 0);
  sql_node* labels = kid(root, 4);
  for (int32_t i = 0; items != nullptr && i < items->count; ++i) {
    sql_node* item = kid(items, i);
    if (item == nullptr) continue;
    if (item->kind == NK_STAR || (item->kind == NK_VDOT && kid(item, 1) != nullptr &&
                                  kid(item, 1)->kind == NK_STAR)) {
      v.star = true;
      continue;
    }
    sql_node* expr = item;
    const sql_node* alias = nullptr;
    if (item->kind == NK_ASGN) {
      alias = kid(item, 0);
      expr = kid(item, 1);
      sqlset(gcb, item, 1, nullptr);
    } else {
      sqlset(gcb, items, i, nullptr);
    }
    expr = strip(gcb, expr, base->member, base_length, inner_alias, inner_alias_length);
    view_column c{};
    c.definition = expr;
    c.plain = expr != nullptr && expr->kind == NK_NAME;
    const sql_node* named = alias != nullptr ? alias : (c.plain ? expr : nullptr);
    if (named != nullptr && is_leaf(named)) {
      c.name = as_name(named)->name;
      c.length = as_name(named)->length;
    } else {
      c.name = "";
      c.length = 0;
    }
    const int32_t at = static_cast<int32_t>(v.columns.size());
    if (at < (labels != nullptr ? labels->count : 0)) {
      if (const sql_node* l = kid(labels, at); l != nullptr && is_leaf(l)) {
        c.name = as_name(l)->name;
        c.length = as_name(l)->length;
      }
    }
    if (expr != nullptr) v.columns.push_back(c);
  }
  if (where != nullptr || role == NK_SDEL) {
    where = kid(query, 2);
    sqlset(gcb, query, 2, nullptr);
    where = strip(gcb, where, base->member, base_length, inner_alias, inner_alias_length);
  }

  // The statement on the table.
  sql_node* body = kid(gcb->current_stmt, 0);
  bool failed = false;
  const char* alias = ref->name.alias_length > 0 && ref->name.alias[0] != ' ' ? ref->name.alias : nullptr;
  const int32_t alias_length = alias != nullptr ? ref->name.alias_length : 0;
  if (role == NK_SUPD || role == NK_SDEL) {
    sql_node* list = kid(body, 0);
    for (int32_t i = 0; list != nullptr && i < list->count && !failed; ++i) {
      sql_node* a = kid(list, i);
      if (a == nullptr || a->kind != NK_ASGN) continue;
      if (!map_target(gcb, v, kid(a, 0))) failed = true;
      else if (sql_node* e = kid(a, 1)) sqlset(gcb, a, 1, map_refs(gcb, v, e, alias, alias_length, &failed));
    }
    if (!failed) {
      sql_node* w = kid(body, 2);
      if (w != nullptr) w = map_refs(gcb, v, w, alias, alias_length, &failed);
      if (where != nullptr && !failed) {
        w = w == nullptr ? sqlcpy(gcb, where) : conjoin(gcb, w, sqlcpy(gcb, where));
      }
      sqlset(gcb, body, 2, w);
    }
  } else {
    sql_node* cols = kid(body, 0);
    sql_node* source = kid(body, 2);
    sql_node* first = kid(cols, 0);
    if (cols != nullptr && cols->count == 1 && first != nullptr && first->kind == NK_STAR && !v.star) {
      // INSERT without a column list fills the view's columns in order.
      sqlset(gcb, cols, 0, nullptr);
      sqlfree(gcb, &first);
      for (size_t i = 0; i < v.columns.size(); ++i) {
        sql_node* n = sqlaloc(gcb, NK_NAME);
        leaf_set_name(n, v.columns[i].name, v.columns[i].length);
        sqlset(gcb, cols, static_cast<int32_t>(i), n);
      }
    }
    for (int32_t i = 0; cols != nullptr && i < cols->count && !failed; ++i)
      if (!map_target(gcb, v, kid(cols, i))) failed = true;
    if (source != nullptr && source->kind == NK_USET)
      for (int32_t g = 0; g < source->count && !failed; ++g) {
        sql_node* group = kid(source, g);
        for (int32_t i = 0; group != nullptr && i < group->count && !failed; ++i) {
          sql_node* a = kid(group, i);
          if (a != nullptr && a->kind == NK_ASGN && !map_target(gcb, v, kid(a, 0))) failed = true;
        }
      }
  }
  if (!failed && role != NK_SDEL && where != nullptr) {
    if (*check == nullptr) {
      *check = where;
      where = nullptr;
    } else {
      *check = map_refs(gcb, v, *check, nullptr, 0, &failed);
      *check = conjoin(gcb, *check, where);
      where = nullptr;
    }
  } else if (!failed && *check != nullptr) {
    *check = map_refs(gcb, v, *check, nullptr, 0, &failed);
  }
  if (!failed) {
    // A library the view assigns with USING LIBNAME is found through the view's own context.
    if (table->link != nullptr) ref->library_context = table->link;
    std::memcpy(ref->libref, base->libref, 8);
    std::memset(ref->name.name, ' ', sizeof ref->name.name);
    std::memcpy(ref->name.name, base->member, static_cast<size_t>(base_length));
    ref->name.name_length = static_cast<int16_t>(base_length);
    std::memcpy(target->libref, base->libref, 8);
    std::memset(target->member, ' ', sizeof target->member);
    std::memcpy(target->member, base->member, static_cast<size_t>(base_length));
    target->member_length = static_cast<int16_t>(base_length);
  }
  for (view_column& c : v.columns) sqlfret(gcb, &c.definition);
  if (where != nullptr) sqlfret(gcb, &where);
  sqlfret(gcb, &root);
  return failed ? -1 : 0;
}
