// The log's SQL-text printer, its frame and expressions: `sqltext` (the statement echo
// of --print-text), the operator text table `sqloprep`, expressions with their
// parenthesis rule, leaves, qualified names, summary functions, select-item modifiers,
// formats, quoted literals and subcall parameters. Queries, statements and the other
// special forms are written by say_special.cpp.
//
// Text goes to the log through the host's formatter, which appends to the current log
// line; "%*v" writes a name that is not a plain name as a name literal. Secrets never
// reach the log: password blocks print as XXX, option texts go through the masking of
// runtime/blot_text.h.
#include "ddl/sqltext.h"

#include <strings.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/double_quotes.h"

#include "ddl/sqltrep.h"
#include "host/abi/m281_passthru.h"
#include "host/abi/m030_supervisor.h"
#include "host/abi/m037_nodes.h"
#include "host/abi/m037_services.h"
#include "host/abi/m039_members.h"
#include "host/abi/m477_sqx.h"
#include "records/sql_node.h"
#include "records/sqlgcb.h"
#include "records/stat_entry.h"
#include "records/value_cell.h"
#include "records/view_assoc.h"
#include "runtime/blot_text.h"

// clang-format off
const optext_entry sqloprep[47] = {
    {".", NK_TDOT, OPF_INFIX, 0},           {".", NK_VDOT, OPF_INFIX, 0},
    {", ", NK_OBJ, OPF_INFIX, 0},           {", ", NK_FROM, OPF_INFIX, 0},
    {", ", NK_GRP, OPF_INFIX, 0},           {", ", NK_ORDR, OPF_INFIX, 0},
    {" or ", NK_LOR, OPF_INFIX, 1},         {" and ", NK_LAND, OPF_INFIX, 1},
    {" thru ", NK_RANB, OPF_INFIX, 0},      {" ^thru^ ", NK_RANN, OPF_INFIX, 0},
    {" thru^ ", NK_RANL, OPF_INFIX, 0},     {" ^thru ", NK_RANH, OPF_INFIX, 0},
    {"not ", NK_LNOT, OPF_PREFIX, 1},       {" is null", NK_ISNL, OPF_POSTFIX, 1},
    {" is not null", NK_NTNL, OPF_POSTFIX, 1}, {"exists", NK_EXST, OPF_PREFIX, 0},
    {"not exists", NK_NEXS, OPF_PREFIX, 0}, {", ", NK_SET, OPF_INFIX, 1},
    {"=*", NK_SDX, OPF_INFIX, 1},           {" not =* ", NK_NSDX, OPF_INFIX, 1},
    {"=", NK_CEQ, OPF_INFIX, 1},            {" not = ", NK_CNE, OPF_INFIX, 1},
    {"<", NK_CLT, OPF_INFIX, 1},            {"<=", NK_CLE, OPF_INFIX, 1},
    {">", NK_CGT, OPF_INFIX, 1},            {">=", NK_CGE, OPF_INFIX, 1},
    {"+", NK_AADD, OPF_INFIX, 1},           {"-", NK_ASUB, OPF_INFIX, 1},
    {"*", NK_AMUL, OPF_INFIX, 1},           {"/", NK_ADIV, OPF_INFIX, 1},
    {"<>", NK_MAX, OPF_INFIX, 1},           {"><", NK_MIN, OPF_INFIX, 1},
    {"**", NK_APOW, OPF_INFIX, 1},          {"-", NK_ANEG, OPF_PREFIX, 0},
    {"||", NK_CONC, OPF_INFIX, 1},          {" asc", NK_ASC, OPF_POSTFIX, 0},
    {" desc", NK_DESC, OPF_POSTFIX, 0},     {" then ", NK_SPRD, OPF_INFIX, 0},
    {" then ", NK_FCAT, OPF_INFIX, 0},      {"validate ", NK_SVAL, OPF_PREFIX, 0},
    {" eqt ", NK_CTEQ, OPF_INFIX, 1},       {" net ", NK_CTNE, OPF_INFIX, 1},
    {" ltt ", NK_CTLT, OPF_INFIX, 1},       {" let ", NK_CTLE, OPF_INFIX, 1},
    {" gtt ", NK_CTGT, OPF_INFIX, 1},       {" get ", NK_CTGE, OPF_INFIX, 1},
    {"            ", 29999, OPF_SPECIAL, 0},
};
// clang-format on

namespace {

constexpr int32_t kSubcallDepth = 16;
constexpr uint32_t kNameQualifyView = 0x800;  // name flag: qualify by the inline view
constexpr uint32_t kSymWriteExpression = 0x4;  // SYM leaf: write the defining expression
constexpr uint32_t kSymCalculated = 0x40;      // SYM leaf: write as CALCULATED
constexpr uint32_t kLibraryKeepsCase = 0x200;

const char saymiss[] = " _.ABCDEFGHIJKLMNOPQRSTUVWXYZ!!!";
const char pw_text[3][6] = {"read", "write", "alter"};

const optext_entry* row_of(uint16_t kind) {
  const optext_entry* e = sqloprep;
  while (e->kind != kind && e->kind != 29999) ++e;
  return e;
}

bool names_quoted(const SQLGCB* gcb) { return (gcb->opts.option_bits & OPT_QUOTE_NAMES) != 0; }

bool has_alias(const ds_ref* ref) { return ref->name.alias_length > 0 && ref->name.alias[0] != ' '; }

void say_table(SQLGCB* gcb, sql_node* leaf) {
  const leaf_tabl* t = as_tabl(leaf);
  if (const ds_ref* ref = t->ref) {
    sqlplm(gcb, ref->libref, ref->name.name_length, ref->name.name, ref->physical_name, ref->physical_length);
    if (has_alias(ref)) {
      xpsn(" ");
      sqlpma(gcb, (ref->flags & DSREF_KEEP_CASE) != 0, ref->name.alias_length, ref->name.alias);
    }
  } else if (t->libref[0] == ' ') {
    qen::ds::library_info info;
    std::memset(&info, 0, sizeof info);
    const int32_t rc = xhlinf2(gcb->host_task, t->libref, &info);
    if (rc < 0) {
      xprrlog(0, rc);
      xpsn("%*v", t->member_length, t->member);
    } else {
      sqlpma(gcb, (info.attributes & kLibraryKeepsCase) != 0, t->member_length, t->member);
    }
  } else {
    sqlplm(gcb, t->libref, t->member_length, t->member, t->physical, t->physical_length);
  }
  const bool options = t->options != nullptr && t->options_length > 0;
  if (!options && t->passwords == nullptr) return;
  xpsn("(");
  bool written = false;
  if (options) {
    const int32_t length = t->options_length;
    char* masked = static_cast<char*>(sqlmem(gcb, blot_size(t->options, length), 0));
    const int32_t n = blot_text(t->options, length, masked);
    xpsn("%*s", n, masked);
    written = n > 0;
  }
  if (t->passwords != nullptr) {
    for (int32_t i = 0; i < 3; ++i) {
      if (t->passwords->entry[i].kind == 0) continue;
      if (written) xpsn(" ");
      xpsn("%s=XXX", pw_text[i]);
      written = true;
    }
  }
  xpsn(")");
}

// A number is written with as few digits as give the same value back when read: six
// significant digits alone would turn 123456.7 into 123457.
void say_number(double value) {
  if (!is_missing(value)) {
    char text[40];
    for (int digits = 6; digits <= 17; ++digits) {
      std::snprintf(text, sizeof text, "%.*g", digits, value);
      if (std::strtod(text, nullptr) == value) break;
    }
    xpsn("%s", text);
    return;
  }
  xpsn(".");
  const int32_t k = missing_order(value);
  if (k == 1 || (k >= 3 && k <= 28)) xpsn("%c", saymiss[k]);
}

}  // namespace

sql_node* text_child(sql_node* n, int32_t i) {
  if (n == nullptr || !holds_children(n) || i < 0 || i >= n->count) return nullptr;
  return i < kNodeSlots ? n->child[i] : sqwget(n, i);
}

void say_plain_name(SQLGCB* gcb, const char* name, int32_t length) {
  if (!names_quoted(gcb)) {
    xpsn("%*v", length, name);
    return;
  }
  // A double quote inside a quoted name is doubled.
  if (length <= 0 || std::memchr(name, '"', static_cast<size_t>(length)) == nullptr) {
    xpsn("\"%*s\"", length, name);
    return;
  }
  char* doubled = static_cast<char*>(sqlmem(gcb, 2 * length, 0));
  const int32_t n = double_quotes(name, length, doubled);
  xpsn("\"%*s\"", n, doubled);
}

// Inline views whose queries are being written, outermost first. The tables of a view
// nested in another belong to both views' tag sets; a reference inside the outer view's
// query sees the inner view, so the views being written are passed over.
// The list is plain thread-local data with nothing to destroy, so that unloading the
// module leaves no thread-exit work behind; views nested past its room are not recorded.
namespace {
constexpr int32_t kViewRoom = 64;
thread_local const sql_node* views_being_written[kViewRoom];
thread_local int32_t views_open = 0;
bool being_written(const sql_node* view) {
  const int32_t n = views_open < kViewRoom ? views_open : kViewRoom;
  for (int32_t i = 0; i < n; ++i)
    if (views_being_written[i] == view) return true;
  return false;
}
}  // namespace

int32_t sqltext(SQLGCB* gcb, sql_node* tree) {
  say_tree(gcb, tree);
  return 0;
}

void say_tree(SQLGCB* gcb, sql_node* tree) {
  gcb->negated_list = 0;
  views_open = 0;
  gcb->subcall_top = -1;
  gcb->subcall_stack = static_cast<sql_node**>(sqlmem(gcb, kSubcallDepth * static_cast<int32_t>(sizeof(sql_node*)), 0));
  gcb->select_level = 0;
  xpselec(0, -1);
  if (gcb->opts.debug_bits & 0x400) {
    xpmlog(80);
    sqltrep(gcb, tree);
  }
  say_expr(gcb, tree, 0);
  xpselec(0, 0);
  gcb->stmt_pool->methods->release(gcb->stmt_pool, gcb->subcall_stack, kSubcallDepth * sizeof(sql_node*), 0);
  gcb->subcall_stack = nullptr;
}

namespace {

// Whether the text of an operand written at this depth begins with a minus sign: a
// negative number, a negation, or an operator form without parentheses whose first operand
// does. After a minus sign such a text needs a blank, or "--" would begin a comment.
bool begins_with_minus(sql_node* node, int32_t depth) {
  for (int32_t guard = 0; node != nullptr && guard < 10000; ++guard) {
    if (is_leaf(node)) {
      if (node->kind != NK_LITN) return false;
      const double v = leaf_number(node);
      return !is_missing(v) && std::signbit(v);  // -0 is written "-0"
    }
    const optext_entry* row = row_of(node->kind);
    if (row->form == OPF_PREFIX) return row->text[0] == '-';
    if (row->form != OPF_INFIX && row->form != OPF_POSTFIX) return false;
    if (row->paren == 2 || (row->paren == 1 && depth > 0) || node->count <= 0) return false;
    depth += row->paren;
    node = text_child(node, 0);
  }
  return false;
}

bool ends_with_minus(const char* text) {
  const size_t n = std::strlen(text);
  return n > 0 && text[n - 1] == '-';
}

}  // namespace

void say_expr(SQLGCB* gcb, sql_node* node, int32_t depth) {
  if (node == nullptr) {
    xpsn(" .null. ");
    return;
  }
  if (is_leaf(node)) {
    say_leaf(gcb, node);
    return;
  }
  const optext_entry* row = row_of(node->kind);
  if (node->count <= 0) {
    xpsn(" .null. ");
    return;
  }
  const bool paren = row->paren == 2 || (row->paren == 1 && depth > 0);
  if (paren) xpsn("(");
  const int32_t below = depth + row->paren;
  switch (row->form) {
    case OPF_INFIX:
    case OPF_POSTFIX:
      say_expr(gcb, text_child(node, 0), below);
      for (int32_t i = 1; i < node->count; ++i) {
        xpsn(row->text);
        if (ends_with_minus(row->text) && begins_with_minus(text_child(node, i), below)) xpsn(" ");
        say_expr(gcb, text_child(node, i), below);
      }
      if (row->form == OPF_POSTFIX) xpsn(row->text);
      break;
    case OPF_PREFIX: {
      // The operand of a minus sign is parenthesised when it is an operator form itself:
      // -(a+b) is not -a+b, nor -(x**2) (-x)**2.
      const int32_t operand = node->kind == NK_ANEG && below < 1 ? 1 : below;
      for (int32_t i = 0; i < node->count; ++i) {
        xpsn(row->text);
        if (ends_with_minus(row->text) && begins_with_minus(text_child(node, i), operand)) xpsn(" ");
        say_expr(gcb, text_child(node, i), operand);
      }
      break;
    }
    default:
      say_special(gcb, node, nullptr, 0, nullptr);
      break;
  }
  if (paren) xpsn(")");
}

// The inline or stored view, outside the text being written, that holds every table of a
// column's tag set: its columns are named through the view there. None for an empty set.
const view_association* enclosing_inline_view(SQLGCB* gcb, const tagset_bits* tags) {
  bool any = false;
  for (int i = 0; tags != nullptr && i < 8; ++i) any = any || tags->w[i] != 0;
  if (!any) return nullptr;
  for (const view_association* v = gcb->view_list_head; v != nullptr; v = v->next)
    if ((v->kind == 96 || v->kind == 95) && !being_written(v->node) && xowxtgc(&v->tags, tags)) return v;
  return nullptr;
}

// The view, outside the text being written, whose select list defines a calculated item:
// named from outside, the item is a column of that view. None for an item of the query
// being written or of a view whose text encloses the name.
const view_association* view_defining_item(SQLGCB* gcb, const sql_symbol* item) {
  for (const view_association* v = gcb->view_list_head; v != nullptr; v = v->next) {
    if ((v->kind != 96 && v->kind != 95) || being_written(v->node) || !xowxtgc(&v->tags, &item->tags)) continue;
    // The view's own column list, when it renames its columns, and its query's items.
    sql_node* query = text_child(v->node, 1);
    if (query != nullptr && query->kind == NK_SORT) query = text_child(query, 1);
    sql_node* lists[2] = {text_child(v->node, 0), query != nullptr ? text_child(query, 0) : nullptr};
    for (sql_node* items : lists)
      for (int32_t i = 0; items != nullptr && holds_children(items) && i < items->count; ++i) {
        sql_node* n = text_child(items, i);
        if (n != nullptr && n->kind == NK_ASGN) n = text_child(n, 0);
        if (n != nullptr && n->kind == NK_SYM && as_sym(n)->symbol == item) return v;
      }
  }
  return nullptr;
}

// The name a view written into the text goes by: its alias, or for a stored view named
// without one its member name, which the text then writes as its alias.
void view_text_name(const table_ident& name, const char** text, int32_t* length) {
  const bool aliased = name.alias_length > 0;
  *text = aliased ? name.alias : name.name;
  *length = aliased ? name.alias_length : name.name_length;
}

void say_leaf(SQLGCB* gcb, sql_node* leaf) {
  switch (leaf->kind) {
    case NK_NULL:
      return;
    case NK_NAME:
      say_name(gcb, as_name(leaf)->name, as_name(leaf)->length, static_cast<const ds_ref*>(as_name(leaf)->value),
               leaf->flags);
      return;
    case NK_LITN:
      say_number(leaf_number(leaf));
      return;
    case NK_LITC:
    case NK_LABL:
      say_char(gcb, leaf_text_of(leaf), leaf_text_length(leaf));
      return;
    case NK_FNAM:
    case NK_WNAM:
    case NK_ANAM:
      say_plain_name(gcb, as_name(leaf)->name, as_name(leaf)->length);
      return;
    case NK_STAR:
      xpsn("*");
      return;
    case NK_USER:
      xpsn("USER");
      return;
    case NK_TABL:
      say_table(gcb, leaf);
      return;
    case NK_SUBP:
      say_subc(gcb, as_subp(leaf)->column, gcb->subcall_top);
      return;
    case NK_SYM: {
      const leaf_sym* p = as_sym(leaf);
      const sql_symbol* s = p->symbol;
      if (s == nullptr) {
        xpsn("??leaf??");
        return;
      }
      if (s->kind == SYMK_G) {
        say_agfun(gcb, s);
      } else if (p->flags & kSymWriteExpression) {
        say_expr(gcb, static_cast<sql_node*>(s->owner), 0);
      } else if (p->flags & kSymCalculated) {
        xpsn("calculated ");
        say_plain_name(gcb, s->name, s->name_length);
      } else {
        // A carried-up column with a name of its own (an alias of the select list named
        // again in ORDER BY or GROUP BY) is no column of its table: it goes unqualified,
        // unless it is an inline view's column, which the view's alias qualifies.
        const auto* source = s->kind == SYMK_E ? static_cast<const qen::passthru::statement*>(s->owner) : nullptr;
        if (source != nullptr && source->alias_length > 0) {
          // A column of a pass-through source goes through the source's alias.
          say_plain_name(gcb, source->alias, source->alias_length);
          xpsn(".");
          say_plain_name(gcb, s->name, s->name_length);
          return;
        }
        if (const view_association* v = s->kind == SYMK_A ? view_defining_item(gcb, s) : nullptr) {
          // A calculated column of a view, named outside it, goes through the view's name.
          const char* text = nullptr;
          int32_t length = 0;
          view_text_name(v->name, &text, &length);
          sqlpma(gcb, 0, length, text);
          xpsn(".");
          say_plain_name(gcb, s->name, s->name_length);
          return;
        }
        const auto* owner = static_cast<const ds_ref*>(s->owner);
        const bool in_view = (s->kind == SYMK_V || s->kind == SYMK_M) && enclosing_inline_view(gcb, &s->tags) != nullptr;
        const bool table_column =
            s->kind == SYMK_V ||
            (s->kind == SYMK_M && ((s->symbol_class & 0x1) == 0 || (leaf->flags & kNameQualifyView) != 0 || in_view));
        say_name(gcb, s->name, s->name_length, table_column ? owner : nullptr,
                 leaf->flags | (in_view ? kNameQualifyView : 0));
      }
      return;
    }
    case NK_FMT:
      say_format(gcb, &as_fmt(leaf)->spec);
      return;
    case NK_SOBT:
      xpsn("DICTIONARY.");
      sqlpma(gcb, 0, as_sobt(leaf)->length, as_sobt(leaf)->name);
      return;
    case NK_XNAM:
      xpsn("%s %*s", "calculated", static_cast<int>(as_name(leaf)->length), as_name(leaf)->name);
      return;
    default:
      xpsn("??leaf??");
      return;
  }
}

void enter_view_text(const sql_node* view) {
  if (views_open < kViewRoom) views_being_written[views_open] = view;
  ++views_open;
}
void leave_view_text() {
  if (views_open > 0) --views_open;
}

void say_name(SQLGCB* gcb, const char* name, int32_t length, const ds_ref* ref, uint32_t flags) {
  if (flags & kNameQualifyView) {
    if (const view_association* v = ref != nullptr ? enclosing_inline_view(gcb, &ref->tags) : nullptr) {
      const char* text = nullptr;
      int32_t length = 0;
      view_text_name(v->name, &text, &length);
      sqlpma(gcb, (ref->flags & DSREF_KEEP_CASE) != 0, length, text);
      xpsn(".");
    }
  } else if (ref != nullptr) {
    const bool keep = (ref->flags & DSREF_KEEP_CASE) != 0;
    if (has_alias(ref)) sqlpma(gcb, keep, ref->name.alias_length, ref->name.alias);
    else sqlpma(gcb, keep, ref->name.name_length, ref->name.name);
    xpsn(".");
  }
  say_plain_name(gcb, name, length);
}

void say_agfun(SQLGCB* gcb, const sql_symbol* summary) {
  const int32_t code = static_cast<int32_t>(reinterpret_cast<intptr_t>(summary->word1));
  const stat_entry* e = sqlstnm(code);
  xpsn("%8b(", e != nullptr ? e->name : "????????");
  if (summary->word3 != nullptr) xpsn("distinct ");
  const auto* argument = static_cast<const sql_symbol*>(summary->owner);
  if (argument == nullptr) {
    xpsn("*");
  } else if (argument->kind == SYMK_A && argument->name_length >= 4 &&
             strncasecmp(argument->name, "#TEMA", 4) == 0) {
    say_expr(gcb, static_cast<sql_node*>(argument->owner), 0);
  } else {
    // A column of a table inside an inline view is the view's column out here: a summary
    // of it names it through the view, as the statement's other references do.
    const ds_ref* ref = argument->kind == SYMK_V ? static_cast<const ds_ref*>(argument->owner) : nullptr;
    say_name(gcb, argument->name, argument->name_length, ref,
             ref != nullptr && enclosing_inline_view(gcb, &ref->tags) != nullptr ? kNameQualifyView : 0);
  }
  xpsn(")");
}

void say_syma(SQLGCB* gcb, sql_node* sym_leaf) {
  const sql_symbol* s = as_sym(sym_leaf)->symbol;
  if (s == nullptr) return;
  if (s->name_length > 0 && s->name[0] != '#') {
    xpsn(" as ");
    say_plain_name(gcb, s->name, s->name_length);
  }
  say_modf(gcb, s);
}

namespace {

bool format_given(const format_spec& f) {
  return (f.name_length > 0 && f.name[0] != ' ') || f.width > 0 || f.decimals > 0;
}

}  // namespace

void say_modf(SQLGCB* gcb, const sql_symbol* s) {
  if (s->label != nullptr && s->label_length > 0 &&
      (s->label_length != s->name_length || std::memcmp(s->label, s->name, s->name_length) != 0)) {
    xpsn(" label=");
    say_char(gcb, s->label, s->label_length);
  }
  if (format_given(s->format)) {
    xpsn(" format=");
    say_format(gcb, &s->format);
  }
  if (format_given(s->informat)) {
    xpsn(" informat=");
    say_format(gcb, &s->informat);
  }
  if (s->option_length != 0) xpsn(" %s=%d", "length", s->option_length);
}

void say_char(SQLGCB* gcb, const char* text, int32_t length) {
  if (text == nullptr) length = 0;
  else if (length < 0) length = static_cast<int32_t>(std::strlen(text));
  if (length == 0 || std::memchr(text, '\'', static_cast<size_t>(length)) == nullptr) {
    int32_t n = length;
    while (n > 0 && text[n - 1] == ' ') --n;
    xpsn("%'%*s%'", n, text);
    return;
  }
  xpsn("%'");
  for (int32_t i = 0; i < length; ++i) {
    if (text[i] == '\'') xpsn("''");
    else xpsn("%c", text[i]);
  }
  xpsn("%'");
}

void say_format(SQLGCB* gcb, const format_spec* f) {
  xpsn("%*s", static_cast<int>(f->name_length), f->name);
  if (f->width > 0) xpsn("%d", static_cast<int>(f->width));
  xpsn(".");
  if (f->decimals > 0 || (f->decimals == 0 && f->width > 0)) xpsn("%d", static_cast<int>(f->decimals));
}

void comma_list(SQLGCB* gcb, sql_node* node, int32_t n) {
  if (node == nullptr) return;
  const int32_t count = holds_children(node) ? node->count : 0;
  const int32_t last = n < 0 || n > count ? count : n;
  for (int32_t i = 0; i < last; ++i) {
    if (i > 0) xpsn(", ");
    say_expr(gcb, text_child(node, i), 0);
  }
}

void say_subc(SQLGCB* gcb, int32_t number, int32_t depth) {
  if (depth < 0 || gcb->subcall_stack == nullptr) {
    xpsn("!!subcall, no lookup!!");
    return;
  }
  sql_node* found = text_child(gcb->subcall_stack[depth], number);
  while (found != nullptr && found->kind == NK_SUBP && depth > 0) {
    --depth;
    found = text_child(gcb->subcall_stack[depth], as_subp(found)->column);
  }
  if (found == nullptr) {
    xpsn("!!subcall, no lookup!!");
    return;
  }
  say_leaf(gcb, found);
}
