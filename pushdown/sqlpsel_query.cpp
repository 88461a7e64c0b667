// Implicit pass-through of queries: the parts of a planned query that one DBMS library
// can run by itself (a join, a summary, a set operation, a sort or DISTINCT over such a
// step, a filter over them, or the whole query) are written as one SELECT in the
// database's dialect, prepared there, and replaced by a pass-through rows source (EXTR)
// that fetches the database's rows at run time.
//
// The walk goes from the top of the query down (parents first): the first step that
// qualifies and reads only tables of one DBMS library is tried; when the database takes
// its text, the step and everything below it are replaced, otherwise the walk goes on
// below it. The steps above a replaced part read its columns through external (kind E)
// symbols made over the prepared result's columns, which keep the names, labels and
// formats of the columns they stand for; every reference to a replaced column is
// repointed at its external symbol.
//
// What cannot be said faithfully stays with the host: functions and forms the host alone
// has (SOUNDS-LIKE, CONTAINS, RANGE and the other statistics beyond COUNT, SUM, AVG, MIN
// and MAX, summaries that need remerging), set operations by CORRESPONDING, dictionary
// tables and pass-through sources, character sort and group keys the database would order
// otherwise, and any column whose type or width the database would deliver differently. A
// set operation's rows come back sorted as the host sorts them (the text orders them). A
// part that the text generator refuses or the database does not prepare is left to the
// host, which reads its tables through their library. Subqueries go inside the part that
// holds them (the text generator writes them with the host's meanings, or refuses them);
// when the enclosing step stays with the host, the walk goes on into its subqueries, whose
// steps are tried as parts of their own (a step that reads a column of an enclosing query
// stays with the host: the database's text could not name it). A replaced part's
// subqueries leave the statement's subquery list.
//
// Before the walk, the steps that may be written as derived tables get their view
// associations and aliases (derived_aliases.cpp). Before each part is written, its
// expression marks (a reference to a computed item or a carried-up column is written as
// what it stands for) and alias links (a derived table's columns qualified by its alias)
// are set; a part that stays with the host has them cleared again.
//
// SYS_SQL_IP_ALL: 1 when the whole query went, 0 when an attempt failed, -1 otherwise
// (not set when the query reads no DBMS table). SYS_SQL_IP_STMT holds the last text
// tried; SYS_SQL_IP_TRACE shows the outcome (NOTE), each text (SOURCE) and each part
// (TREE).
#include "pushdown/sqlpsel_query.h"

#include <strings.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "host/abi/binding.h"
#include "host/abi/m030_supervisor.h"
#include "host/abi/m037_nodes.h"
#include "host/abi/m040_macro.h"
#include "host/abi/m053_sqlu.h"
#include "host/abi/m281_passthru.h"
#include "host/abi/m477_sqx.h"
#include "pushdown/derived_aliases.h"
#include "pushdown/close_files.h"
#include "pushdown/dbms_functions.h"
#include "pushdown/put_candidates.h"
#include "pushdown/sql_ip_trace.h"
#include "pushdown/sqlpsel_offer.h"
#include "pushdown/sqlsexp.h"
#include "pushdown/sym_cache.h"
#include "pushdown/tree_walk.h"
#include "records/dbms_engine.h"
#include "records/global.h"
#include "records/sql_node.h"
#include "records/sql_symbol.h"
#include "records/sqlgcb.h"
#include "semantic/sqlgroup.h"
#include "semantic/sqlsym.h"
#include "semantic/subq_entry.h"

namespace {

using qen::passthru::statement;

// Statistic codes of G symbols that every dialect computes as the host does.
bool portable_statistic(const sql_symbol* s) {
  const int32_t code = static_cast<int32_t>(reinterpret_cast<intptr_t>(s->word1)) & 0xFF;
  return code == 0 || code == 1 || code == 3 || code == 5 || code == 6 || code == 8;
}

bool is_setop(const sql_node* n) { return n != nullptr && n->kind >= NK_UNIO && n->kind <= NK_NALL; }

// A set operation that pairs its operands' columns by position: CORRESPONDING (child 3),
// which none of the databases takes, operands of unequal widths, and a set operation that
// carries a column of its own (an ORDER BY key outside the select list) stay with the host.
bool setop_pairs_columns(sql_node* n) {
  if (child_at(n, 3) != nullptr) return false;
  sql_node* operands = child_at(n, 1);
  if (operands == nullptr || !holds_children(operands) || operands->count != 2) return false;
  sql_node* own = child_at(n, 0);
  int32_t width = own != nullptr && holds_children(own) && own->count > 0 ? own->count : -1;
  for (int32_t i = 0; i < 2; ++i) {
    sql_node* list = child_at(child_at(operands, i), 0);
    const int32_t w = list != nullptr && holds_children(list) ? list->count : -1;
    if (w <= 0 || (width >= 0 && w != width)) return false;
    width = w;
  }
  return true;
}

// A construct under `n` that no database runs as the host does. The row counter is
// written only as part of a summary's COUNT(*), so it must stand under one
// (`under_summary`).
bool host_only(SQLGCB* gcb, sql_node* n, bool under_summary, bool put_mapped) {
  if (n == nullptr) return false;
  if (n->kind == NK_FLST && (n->flags & NF_DBMS_FUNCTION) != 0) {
    // A function of the database itself: only its arguments can keep it here.
    for (int32_t i = 1; i < n->count; ++i)
      if (host_only(gcb, child_at(n, i), under_summary, put_mapped)) return true;
    return false;
  }
  switch (n->kind) {
    case NK_NULL: case NK_NAME: case NK_LITN: case NK_LITC: case NK_FNAM: case NK_STAR: case NK_USER:
    case NK_TABL: case NK_WNAM: case NK_ANAM: case NK_LABL: case NK_BYNM: case NK_JTAG: case NK_FMT:
    case NK_FUNC: case NK_XNAM: case NK_TDOT: case NK_VDOT: case NK_ALIA: case NK_SRC: case NK_FIL:
    case NK_UNIQ: case NK_SORT: case NK_OBJ: case NK_FROM: case NK_GRP: case NK_LOR: case NK_LAND:
    case NK_LNOT: case NK_INOT: case NK_IN: case NK_NIN: case NK_BETW: case NK_NBTW: case NK_LIKE:
    case NK_NLKE: case NK_ISNL: case NK_NTNL: case NK_CEQ: case NK_CNE: case NK_CLT: case NK_CLE:
    case NK_CGT: case NK_CGE: case NK_AADD: case NK_ASUB: case NK_AMUL: case NK_ADIV: case NK_ANEG:
    case NK_APOW: case NK_APOS: case NK_CONC: case NK_SWIT: case NK_CASE: case NK_WHEN: case NK_FLST:
    case NK_FALL: case NK_FDIS: case NK_FCOA: case NK_FSUB: case NK_TRL: case NK_LEAD: case NK_BOTH:
    case NK_LTON: case NK_XTOC: case NK_XTOL: case NK_CLST: case NK_ASGN: case NK_ALST: case NK_ORDR:
    case NK_TLST: case NK_SLST: case NK_DLST: case NK_ASC: case NK_DESC: case NK_COLN: case NK_COLL:
    case NK_OBJE: case NK_ERLY: case NK_SLCT: case NK_SELU: case NK_ILVW: case NK_VIEW:
    case NK_SUBC: case NK_SUBA: case NK_SUBP: case NK_EXST: case NK_NEXS: case NK_SALL: case NK_SANY:
      break;
    case NK_SYM: {
      const sql_symbol* s = as_sym(n)->symbol;
      if (s == nullptr) return true;
      if (s->kind == SYMK_N) return !under_summary;
      if (s->kind == SYMK_G) return !portable_statistic(s);
      if (put_mapped && put_symbol(s)) return false;  // written through the site's function
      return s->kind == SYMK_R || s->kind == SYMK_E || s->kind == SYMK_B || s->kind == SYMK_F;
    }
    case NK_AGGR: {
      int32_t refers = 0;
      if (sqlprmd(gcb, n, &refers) != 0) return true;
      break;
    }
    case NK_UNIO: case NK_UALL: case NK_XCPT: case NK_XALL: case NK_NSCT: case NK_NALL:
      if (!setop_pairs_columns(n)) return true;
      break;
    case NK_JOIN: case NK_OTRJ: {
      sql_node* ons = child_at(n, 4);
      if (ons != nullptr && holds_children(ons) && ons->count > 9) return true;
      break;
    }
    default:
      // Subqueries, SOUNDS-LIKE, CONTAINS, dictionary tables, pass-through sources, views
      // and every other form stay with the host.
      return true;
  }
  if (!holds_children(n)) return false;
  const bool summary = under_summary || n->kind == NK_AGGR;
  for (int32_t i = 0; i < n->count; ++i)
    if (host_only(gcb, child_at(n, i), summary, put_mapped)) return true;
  return false;
}

// Every reference to an enclosing query's column (SUBP) stands inside a subquery of the
// part: one above the part refers to a query the database does not see. A subquery's
// correlation values (its children after the query) are values of the query around it: a
// reference there reaches one level further out.
bool correlations_enclosed(sql_node* n, int32_t calls) {
  if (n == nullptr) return true;
  if (n->kind == NK_SUBP) return calls > 0;
  if (!holds_children(n)) return true;
  for (int32_t i = 0; i < n->count; ++i) {
    const int32_t inside = calls + (n->kind == NK_SUBC && i == 0 ? 1 : 0);
    if (!correlations_enclosed(child_at(n, i), inside)) return false;
  }
  return true;
}

bool holds_kind(sql_node* n, bool (*test)(const sql_node*)) {
  if (n == nullptr) return false;
  if (test(n)) return true;
  if (!holds_children(n)) return false;
  for (int32_t i = 0; i < n->count; ++i)
    if (holds_kind(child_at(n, i), test)) return true;
  return false;
}

bool text_function(const sql_node* n) {
  return n->kind == NK_FCOA || n->kind == NK_FSUB || n->kind == NK_TRL || n->kind == NK_LEAD || n->kind == NK_BOTH;
}
// A join (a FROM list of more than one member is an inner join), a summary or a set
// operation.
bool combining_step(const sql_node* n) {
  return n->kind == NK_JOIN || n->kind == NK_AGGR || n->kind == NK_OTRJ || is_setop(n) ||
         (n->kind == NK_FROM && n->count > 1);
}
bool combining_or_subquery(const sql_node* n) { return combining_step(n) || n->kind == NK_SUBC; }

// A filter worth sending: over a combining step or a filter, or holding a combining step.
bool filter_qualifies(sql_node* fil) {
  sql_node* input = child_at(fil, 1);
  if (input != nullptr && (combining_step(input) || input->kind == NK_FIL)) return true;
  for (int32_t i = 0; i < fil->count; ++i)
    if (holds_kind(child_at(fil, i), combining_or_subquery)) return true;
  return false;
}

// The step is a candidate for the database.
bool dbms_should_do(SQLGCB* gcb, sql_node* step) {
  const bool put_mapped = put_is_mapped(gcb);
  // A function only the database has makes any step that holds it a candidate: the
  // statement cannot run without the database.
  bool candidate = holds_kind(step, text_function) || PUT_is_on_a_step_predicate(step) ||
                   (put_mapped && refers_to_put_alias(step)) || (gcb->udf_count > 0 && dbms_function_count(step) > 0);
  if (!candidate) {
    sql_node* x = step;
    bool wrapped = false;
    while (x != nullptr && (x->kind == NK_SORT || x->kind == NK_UNIQ)) {
      x = child_at(x, 1);
      wrapped = true;
    }
    candidate = x != nullptr && (wrapped || combining_step(x) || (x->kind == NK_FIL && filter_qualifies(x)));
  }
  return candidate && !host_only(gcb, step, false, put_mapped) && correlations_enclosed(step, 0);
}

// The DBMS libraries of the statement, asked once each.
struct grouping {
  SQLGCB* gcb;
  std::map<std::string, bool> dbms;
  bool is_dbms(const std::string& libref) {
    std::string key = libref;
    for (char& c : key) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    auto it = dbms.find(key);
    if (it == dbms.end()) it = dbms.emplace(key, ip::dbms_library(gcb, libref, false)).first;
    return it->second;
  }
};

// The one DBMS library that holds every table under `n`: false when a table is outside
// the DBMS libraries or two libraries are read.
bool one_library(grouping& g, sql_node* n, std::string* libref, int32_t* tables) {
  if (n == nullptr) return true;
  if (n->kind == NK_TABL) {
    const std::string l = ip::libref_of(n);
    if (!g.is_dbms(l)) return false;
    if (libref->empty()) *libref = l;
    ++*tables;
    return strcasecmp(libref->c_str(), l.c_str()) == 0;
  }
  if (n->kind == NK_SOBT || n->kind == NK_EXTR) return false;
  if (!holds_children(n)) return true;
  for (int32_t i = 0; i < n->count; ++i)
    if (!one_library(g, child_at(n, i), libref, tables)) return false;
  return true;
}

bool any_dbms_table(grouping& g, sql_node* n) {
  if (n == nullptr) return false;
  if (n->kind == NK_TABL) return g.is_dbms(ip::libref_of(n));
  if (!holds_children(n)) return false;
  for (int32_t i = 0; i < n->count; ++i)
    if (any_dbms_table(g, child_at(n, i))) return true;
  return false;
}

char* pool_copy(SQLGCB* gcb, const char* text, size_t length) {
  char* p = static_cast<char*>(sqlmem(gcb, static_cast<int32_t>(length) + 1, 0));
  std::memcpy(p, text, length);
  p[length] = 0;
  return p;
}

// The prepared result is released with the statement's other pass-through handles.
void keep_open(SQLGCB* gcb, statement* s) {
  for (open_file_entry* e = gcb->open_files; e != nullptr; e = e->next)
    if (e->kind == OFE_FREE) {
      e->kind = OFE_PASSTHRU;
      e->handle = s;
      return;
    }
  auto* e = static_cast<open_file_entry*>(sqlmem(gcb, static_cast<int32_t>(sizeof(open_file_entry)), 0));
  e->kind = OFE_PASSTHRU;
  e->handle = s;
  e->next = gcb->open_files;
  gcb->open_files = e;
}

// The columns the part delivers: its select list, every item a plain symbol. The query of
// an EXISTS (`rows_only`) may select none: only whether it has a row counts.
bool part_columns(sql_node* step, bool rows_only, std::vector<sql_node*>* items) {
  sql_node* list = child_at(step, 0);
  if (list == nullptr || !holds_children(list)) return false;
  if (list->count == 0) return rows_only;
  for (int32_t i = 0; i < list->count; ++i) {
    sql_node* item = child_at(list, i);
    if (item == nullptr || item->kind != NK_SYM || as_sym(item)->symbol == nullptr) return false;
    if (as_sym(item)->symbol->kind == SYMK_N) return false;  // written as "*" or left out
    items->push_back(item);
  }
  return true;
}

// The database delivers each column as the host would hold it: same type, and for
// character columns the same width. A database whose computed columns have no type
// (SQLite describes them as text) hands the host's numbers as numbers when asked for
// them: such a column is read as a number. A number that only a function of the database
// computes has no other source: when the database describes it as text, it is read as the
// number the host expects.
bool columns_match(const std::vector<sql_node*>& items, statement* s, bool untyped_computed) {
  if (s != nullptr && items.empty()) return s->column_count > 0;  // rows only: no column is read
  if (s == nullptr || s->column_count != static_cast<int32_t>(items.size())) return false;
  for (size_t i = 0; i < items.size(); ++i) {
    const sql_symbol* orig = as_sym(items[i])->symbol;
    qen::passthru::column& c = s->columns[i];
    if (orig->type == 1 && c.type == 2 &&
        ((untyped_computed && (c.flag_byte & 0xF) == 0) || ((c.flag_byte & 0xE) == 0 && dbms_function_count(items[i]) > 0))) {
      c.type = 1;
      c.length = 8;
      c.desc.type = 1;
      c.desc.length = 8;
      c.desc.char_length = 0;
    }
    if (orig->type != c.type) return false;
    if (c.type == 2 && static_cast<int32_t>(orig->length) != c.length) return false;
  }
  return true;
}

// Every reference to a replaced column, in the tree and in the symbols that name it as
// their argument, is pointed at its external symbol.
struct repoint {
  std::map<const sql_symbol*, sql_symbol*> to;
  void tree(sql_node* n) {
    if (n == nullptr) return;
    if (n->kind == NK_SYM) {
      auto it = to.find(as_sym(n)->symbol);
      if (it != to.end()) as_sym(n)->symbol = it->second;
      return;
    }
    if (!holds_children(n)) return;
    for (int32_t i = 0; i < n->count; ++i) tree(child_at(n, i));
  }
  void symbols(sql_symbol* s) {
    if (s == nullptr) return;
    if (s->kind == SYMK_G || s->kind == SYMK_S) {
      auto it = to.find(static_cast<const sql_symbol*>(s->owner));
      if (it != to.end()) s->owner = it->second;
    }
    // A carried-up column names the column it carries by a SYM node of its own, outside
    // the tree; and an alias's definition may lie outside it too.
    if (s->kind == SYMK_M && s->word3 != nullptr) tree(static_cast<sql_node*>(s->word3));
    if (s->kind == SYMK_A) tree(alias_definition(s));
    symbols(s->left);
    symbols(s->right);
  }
};

bool holds_node(sql_node* tree, const sql_node* node) {
  if (tree == nullptr) return false;
  if (tree == node) return true;
  if (!holds_children(tree)) return false;
  for (int32_t i = 0; i < tree->count; ++i)
    if (holds_node(child_at(tree, i), node)) return true;
  return false;
}

// The subqueries a replaced part swallowed leave the statement's subquery list: the
// database runs them now, and the host's later passes must not plan them again.
void forget_swallowed(subq_entry* parent, sql_node* part) {
  subq_entry* before = nullptr;
  for (subq_entry* e = parent != nullptr ? parent->first_child : nullptr; e != nullptr;) {
    subq_entry* next = e->next_sibling;
    if (holds_node(part, e->node)) {
      if (before != nullptr) before->next_sibling = next;
      else parent->first_child = next;
      if (parent->last_child == e) parent->last_child = before;
    } else {
      forget_swallowed(e, part);
      before = e;
    }
    e = next;
  }
}

// The symbol a column is derived from: a summary's argument, the argument's column, the
// column a carried-up symbol stands for.
const sql_symbol* derived_from(const sql_symbol* s) {
  if (s->kind == SYMK_G || s->kind == SYMK_S) return static_cast<const sql_symbol*>(s->owner);
  return stood_for(s);
}

// The host heads and formats a summary's column (or a carried-up one) after the first
// symbol of its chain that has a name, a label or a format; an external symbol has no
// chain, so it takes what the chain of the symbol it replaces would give. A column the
// host computes without a format (COALESCE of two dates, a USING column) shows no format,
// whatever type the database describes.
void inherit_chain(sql_symbol* e, const sql_symbol* orig) {
  bool format = format_given(&orig->format);
  if (!format) e->format = format_spec{};
  bool label = e->label_length > 0;
  bool name = e->name_length > 0 && e->name[0] != '#';
  int guard = 0;
  for (const sql_symbol* p = derived_from(orig); p != nullptr && guard < 64; p = derived_from(p), ++guard) {
    if (!format && format_given(&p->format)) {
      e->format = p->format;
      format = true;
    }
    if (!label && p->label != nullptr && p->label_length > 0) {
      e->label = p->label;
      e->label_length = p->label_length;
      label = true;
    }
    if (!name && p->name_length > 0 && p->name[0] != '#') {
      std::memcpy(e->name, p->name, static_cast<size_t>(p->name_length));
      e->name_length = p->name_length;
      name = true;
    }
  }
}

struct run {
  SQLGCB* gcb;
  uint32_t trace;
  grouping g;
  int32_t attempts = 0;
  int32_t made = 0;
  bool failed = false;
  int32_t error = 0;  // the marks could not be set: the walk ends
};

constexpr uint32_t kMarkedForExpression = 0x4;  // SYM leaf: the expression mark (sqlsexp)

// A part left with the host keeps no marks or links of its attempt: a part tried below
// it is marked afresh, and none of its references is written as this part's were.
void clear_marks(sql_node* n) {
  if (n == nullptr) return;
  if (n->kind == NK_SYM) {
    as_sym(n)->flags &= ~kMarkedForExpression;
    if ((n->flags & NF_VIEW_ASSOC) != 0) {
      n->flags &= ~NF_VIEW_ASSOC;
      n->extra = nullptr;
    }
    return;
  }
  if (!holds_children(n)) return;
  for (int32_t i = 0; i < n->count; ++i) clear_marks(child_at(n, i));
}

// Tries `step` (child `slot` of `parent`) as one part: 1 when it was replaced, 0 when it
// stays with the host.
int32_t try_part(run& r, sql_node* parent, int32_t slot, sql_node* step, const std::string& libref, bool rows_only) {
  SQLGCB* gcb = r.gcb;
  std::vector<sql_node*> items;
  if (!part_columns(step, rows_only, &items)) return 0;
  // Functions only the database has go with the part that holds every one of them.
  if (gcb->udf_count > 0 && dbms_function_count(step) != dbms_function_count(gcb->current_stmt)) {
    r.failed = true;
    return 0;
  }
  ip::offer o;
  if (ip::connect_offer(gcb, o, libref, DBCONN_QUIET) < 0 || o.module->prepare == nullptr || o.module->release == nullptr) return 0;

  sql_node* frame = sqlaloc(gcb, NK_SSEL);
  sqlset(gcb, frame, 0, step);
  frame->tags = step->tags;
  if ((r.trace & IP_TRACE_TREE) != 0) {
    xpmlog(805);
    sqltrep(gcb, frame);
  }
  char* text = nullptr;
  int32_t length = 0;
  // The marks tell the writer which references it writes as their defining expression
  // or lower column, and which it qualifies by a derived table's alias.
  if (int32_t rc = sqlsexp(gcb, step); rc < 0) {
    sqlset(gcb, frame, 0, nullptr);
    sqlfree(gcb, &frame);
    r.error = rc;
    return 0;
  }
  int32_t written = sqlmva(gcb, step);
  gcb->text_state.flags |= TS_ROWS_READ;
  if (written >= 0) written = ip::write_with_reasons(gcb, o, frame, &text, &length, r.trace);
  gcb->text_state.flags &= ~TS_ROWS_READ;
  sqlset(gcb, frame, 0, nullptr);
  sqlfree(gcb, &frame);
  std::string sql;
  if (written >= 0 && text != nullptr && length > 0) sql.assign(text, static_cast<size_t>(length));
  ip::release_text(gcb);
  while (!sql.empty() && sql.front() == ' ') sql.erase(0, 1);

  ++r.attempts;
  if ((r.trace & IP_TRACE_SOURCE) != 0) {
    xpmlog(810, r.attempts);
    if (sql.empty()) xpmlog(812);
    else xpmlog(811, static_cast<int32_t>(sql.size()), sql.c_str());
  }
  if (sql.empty()) {
    clear_marks(step);
    r.failed = true;
    return 0;
  }
  xjsympc(gcb->source_track, "SYS_SQL_IP_STMT", 15, sql.data(), static_cast<int32_t>(sql.size()), 70, 0);

  void* result = nullptr;
  dbms_description* description = nullptr;
  const int32_t prepared = o.module->prepare(&o.link, sql.data(), static_cast<int32_t>(sql.size()), &result, &description);
  auto* s = static_cast<statement*>(result);
  const bool untyped = o.caps.capabilities != nullptr && (o.caps.capabilities->cap_flags & DBCAP_UNTYPED_COMPUTED) != 0;
  if (prepared < 0 || s == nullptr || !columns_match(items, s, untyped)) {
    if (s != nullptr) o.module->release(s);
    clear_marks(step);
    if ((r.trace & IP_TRACE_SOURCE) != 0) xpslog("NOTE: The database did not take the text as the host's query.");
    r.failed = true;
    return 0;
  }
  keep_open(gcb, s);

  // The rows source: its select list of external columns and the prepared query.
  sql_node* leaf = sqlaloc(gcb, NK_EXTL);
  leaf_extl* x = as_extl(leaf);
  x->dbms = pool_copy(gcb, o.module->dbms_name, static_cast<size_t>(o.module->dbms_name_length));
  x->dbms_length = o.module->dbms_name_length;
  x->connection = s->connection_name;
  x->connection_length = s->connection_name_length;
  x->query = pool_copy(gcb, sql.data(), sql.size());
  x->query_length = static_cast<int32_t>(sql.size());
  leaf->extra = s;
  leaf->tags = step->tags;
  sql_node* list = sqlaloc(gcb, NK_OBJ);
  list->tags = step->tags;
  repoint moved;
  for (size_t i = 0; i < items.size(); ++i) {
    sql_symbol* orig = as_sym(items[i])->symbol;
    // External symbols are told apart by name and number: a number of the statement's
    // own keeps the columns of two parts (or of a CONNECTION TO source) apart.
    s->columns[i].desc.number = ++gcb->symbol_number;
    // A column the host names itself keeps the host's name, never the database's (the
    // database names a computed column after its text).
    if (orig->name_length > 0 && orig->name[0] == '#' && orig->name_length < static_cast<int32_t>(sizeof s->columns[i].name)) {
      qen::passthru::column& c = s->columns[i];
      std::memcpy(c.name, orig->name, orig->name_length);
      c.name_length = static_cast<int16_t>(orig->name_length);
      c.desc.name = c.name;
      c.desc.name_length = c.name_length;
    }
    sql_node* ref = sqlaloc(gcb, NK_SYM);
    sql_symbol* e = sqlsyme(gcb, ref, s, &s->columns[i].desc, 0, orig);
    if (e == nullptr || e->owner != s) {
      // Another source's symbol answered: the columns would be confused.
      sqlfret(gcb, &list);
      sqlfree(gcb, &ref);
      sqlfree(gcb, &leaf);
      return 0;
    }
    // A column the host names itself keeps that name, not the database's (a column
    // heading shows the host's).
    if (orig->name_length > 0 && orig->name[0] == '#') {
      std::memcpy(e->name, orig->name, static_cast<size_t>(orig->name_length));
      e->name_length = orig->name_length;
    }
    inherit_chain(e, orig);
    e->tags = step->tags;
    ref->tags = step->tags;
    ref->type = items[i]->type;
    sqlset(gcb, list, -1, ref);
    moved.to[orig] = e;
  }
  if (items.empty()) {
    // Rows only: the rows source still delivers a column, the database's first, which
    // nothing reads.
    s->columns[0].desc.number = ++gcb->symbol_number;
    sql_node* ref = sqlaloc(gcb, NK_SYM);
    sql_symbol* e = sqlsyme(gcb, ref, s, &s->columns[0].desc, 0, nullptr);
    if (e == nullptr || e->owner != s) {
      sqlfret(gcb, &list);
      sqlfree(gcb, &ref);
      sqlfree(gcb, &leaf);
      return 0;
    }
    e->tags = step->tags;
    ref->tags = step->tags;
    ref->type = static_cast<int16_t>(e->type == 1 ? -static_cast<int32_t>(e->length) : e->length);
    sqlset(gcb, list, -1, ref);
  }
  // A step above may name the column a carried-up item stands for (a GROUP BY of an inline
  // view's aliased column names the table's column): it reads the item's external symbol,
  // unless the part delivers that column itself.
  for (const auto& [orig, e] : std::map<const sql_symbol*, sql_symbol*>(moved.to)) {
    int guard = 0;
    for (const sql_symbol* c = stood_for(orig); c != nullptr && guard < 64; c = stood_for(c), ++guard)
      moved.to.emplace(c, e);
  }
  sql_node* extr = sqlaloc(gcb, NK_EXTR);
  sqlset(gcb, extr, 0, list);
  sqlset(gcb, extr, 1, leaf);
  extr->tags = step->tags;
  sqlset(gcb, parent, slot, extr);
  forget_swallowed(gcb->subq_root, step);
  moved.tree(gcb->current_stmt);
  moved.symbols(gcb->symbol_tree);
  // The database reads the part's tables now: the host's handles of them are closed.
  if (close_files(gcb, step->tags) < 0) r.failed = true;
  ++r.made;
  return 1;
}

// Pre-order over the steps below `parent` (held by `above`): a qualifying step of one DBMS
// library is tried; the walk goes below a step that stays with the host.
void walk(run& r, sql_node* parent, sql_node* above) {
  if (parent == nullptr || !holds_children(parent)) return;
  for (int32_t i = 0; i < parent->count && r.error == 0; ++i) {
    sql_node* n = child_at(parent, i);
    // The walk goes on into subqueries: a subquery of a query that stays with the host
    // may still be a part of its own (its correlation values are the host's).
    if (n == nullptr || is_leaf(n)) continue;
    if (is_step_node(n) && n->kind != NK_EXTR && dbms_should_do(r.gcb, n)) {
      std::string libref;
      int32_t tables = 0;
      const bool rows_only = parent->kind == NK_SUBC && i == 0 && above != nullptr &&
                             (above->kind == NK_EXST || above->kind == NK_NEXS);
      if (one_library(r.g, n, &libref, &tables) && tables > 0 && try_part(r, parent, i, n, libref, rows_only) == 1)
        continue;
    }
    walk(r, n, parent);
  }
}

}  // namespace

int32_t pass_query(SQLGCB* gcb) {
  sql_node* statement = gcb->current_stmt;
  if (statement == nullptr || statement->kind != NK_SSEL) return -1;
  sql_node* top = child_at(statement, 0);
  if (top == nullptr || top->kind == NK_EXTR) return -1;
  run r{gcb, 0, grouping{gcb, {}}};
  if (!any_dbms_table(r.g, top)) return -1;
  r.trace = sql_ip_trace(gcb);
  if (associate_derived_tables(gcb, statement, false) < 0) return -1;
  walk(r, statement, nullptr);
  cache_destroy(static_cast<sym_cache*>(gcb->sym_cache));
  gcb->sym_cache = nullptr;
  if (r.error < 0) {
    xjsympn("SYS_SQL_IP_ALL", 0);
    return r.error;
  }
  const bool whole = child_at(statement, 0) != nullptr && child_at(statement, 0)->kind == NK_EXTR;
  if (whole) {
    xjsympn("SYS_SQL_IP_ALL", 1);
    if ((r.trace & IP_TRACE_NOTE) != 0) xpmlog(807);
  } else if (r.failed) {
    xjsympn("SYS_SQL_IP_ALL", 0);
    if ((r.trace & IP_TRACE_NOTE) != 0) xpmlog(r.made > 0 ? 809 : 808);
  } else {
    xjsympn("SYS_SQL_IP_ALL", -1);
    if ((r.trace & IP_TRACE_NOTE) != 0 && r.made > 0) xpmlog(809);
  }
  return r.made > 0 ? 0 : -1;
}
