// The tree printer `sqltrep`, the plan-top trace `sqltme` and the traceback note `sqltrbk`.
// A node's child 0 prints above it and its other children below, so a diagram reads as
// a sideways tree; the indent line carries the vertical bars between siblings.
//
// The printer recurses, but never deeper than 26 levels: below that a subtree is
// replaced by message 456, so the depth is bounded whatever the tree.
//
// Secrets: pass-through connection options and USING LIBNAME texts are printed through
// the blotting service, never in the clear.
#include "ddl/sqltrep.h"

#include <cstring>

#include "ddl/sqlcode.h"
#include "records/sqlgcb.h"
#include "host/abi/m030_supervisor.h"
#include "host/abi/m037_nodes.h"
#include "host/abi/m037_services.h"
#include "host/abi/m477_sqx.h"
#include "records/sql_node.h"

namespace {

// Columns in the shared indent line. A level takes ten of them, and a node's connector stands at
// its indent less one: column 0 for the root, 10 for its children, 20 for theirs.
constexpr int32_t kLineSize = 255;
// Tested against the indent before a level adds its ten. Level 26 enters with 241 and prints at
// 251, so its prefix of 250 characters still fits the line; level 27 enters with 251 and gets
// message 456 instead.
constexpr int32_t kDeepest = 245;

char*& indent_line(SQLGCB* gcb) { return gcb->tree_indent_line; }
intptr_t& indent_of(SQLGCB* gcb) { return gcb->tree_indent; }
void*& table_slot(SQLGCB* gcb) { return gcb->tree_table_slot; }

// Carries one print through the recursion. The indent and the bar line live in the SQLGCB, not
// here, so a second print started on the same block before this one ends would overwrite both.
struct printer {
  SQLGCB* gcb;
  char* line;

  int32_t indent() const { return static_cast<int32_t>(indent_of(gcb)); }

  // The indent line up to the connector column, as text.
  const char* prefix(char* out) const {
    // One less than the indent, because the connector itself takes the next column. The root, at
    // indent 1, gets an empty prefix.
    int32_t n = indent() - 1;
    if (n < 0) n = 0;
    std::memcpy(out, line, static_cast<size_t>(n));
    out[n] = 0;
    return out;
  }

  // Columns outside the line are dropped silently. This is needed at the deepest level, where a
  // node at indent 251 clears column 260 for children that would never be drawn.
  void set_column(int32_t column, char c) {
    if (column >= 0 && column < kLineSize) line[column] = c;
  }

  // Runs before the node's own line, so the extra lines stand above it. They appear when bit 0x400
  // is set, or when 0x100 and 0x800 are set together; one of the latter two alone prints nothing.
  // A null node prints zeros.
  void details(const sql_node* n) {
    uint32_t bits = gcb->opts.debug_bits;
    if (!((bits & 0x400) || ((bits & 0x100) && (bits & 0x800)))) return;
    xpm(466, static_cast<const void*>(n));
    xpm(467, n ? n->extra : nullptr);
    xpm(468, n ? n->type : 0, n ? n->count : 0);
    char tags[65];
    tags[0] = 0;
    if (n) xowxtgp(&n->tags, gcb->table_count, tags, sizeof tags);
    xpm(469, tags);
  }

  // The first kNodeSlots children sit in the node itself; later ones have to be fetched through
  // sqwget.
  static sql_node* child_at(sql_node* n, int32_t i) {
    return i < kNodeSlots ? node_child(n, i) : sqwget(n, i);
  }

  // A text the parent keeps secret parts in (USING LIBNAME) goes through the blotter.
  void blotted_text(const sql_node* n) {
    // sqlblot is handed a pass-through leaf, so the text is dressed up as one on the stack.
    // Zeroing it first leaves every field but the kind and the options empty, and the options only
    // borrow the leaf's text.
    sql_node copy;
    std::memset(&copy, 0, sizeof copy);
    copy.kind = NK_EXTL;
    leaf_extl* p = as_extl(&copy);
    p->options = leaf_text_of(n);
    p->options_length = leaf_text_length(n);
    xpsn("'");
    sqlblot(gcb, 0, &copy, 0, 0);
    xpsn("'");
    xpoflsh();
  }

  void table_of_name(const sql_node* n) {
    const ds_ref* ref = static_cast<const ds_ref*>(as_name(n)->value);
    // Called for NK_ANAM and NK_FUNC too, but only an NK_NAME's value is used as a ds_ref; without
    // the kind test the others' value would be followed as one.
    if (n->kind != NK_NAME || ref == nullptr) return;
    if (ref->name.alias_length > 0)
      xpm(470, static_cast<int32_t>(ref->name.alias_length), ref->name.alias);
    else
      xpm(470, static_cast<int32_t>(ref->name.name_length), ref->name.name);
  }

  void symbol_line(const sql_node* n) {
    const leaf_sym* s = as_sym(n);
    const sql_symbol* y = s->symbol;
    int32_t kind = y ? y->kind : 0;
    // A leaf without a symbol counts as kind 0, and a kind above 12 prints '?' rather than reading
    // past the letters used here.
    xpm(471, kind <= 12 ? symtype[kind] : '?');
    if (y == nullptr) {
      xpsnout(nullptr, ")");
      return;
    }
    // What the symbol's owner points to depends on its kind: a ds_ref here, another symbol for
    // SYMK_G. Casting it before testing the kind would misread it.
    if (kind == SYMK_V) {
      const ds_ref* ref = static_cast<const ds_ref*>(y->owner);
      if (ref != nullptr) {
        if (ref->name.alias_length > 0)
          xpm(472, static_cast<int32_t>(ref->name.alias_length), ref->name.alias);
        else
          xpm(472, static_cast<int32_t>(ref->name.name_length), ref->name.name);
      }
    } else if (kind == SYMK_B) {
      xpsn("QENSOB%c%d%c.", '[', y->number, ']');
    }
    xpm(473, static_cast<int32_t>(y->name_length), y->name, y->number);
    if (kind == SYMK_G) {
      // A summary result: its statistic code word and DISTINCT word, and the symbol it
      // summarises (the symbol's owner).
      const sql_symbol* of = static_cast<const sql_symbol*>(y->owner);
      // With no summarised symbol the text "*(VSTAR)" stands in, and 8 is its exact length.
      xpm(474, static_cast<int32_t>(reinterpret_cast<intptr_t>(y->word1) & 0xFF),
          static_cast<int32_t>(reinterpret_cast<intptr_t>(y->word3)),
          of ? static_cast<int32_t>(of->name_length) : 8, of ? of->name : "*(VSTAR)",
          static_cast<int32_t>(s->row), static_cast<int32_t>(s->length));
    } else if (kind == SYMK_S) {
      xpm(475, y->number);
    }
    // Leaf flags and symbol class share one printed number: flags 4 and class 1 show as 5. The
    // flags of the symbol leaf are printed apart.
    uint32_t either = n->flags | y->symbol_class;
    if (either != 0) xpm(476, either);
    if (s->flags != 0) xpm(814, s->flags);
    if (const table_ident* id = static_cast<const table_ident*>(n->extra)) {
      if (id->alias_length > 0)
        xpm(815, static_cast<int32_t>(id->alias_length), id->alias);
      else
        xpm(815, 1, "?");
    }
    xpsnout(nullptr, ")");
  }

  // Completes the line that node() has begun with the connector and kind, so each case must end
  // it, by xpoflsh or by an "out" call. A new case that only uses xpm or xpsn would let the next
  // node run on into the same line.
  void payload(const sql_node* n, const sql_node* parent) {
    switch (n->kind) {
      case NK_NULL:
      case NK_STAR:
      case NK_USER:
      case NK_CMTN:
      case NK_CMTU:
        xpoflsh();
        return;
      case NK_NAME:
      case NK_ANAM:
      case NK_FUNC: {
        const leaf_name* p = as_name(n);
        xpsn("--(");
        table_of_name(n);
        xpmout(455, static_cast<int32_t>(p->length), p->name, n->kind == NK_FUNC ? 0 : p->number);
        return;
      }
      case NK_LITN: {
        const leaf_litn* p = as_litn(n);
        xpm(458, p->value);
        if (p->datetime == LITN_DATE) xpsn(" DATE.");
        else if (p->datetime == LITN_TIME) xpsn(" TIME.");
        else if (p->datetime == LITN_DATETIME) xpsn(" DATETIME.");
        xpoflsh();
        return;
      }
      case NK_LITC:
      case NK_LABL:
      case NK_EXTQ:
      case NK_CMSG: {
        // The reason the parent is passed down: the leaf alone does not show that its text belongs
        // to a USING list. This test must stay ahead of the plain printing below.
        if (parent != nullptr && parent->kind == NK_USIN) {
          blotted_text(n);
          return;
        }
        int32_t length = leaf_text_length(n);
        const char* text = leaf_text_of(n);
        while (length > 0 && text[length - 1] == ' ') --length;
        xpmout(459, length, text ? text : "");
        return;
      }
      case NK_TABL: {
        const leaf_tabl* p = as_tabl(n);
        // The libref is a field of eight characters padded with blanks or NULs, not a terminated
        // string, so its length is found from the end: "WORK" and four blanks give 4.
        int32_t lib = 8;
        while (lib > 0 && (p->libref[lib - 1] == ' ' || p->libref[lib - 1] == 0)) --lib;
        xpmout(460, lib, p->libref, static_cast<int32_t>(p->member_length), p->member, p->generation);
        return;
      }
      case NK_SUBP:
        xpmout(461, static_cast<int32_t>(as_subp(n)->column));
        return;
      case NK_SYM:
        symbol_line(n);
        return;
      case NK_JTAG: {
        char tags[65];
        tags[0] = 0;
        xowxtgp(&n->tags, gcb->table_count, tags, sizeof tags);
        xpmout(462, as_jtag(n)->code, tags, static_cast<int32_t>(as_jtag(n)->number));
        return;
      }
      case NK_FMT: {
        const format_spec& f = as_fmt(n)->spec;
        xpmout(463, static_cast<int32_t>(f.name_length), f.name, static_cast<int32_t>(f.width),
               static_cast<int32_t>(f.decimals));
        return;
      }
      case NK_SOBT: {
        const leaf_sobt* p = as_sobt(n);
        xpmout(481, static_cast<int32_t>(p->table_number), static_cast<int32_t>(p->length), p->name,
               static_cast<int32_t>(p->alias_length), p->dictionary, static_cast<int32_t>(n->flags));
        return;
      }
      case NK_EXTL: {
        const leaf_extl* p = as_extl(n);
        xpsn("(%s=%*s%c%*s%s=", "dbms", static_cast<int32_t>(p->dbms_length), p->dbms ? p->dbms : "", '[',
             static_cast<int32_t>(p->connection_length), p->connection ? p->connection : "", "] options");
        sqlblot(gcb, 0, n, 0, 0);
        xpsnout(nullptr, " %s=%*s)", "query", p->query_length, p->query ? p->query : "");
        return;
      }
      default: {
        const leaf_name* p = as_name(n);
        xpmout(464, static_cast<int32_t>(p->length), p->name);
        return;
      }
    }
  }

  // Prints child 0's subtree, then the node, then the other children. The early return comes
  // before the indent is raised, so raising and lowering stay paired.
  void node(sql_node* n, char connector, const sql_node* parent) {
    if (indent() > kDeepest) {
      xpmout(456);
      return;
    }
    indent_of(gcb) += 10;
    int32_t at = indent();
    char pre[kLineSize + 1];
    if (n == nullptr) {
      if (connector == '\\') set_column(at - 1, ' ');
      details(nullptr);
      xpmout(457, 0, prefix(pre), connector);
      if (connector == '/') set_column(at - 1, '|');
    } else if (is_leaf(n)) {
      if (connector == '\\') set_column(at - 1, ' ');
      details(n);
      xpm(478, 0, prefix(pre), connector, sqlcode(gcb, n->kind));
      if (connector == '/') set_column(at - 1, '|');
      payload(n, parent);
    } else {
      int32_t count = n->count;
      if (count > 0) node(child_at(n, 0), '/', n);
      // Cleared only after child 0's subtree is out: the lines above a last sibling still need the
      // bar leading down to it, those below do not.
      if (connector == '\\') set_column(at - 1, ' ');
      // Column at + 9 is where the children's connectors stand. Child 0 leaves a bar there on its
      // way down, and with no further child to end it, it would run on through later lines.
      if (count <= 1) set_column(at + 9, ' ');
      details(n);
      char name[9];
      // The name is taken as eight characters, with the terminator added here.
      std::memcpy(name, sqlname(gcb, n->kind), 8);
      name[8] = 0;
      xpmout(465, 0, prefix(pre), connector, name);
      // From here down the bar joins this first child to its parent, which prints below it.
      if (connector == '/') set_column(at - 1, '|');
      for (int32_t i = 1; i < count; ++i) node(child_at(n, i), i == count - 1 ? '\\' : '-', n);
    }
    indent_of(gcb) -= 10;
  }
};

}  // namespace

int32_t sqltrep(SQLGCB* gcb, sql_node* tree) {
  void* kept = table_slot(gcb);
  table_slot(gcb) = const_cast<node_name_entry*>(nodename);
  char*& line = indent_line(gcb);
  // Allocated on the first print and kept in the SQLGCB for later ones, hence the blanking each
  // time.
  if (line == nullptr) line = static_cast<char*>(sqlmem(gcb, kLineSize, 0));
  std::memset(line, ' ', kLineSize);
  xpselec(0, -1);
  // The root adds ten before printing, so it stands at indent 1 with its connector in column 0.
  indent_of(gcb) = -9;
  printer p{gcb, line};
  p.node(tree, '-', nullptr);
  xpsnout(nullptr, "%n");
  int32_t rc = xpselec(0, 0);
  table_slot(gcb) = kept;
  return rc;
}

int32_t sqltme(SQLGCB* gcb, sql_node* tree, const char* first, const char* second) {
  if (tree == nullptr) return 0;
  // The texts are printed as texts: a '%' in them never reads an argument.
  if (first != nullptr) xpsnlog(nullptr, "%s", first);
  if (second != nullptr) xpsnlog(nullptr, "%s", second);
  // The query node lies under child 0 of an NK_SSEL, and under child 1 of other statements.
  sql_node* top = tree->kind == NK_SSEL ? node_child(tree, 0) : node_child(tree, 1);
  sql_node* held = nullptr;
  if (top != nullptr && kind_in(top->kind, NK_STLO, NK_STHI) && top->count > 1) {
    // The tree is really changed while it prints: child 1 is unhooked to keep its subtree out of
    // the diagram and put back afterwards. Any return added between the two would leave the
    // statement without it.
    held = top->child[1];
    sqlset(gcb, top, 1, nullptr);
  }
  int32_t rc = sqltrep(gcb, tree);
  if (held != nullptr) sqlset(gcb, top, 1, held);
  return rc;
}

int32_t sqltrbk() { return xpmlog(210); }
