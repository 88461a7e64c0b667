// Queries and expressions: set operations, SELECT blocks, FROM with joins, inline views
// and pass-through sources, select items, INTO lists, ORDER BY, and every expression and
// predicate form, into the tree shapes the later passes walk.
#include <cctype>
#include <cmath>
#include <cstring>

#include "host/parser/parser_impl.h"
#include "host/sqlsvc/nodes.h"

namespace qen::host::parser {

bool parser::starts_query() const { return is_kw("SELECT"); }

// ---- queries ---------------------------------------------------------------------------

// ORDER BY of a query: a SORT step over it (slot 1 the query, slot 3 the ORDR list),
// never slot 11 of the query step (that slot is the INTO list). [Q15]
sql_node* parser::query_expression() {
  sql_node* q = query_body();
  if (is_kw("ORDER")) q = order_by(q);
  return q;
}

sql_node* parser::order_by(sql_node* query) {
  expect_kw("ORDER");
  expect_kw("BY");
  sql_node* list = make(NK_ORDR);
  do {
    sql_node* key = expression();
    uint16_t kind = NK_ASC;
    if (accept_kw("DESC")) kind = NK_DESC;
    else accept_kw("ASC");
    add(list, make(kind, {key}));
  } while (accept_sp(","));
  return make(NK_SORT, {nullptr, query, nullptr, list});
}

// Set operations: {0 absent, 1 FROM list of the two operands, 3 BYNM for CORRESPONDING}.
// INTERSECT binds tighter than UNION and EXCEPT; chains nest to the left.
sql_node* parser::query_body() {
  depth_guard guard(*this);
  sql_node* left = query_term();
  for (;;) {
    uint16_t kind;
    bool outer = false;
    if (is_kw("UNION")) kind = NK_UNIO;
    else if (is_kw("EXCEPT")) kind = NK_XCPT;
    else if (is_kw("OUTER") && is_kw_at(1, "UNION")) { kind = NK_OTRU; outer = true; }
    else break;
    advance();
    if (outer) advance();
    bool corr = accept_kw("CORRESPONDING") || accept_kw("CORR");
    if (is_kw("ALL")) {
      if (kind == NK_OTRU) fail_detail("OUTER UNION cannot be combined with ALL");
      advance();
      kind = kind == NK_UNIO ? NK_UALL : NK_XALL;
    }
    if (!corr) corr = accept_kw("CORRESPONDING") || accept_kw("CORR");
    sql_node* right = query_term();
    left = make(kind, {nullptr, make(NK_FROM, {left, right}), nullptr, corr ? make(NK_BYNM) : nullptr});
  }
  return left;
}

sql_node* parser::query_term() {
  sql_node* left = query_primary();
  while (is_kw("INTERSECT")) {
    advance();
    bool corr = accept_kw("CORRESPONDING") || accept_kw("CORR");
    uint16_t kind = accept_kw("ALL") ? NK_NALL : NK_NSCT;
    if (!corr) corr = accept_kw("CORRESPONDING") || accept_kw("CORR");
    sql_node* right = query_primary();
    left = make(kind, {nullptr, make(NK_FROM, {left, right}), nullptr, corr ? make(NK_BYNM) : nullptr});
  }
  return left;
}

sql_node* parser::query_primary() {
  if (is_kw("SELECT")) return select_block();
  if (accept_sp("(")) {
    sql_node* q = query_expression();
    expect_sp(")");
    return q;
  }
  fail("SELECT or \"(\"");
}

// A query block: SLCT (SELU for DISTINCT or UNIQUE) {0 OBJ select list, 1 the single
// source or a FROM list of several, 2 WHERE, 3 GRP, 4 HAVING, 11 INTO}.
sql_node* parser::select_block() {
  expect_kw("SELECT");
  uint16_t kind = NK_SLCT;
  if (accept_kw("DISTINCT") || accept_kw("UNIQUE")) kind = NK_SELU;
  else accept_kw("ALL");
  sql_node* list = make(NK_OBJ);
  do add(list, select_item());
  while (accept_sp(","));
  sql_node* into = nullptr;
  if (is_kw("INTO")) into = into_list();
  sql_node* from = nullptr;
  if (accept_kw("FROM")) from = from_clause();
  sql_node* where = nullptr;
  if (accept_kw("WHERE")) where = expression();
  sql_node* group = nullptr;
  if (is_kw("GROUP")) {
    advance();
    expect_kw("BY");
    group = make(NK_GRP);
    do add(group, expression());
    while (accept_sp(","));
  }
  sql_node* having = nullptr;
  if (accept_kw("HAVING")) having = expression();
  sql_node* q = make(kind, {list, from, where, group, having});
  if (into) put(q, 11, into);
  return q;
}

// A select item: STAR, VDOT {q, STAR}, a plain expression, or ASGN {0 ANAM alias, 1 the
// expression, 2 LABL label, 3 FMT format, 4 FMT informat, 5 LITN length, 6 LITC of
// TRANSCODE=} when an alias or an attribute is written. [Q23: slot 6 is TRANSCODE=]
sql_node* parser::select_item() {
  if (accept_sp("*")) return make(NK_STAR);
  sql_node* e = expression();
  sql_node* alias = nullptr;
  sql_node* attrs[7] = {};
  if (accept_kw("AS")) {
    alias = name_leaf(NK_ANAM, name_token("an alias name"));
  } else if ((is_name() && !is_reserved()) || (tok().kind == TK_STRING && tok().suffix == "N")) {
    alias = name_leaf(NK_ANAM, name_token("an alias name"));
  }
  for (;;) {
    if (is_kw("LABEL")) {
      advance();
      expect_sp("=");
      if (tok().kind != TK_STRING) fail("a quoted label");
      attrs[2] = litc(NK_LABL, tok().value);
      advance();
    } else if (tok().kind == TK_STRING && tok().suffix.empty()) {
      attrs[2] = litc(NK_LABL, tok().value);  // a label written as a bare string
      advance();
    } else if (is_kw("FORMAT") || is_kw("INFORMAT")) {
      bool in = is_kw("INFORMAT");
      advance();
      expect_sp("=");
      attrs[in ? 4 : 3] = format_leaf();
    } else if (is_kw("LENGTH")) {
      advance();
      expect_sp("=");
      if (tok().kind != TK_NUMBER) fail("a length");
      attrs[5] = litn(tok().number);
      advance();
    } else if (is_kw("TRANSCODE")) {
      advance();
      expect_sp("=");
      std::string v = name_token("YES or NO");
      attrs[6] = litc(NK_LITC, v);
    } else {
      break;
    }
  }
  bool any = alias != nullptr;
  for (int i = 2; i < 7; ++i) any = any || attrs[i] != nullptr;
  if (!any) return e;
  return make(NK_ASGN, {alias, e, attrs[2], attrs[3], attrs[4], attrs[5], attrs[6]});
}

// INTO list: INTO 183 of HNAM leaves, or of INTO items {0 HNAM, 1 LITC separator, 2 HNAM
// ending a numbered range, 3 NULL when NOTRIM was written}. [Q24: list and items share 183]
sql_node* parser::into_list() {
  expect_kw("INTO");
  sql_node* list = make(NK_INTO);
  do {
    if (!accept_sp(":")) fail("\":\" and a macro variable name");
    sql_node* host = name_leaf(NK_HNAM, name_token("a macro variable name"));
    sql_node* sep = nullptr;
    sql_node* last = nullptr;
    if (accept_sp("-") || accept_kw("THROUGH") || accept_kw("THRU")) {
      if (!accept_sp(":")) fail("\":\" and the last macro variable of the range");
      last = name_leaf(NK_HNAM, name_token("a macro variable name"));
    } else if (accept_kw("SEPARATED")) {
      expect_kw("BY");
      if (tok().kind != TK_STRING) fail("a quoted separator");
      sep = litc(NK_LITC, tok().value);
      advance();
    }
    bool notrim = accept_kw("NOTRIM");
    if (sep || last || notrim)
      add(list, make(NK_INTO, {host, sep, last, notrim ? make(NK_NULL) : nullptr}));
    else
      add(list, host);
  } while (accept_sp(","));
  return list;
}

// FROM: one source stands alone in slot 1; several (a comma list) make a FROM 181 list.
sql_node* parser::from_clause() {
  sql_node* first = table_reference();
  if (!is_sp(",")) return first;
  sql_node* list = make(NK_FROM, {first});
  while (accept_sp(",")) add(list, table_reference());
  return list;
}

// Joins: JOIN 124 (inner, CROSS) or OTRJ 128 (LEFT, RIGHT, FULL, UNION JOIN) {0 absent,
// 1 FROM 181 list of left and right [Q6], 2 ON condition, 3 JTAG with the join code,
// 4 OBJ of the USING columns [Q7]}. Every join the parser makes carries its JTAG, code 0
// for an inner join; INNER written sets the JOIN's flag 0x20000000.
sql_node* parser::table_reference() {
  depth_guard guard(*this);
  sql_node* left = table_primary();
  for (;;) {
    int32_t code = -1;
    bool natural = false, inner_written = false, cross = false;
    size_t save = cur_start();
    if (accept_kw("NATURAL")) natural = true;
    if (accept_kw("CROSS")) { cross = true; code = JT_INNER; }
    else if (accept_kw("UNION")) {
      if (!is_kw("JOIN")) { reseek(save); break; }
      code = JT_UNION + JT_FULL;
    } else if (accept_kw("INNER")) { inner_written = true; code = JT_INNER; }
    else if (accept_kw("LEFT")) { accept_kw("OUTER"); code = JT_LEFT; }
    else if (accept_kw("RIGHT")) { accept_kw("OUTER"); code = JT_RIGHT; }
    else if (accept_kw("FULL")) { accept_kw("OUTER"); code = JT_FULL; }
    else if (is_kw("JOIN")) code = JT_INNER;
    if (code < 0) {
      if (natural) fail("JOIN");
      break;
    }
    expect_kw("JOIN");
    if (natural) code += JT_NATURAL;
    sql_node* right = table_primary();
    sql_node* on = nullptr;
    sql_node* using_list = nullptr;
    bool plain = !natural && !cross && code != JT_UNION + JT_FULL;
    if (plain && accept_kw("ON")) {
      on = expression();
    } else if (plain && accept_kw("USING")) {
      using_list = column_name_list();
    } else if (plain && code != JT_INNER) {
      fail("ON or USING");
    }
    uint16_t kind = (code % 10 == JT_INNER) ? NK_JOIN : NK_OTRJ;
    sql_node* tag = make(NK_JTAG);
    as_jtag(tag)->code = code;
    sql_node* j = make(kind, {nullptr, make(NK_FROM, {left, right}), on, tag, using_list});
    if (inner_written) j->flags |= NF_INNER_WRITTEN;
    left = j;
  }
  return left;
}

sql_node* parser::column_name_list() {
  expect_sp("(");
  sql_node* list = make(NK_OBJ);
  do add(list, name_leaf(NK_NAME, name_token("a column name")));
  while (accept_sp(","));
  expect_sp(")");
  return list;
}

// One source: a table (ALIA {TABL, NAME} with an alias), a dictionary table, an inline
// view ILVW {0 absent, 1 the query, 3 NAME alias [Q8], 4 OBJ of column names; extra a
// zeroed table_ident}, a pass-through query EXTR {0 NAME connection, 1 LITC the text as
// written, 3 NAME alias, 4 OBJ columns} [Q14], or a parenthesised join.
sql_node* parser::table_primary() {
  if (accept_sp("(")) {
    if (starts_query() || is_sp("(")) {
      // "(" may open a nested query or a parenthesised join.
      size_t save = cur_start();
      if (is_sp("(")) {
        int depth = 0;
        size_t probe_at = save;
        lex_token t;
        std::string_view tx = text();
        bool query = false;
        for (;;) {
          lex_one(tx, probe_at, t);
          if (t.kind == TK_END || t.kind == TK_ERROR) break;
          if (t.kind == TK_SPECIAL && t.value == "(") { ++depth; continue; }
          query = t.kind == TK_NAME && upper(t.value) == "SELECT";
          break;
        }
        (void)depth;
        if (!query) {
          sql_node* j = table_reference();
          expect_sp(")");
          return j;
        }
      }
      sql_node* q = query_expression();
      expect_sp(")");
      sql_node* alias = nullptr;
      if (accept_kw("AS") || (is_name() && !is_reserved()) ||
          (tok().kind == TK_STRING && tok().suffix == "N"))
        alias = name_leaf(NK_NAME, name_token("an alias name"));
      sql_node* cols = nullptr;
      if (alias && is_sp("(")) cols = column_name_list();
      sql_node* v = make(NK_ILVW, {nullptr, q, nullptr, alias, cols});
      v->extra = alloc_bytes(sizeof(table_ident));
      return v;
    }
    sql_node* j = table_reference();
    expect_sp(")");
    return j;
  }
  if (is_kw("CONNECTION") && is_kw_at(1, "TO")) {
    advance();
    advance();
    sql_node* conn = name_leaf(NK_NAME, name_token("a connection name"));
    expect_sp("(");
    std::string body = raw_balanced_parens();
    sql_node* alias = nullptr;
    if (accept_kw("AS") || (is_name() && !is_reserved()))
      alias = name_leaf(NK_NAME, name_token("an alias name"));
    sql_node* cols = nullptr;
    if (alias && is_sp("(")) cols = column_name_list();
    return make(NK_EXTR, {conn, litc(NK_LITC, body), nullptr, alias, cols});
  }
  return with_alias(table_name(false));
}

sql_node* parser::with_alias(sql_node* table) {
  sql_node* alias = nullptr;
  if (accept_kw("AS")) alias = name_leaf(NK_NAME, name_token("an alias name"));
  else if ((is_name() && !is_reserved()) || (tok().kind == TK_STRING && tok().suffix == "N"))
    alias = name_leaf(NK_NAME, name_token("an alias name"));
  if (alias == nullptr) return table;
  sql_node* a = make(NK_ALIA, {table, alias});
  a->flags |= table->flags & NF_TARGET_REFUSED;  // the refusal is read where the target stands
  return a;
}

sql_node* parser::format_leaf() {
  // A format as written: [$]name[w].[d] or w.[d]; read from the raw text.
  std::string_view t = text();
  size_t i = cur_start();
  size_t begin = i;
  if (i < t.size() && t[i] == '$') ++i;
  // The name and width run together (date9, e8601da10, $char10): the width is the
  // run's trailing digits.
  size_t run_end = i;
  while (run_end < t.size() && (std::isalnum(static_cast<unsigned char>(t[run_end])) || t[run_end] == '_'))
    ++run_end;
  size_t j = run_end;
  while (j > i && std::isdigit(static_cast<unsigned char>(t[j - 1]))) --j;
  if (run_end >= t.size() || t[run_end] != '.' || (run_end == begin))
    fail("a format such as DATE9. or 8.2");
  std::string name(t.substr(begin, j - begin));
  std::string width(t.substr(j, run_end - j));
  size_t k = run_end + 1;
  while (k < t.size() && std::isdigit(static_cast<unsigned char>(t[k]))) ++k;
  std::string decimals(t.substr(run_end + 1, k - run_end - 1));
  if (name.size() > 32) fail_detail("a format name is longer than 32 characters");
  sql_node* f = make(NK_FMT);
  format_spec& spec = as_fmt(f)->spec;
  std::string u = upper(name);
  std::memset(spec.name, ' ', sizeof spec.name);
  std::memcpy(spec.name, u.data(), u.size());
  spec.name_length = static_cast<uint16_t>(u.size());
  spec.width = static_cast<uint16_t>(width.empty() ? 0 : std::min(32767, std::atoi(width.c_str())));
  spec.decimals = static_cast<int16_t>(decimals.empty() ? 0 : std::min(32767, std::atoi(decimals.c_str())));
  reseek(k);
  return f;
}

// ---- expressions -----------------------------------------------------------------------

namespace {
// Flattens a chain of one logic kind: a AND b AND c is one LAND with three children.
void append_flat(parser& p, sql_node* list, sql_node* item) {
  if (item->kind == list->kind) {
    for (int32_t i = 0; i < item->count; ++i) p.add(list, nodes::get(item, i));
    item->count = 0;
  } else {
    p.add(list, item);
  }
}
}  // namespace

sql_node* parser::expression() {
  depth_guard guard(*this);
  sql_node* left = and_level();
  if (!(is_kw("OR") || is_sp("|"))) return left;
  sql_node* n = make(NK_LOR);
  append_flat(*this, n, left);
  while (accept_kw("OR") || accept_sp("|")) append_flat(*this, n, and_level());
  return n;
}

sql_node* parser::and_level() {
  sql_node* left = not_level();
  if (!(is_kw("AND") || is_sp("&"))) return left;
  sql_node* n = make(NK_LAND);
  append_flat(*this, n, left);
  while (accept_kw("AND") || accept_sp("&")) append_flat(*this, n, not_level());
  return n;
}

sql_node* parser::not_level() {
  if (accept_kw("NOT") || accept_sp("^") || accept_sp("~") || accept_sp("!") || accept_sp("¬")) {
    depth_guard guard(*this);
    if (is_kw("EXISTS")) {
      advance();
      expect_sp("(");
      sql_node* q = query_expression();
      expect_sp(")");
      return make(NK_NEXS, {q});
    }
    return make(NK_LNOT, {not_level()});
  }
  return predicate();
}

namespace {
struct cmp_word {
  const char* text;
  bool keyword;
  uint16_t kind;
};
const cmp_word kComparisons[] = {
    {"=", false, NK_CEQ},  {"EQ", true, NK_CEQ},  {"^=", false, NK_CNE}, {"~=", false, NK_CNE},
    {"!=", false, NK_CNE}, {"¬=", false, NK_CNE}, {"<>", false, NK_CNE}, {"NE", true, NK_CNE},
    {"<", false, NK_CLT},  {"LT", true, NK_CLT},  {"<=", false, NK_CLE}, {"LE", true, NK_CLE},
    {">", false, NK_CGT},  {"GT", true, NK_CGT},  {">=", false, NK_CGE}, {"GE", true, NK_CGE},
    {"EQT", true, NK_CTEQ}, {"NET", true, NK_CTNE}, {"LTT", true, NK_CTLT}, {"LET", true, NK_CTLE},
    {"GTT", true, NK_CTGT}, {"GET", true, NK_CTGE}, {"=*", false, NK_SDX},
};
}  // namespace

// Predicates over one operand. Negated forms come out as the negated kinds themselves
// (NIN, NBTW, NLKE, NCON {x, the arguments ...}); the parser never makes INOT, so the
// two readings of INOT never meet a parsed tree. [Q2]
// Comparisons: a chain with one operator (a < b < c) is one node with every operand,
// for the range-chain builder; a chain of different operators becomes the LAND of its
// pairs, the shared operand copied. [Q3]
sql_node* parser::predicate() {
  if (is_kw("EXISTS")) {
    advance();
    expect_sp("(");
    sql_node* q = query_expression();
    expect_sp(")");
    return make(NK_EXST, {q});
  }
  sql_node* x = comparison_operand();
  for (;;) {
    bool negated = false;
    size_t save = cur_start();
    if (is_kw("NOT") || is_sp("^") || is_sp("~") || is_sp("!") || is_sp("¬")) {
      advance();
      negated = true;
    }
    if (accept_kw("IN")) {
      expect_sp("(");
      sql_node* arg;
      if (starts_query()) {
        arg = query_expression();
      } else {
        arg = make(NK_SET);
        do add(arg, expression());
        while (accept_sp(","));
      }
      expect_sp(")");
      x = make(negated ? NK_NIN : NK_IN, {x, arg});
      continue;
    }
    if (accept_kw("BETWEEN")) {
      sql_node* lo = comparison_operand();
      expect_kw("AND");
      sql_node* hi = comparison_operand();
      x = make(negated ? NK_NBTW : NK_BETW, {x, lo, hi});
      continue;
    }
    if (accept_kw("LIKE")) {
      sql_node* pat = comparison_operand();
      sql_node* esc = nullptr;
      if (accept_kw("ESCAPE")) esc = comparison_operand();
      x = make(negated ? NK_NLKE : NK_LIKE, {x, pat, esc});
      continue;
    }
    if (accept_kw("CONTAINS") || accept_sp("?")) {
      x = make(negated ? NK_NCON : NK_CONT, {x, comparison_operand()});
      continue;
    }
    if (is_kw("SOUNDS") && is_kw_at(1, "LIKE")) {
      advance();
      advance();
      x = make(negated ? NK_NSDX : NK_SDX, {x, comparison_operand()});
      continue;
    }
    // "x not = y" and "x not =* y": the negated equality and sounds-like, the forms the
    // log's statement text writes for them.
    if (negated && (is_sp("=*") || is_sp("="))) {
      const uint16_t kind = is_sp("=*") ? NK_NSDX : NK_CNE;
      advance();
      x = make(kind, {x, comparison_operand()});
      continue;
    }
    if (negated) {
      reseek(save);
      break;
    }
    if (accept_kw("IS")) {
      bool no = accept_kw("NOT");
      if (!accept_kw("NULL") && !accept_kw("MISSING")) fail("NULL or MISSING");
      x = make(no ? NK_NTNL : NK_ISNL, {x});
      continue;
    }
    break;
  }
  return comparisons(x);
}

// The comparison chain after a predicate's first operand (see predicate()).
sql_node* parser::comparisons(sql_node* x) {
  auto find_op = [this]() -> const cmp_word* {
    for (const cmp_word& c : kComparisons)
      if (c.keyword ? is_kw(c.text) : is_sp(c.text)) return &c;
    return nullptr;
  };
  auto operand = [this]() -> sql_node* {
    if (is_kw("ANY") || is_kw("SOME") || is_kw("ALL")) {
      uint16_t k = is_kw("ALL") ? NK_SALL : NK_SANY;
      advance();
      expect_sp("(");
      sql_node* q = query_expression();
      expect_sp(")");
      return make(k, {q});
    }
    return comparison_operand();
  };
  std::vector<uint16_t> ops;
  std::vector<sql_node*> operands{x};
  while (const cmp_word* op = find_op()) {
    advance();
    ops.push_back(op->kind);
    operands.push_back(operand());
    if (op->kind == NK_SDX) break;
  }
  if (ops.empty()) return x;
  if (ops.size() == 1) return make(ops[0], {operands[0], operands[1]});
  bool same = true;
  for (uint16_t k : ops) same = same && k == ops[0] && k != NK_SDX;
  for (sql_node* o : operands) same = same && o->kind != NK_SANY && o->kind != NK_SALL;
  if (same) {
    sql_node* n = make(ops[0]);
    for (sql_node* o : operands) add(n, o);
    return n;
  }
  sql_node* all = make(NK_LAND);
  for (size_t i = 0; i < ops.size(); ++i) {
    sql_node* left = operands[i];
    if (i > 0) {
      left = nodes::copy_tree(gcb_, operands[i]);
      track_copy(left);
      height_entry(left) = height_of(operands[i]);
    }
    add(all, make(ops[i], {left, operands[i + 1]}));
  }
  return all;
}

sql_node* parser::comparison_operand() { return concat_level(); }

// Concatenation ("||" or "!!") and the minimum and maximum operators (>< and, in this
// dialect, nothing else: "<>" is not-equal, as SQL users expect).
sql_node* parser::concat_level() {
  sql_node* x = additive();
  for (;;) {
    if (accept_sp("||") || accept_sp("!!")) x = make(NK_CONC, {x, additive()});
    else if (accept_sp("><")) x = make(NK_MIN, {x, additive()});
    else break;
  }
  return x;
}

sql_node* parser::additive() {
  sql_node* x = multiplicative();
  for (;;) {
    if (accept_sp("+")) x = make(NK_AADD, {x, multiplicative()});
    else if (accept_sp("-")) x = make(NK_ASUB, {x, multiplicative()});
    else break;
  }
  return x;
}

sql_node* parser::multiplicative() {
  sql_node* x = power();
  for (;;) {
    if (accept_sp("*")) x = make(NK_AMUL, {x, power()});
    else if (accept_sp("/")) x = make(NK_ADIV, {x, power()});
    else break;
  }
  return x;
}

// a ** b ** c groups from the right.
sql_node* parser::power() {
  sql_node* x = unary();
  if (accept_sp("**")) {
    depth_guard guard(*this);
    return make(NK_APOW, {x, power()});
  }
  return x;
}

sql_node* parser::unary() {
  const bool minus = accept_sp("-");
  if (minus || accept_sp("+")) {
    depth_guard guard(*this);
    return make(minus ? NK_ANEG : NK_APOS, {unary()});
  }
  return primary();
}

// The literal forms of primary(), kept out of it: primary() is on the stack once for
// every level of nesting, so its frame holds nothing it does not need for the descent.
sql_node* parser::number_literal() {
  const lex_token& t = tok();
  // A number past the largest double would be stored as an infinity, even in a key.
  if (!std::isfinite(t.number)) fail_detail("the number " + t.value.substr(0, 40) + " is out of range");
  sql_node* n = litn(t.number);
  advance();
  return n;
}

sql_node* parser::string_literal() {
  const lex_token& t = tok();
  std::string v = t.value;
  std::string suf = t.suffix;
  size_t start = t.start;
  if (suf == "N") {
    advance();
    if (v.empty() || v.size() > 32) {
      reseek(start);
      fail_detail("a name literal must have 1 to 32 characters");
    }
    return name_leaf(NK_NAME, v);
  }
  if (suf == "D" || suf == "T" || suf == "DT") {
    double value = 0;
    bool ok = suf == "D" ? date_value(v, &value) : suf == "T" ? time_value(v, &value) : datetime_value(v, &value);
    if (!ok) fail_detail("the " + std::string(suf == "D" ? "date" : suf == "T" ? "time" : "datetime") +
                         " literal '" + v + "'" + suf + " is not valid");
    advance();
    return litn(value, suf == "D" ? LITN_DATE : suf == "T" ? LITN_TIME : LITN_DATETIME);
  }
  if (suf == "X") {
    std::string bytes;
    std::string digits;
    for (char c : v)
      if (c != ' ') digits.push_back(c);
    if (digits.size() % 2 != 0) fail_detail("a hexadecimal string needs an even number of digits");
    for (size_t i = 0; i < digits.size(); i += 2) {
      if (!std::isxdigit(static_cast<unsigned char>(digits[i])) ||
          !std::isxdigit(static_cast<unsigned char>(digits[i + 1])))
        fail_detail("a hexadecimal string holds a character that is not a hexadecimal digit");
      bytes.push_back(static_cast<char>(std::stoi(digits.substr(i, 2), nullptr, 16)));
    }
    advance();
    return litc(NK_LITC, bytes);
  }
  advance();
  return litc(NK_LITC, v);
}

sql_node* parser::primary() {
  const lex_token& t = tok();
  if (t.kind == TK_NUMBER) return number_literal();
  if (t.kind == TK_STRING) return string_literal();
  if (t.kind == TK_SPECIAL && t.value == ".") {
    // A missing value: "." alone, or ".A" .. ".Z" / "._" written together.
    size_t after = t.start + 1;
    std::string_view tx = text();
    if (after < tx.size() && (std::isalpha(static_cast<unsigned char>(tx[after])) || tx[after] == '_') &&
        !(after + 1 < tx.size() && (std::isalnum(static_cast<unsigned char>(tx[after + 1])) || tx[after + 1] == '_'))) {
      char w = static_cast<char>(std::toupper(static_cast<unsigned char>(tx[after])));
      reseek(after + 1);
      return missing_litn(w);
    }
    advance();
    return missing_litn('.');
  }
  if (accept_sp("(")) {
    if (starts_query()) {
      sql_node* q = query_expression();
      expect_sp(")");
      return q;
    }
    sql_node* e = expression();
    expect_sp(")");
    return e;
  }
  if (t.kind == TK_NAME) {
    std::string word = upper(t.value);
    if (word == "CASE") return case_expression();
    if (word == "USER" ) {
      advance();
      return make(NK_USER);
    }
    if (word == "CALCULATED") {
      advance();
      return name_leaf(NK_XNAM, name_token("a calculated column name"));
    }
    // LEFT, RIGHT and LENGTH are also the names of library functions; the words that
    // start a select item's attributes (LABEL=, FORMAT=, ...) only do so after an item,
    // so where an expression starts they name a column.
    const bool function_word = word == "LEFT" || word == "RIGHT" || word == "LENGTH";
    const bool attribute_word = word == "LABEL" || word == "FORMAT" || word == "INFORMAT" || word == "TRANSCODE";
    if (is_reserved() && !function_word && !attribute_word) fail("an expression");
    std::string name = name_token("a name");
    if (is_sp("(")) return function_call(name);
    if (accept_sp(".")) {
      sql_node* q = name_leaf(NK_NAME, name);
      if (accept_sp("*")) return make(NK_VDOT, {q, make(NK_STAR)});
      return make(NK_VDOT, {q, name_leaf(NK_NAME, name_token("a column name"))});
    }
    return name_leaf(NK_NAME, name);
  }
  fail("an expression");
}

// TRIM(c FROM x): a FROM at this level before the ")".
bool parser::from_before_close() {
  size_t at = cur_start();
  int depth = 0;
  lex_token t;
  for (;;) {
    lex_one(text(), at, t);
    if (t.kind == TK_END || t.kind == TK_ERROR) return false;
    if (t.kind == TK_SPECIAL && t.value == "(") ++depth;
    if (t.kind == TK_SPECIAL && t.value == ")" && depth-- == 0) return false;
    if (depth == 0 && t.kind == TK_NAME && upper(t.value) == "FROM") return true;
  }
}

// A call: FLST {0 FNAM, 1.. arguments}; COUNT(*) gives {FNAM, STAR}; DISTINCT and ALL wrap
// the argument (FDIS, FALL); PUT and INPUT take a FMT leaf as their second argument;
// SUBSTRING(x FROM a FOR b) and the SQL form TRIM([BOTH|LEADING|TRAILING] [c] FROM x) put
// the special node (FSUB, BOTH, LEAD, TRL: no children) at child 0 and the arguments as
// written, the trimmed character first; plain TRIM(x) is the library function. [Q13, Q26]
sql_node* parser::function_call(const std::string& name) {
  expect_sp("(");
  std::string u = upper(name);
  sql_node* call = make(NK_FLST);
  if (u == "SUBSTRING") {
    add(call, make(NK_FSUB));
    add(call, expression());
    if (accept_kw("FROM")) {
      add(call, expression());
      if (accept_kw("FOR")) add(call, expression());
    } else {
      while (accept_sp(",")) add(call, expression());
    }
    expect_sp(")");
    return call;
  }
  if (u == "TRIM" && (is_kw("BOTH") || is_kw("LEADING") || is_kw("TRAILING") || is_kw("FROM") ||
                      from_before_close())) {
    uint16_t how = NK_BOTH;
    if (accept_kw("LEADING")) how = NK_LEAD;
    else if (accept_kw("TRAILING")) how = NK_TRL;
    else accept_kw("BOTH");
    add(call, make(how));
    if (!accept_kw("FROM")) {
      add(call, expression());
      expect_kw("FROM");
    }
    add(call, expression());
    expect_sp(")");
    return call;
  }
  sql_node* fn = name_leaf(NK_FNAM, u);
  add(call, fn);
  if (accept_sp(")")) return call;
  if (u == "COUNT" && accept_sp("*")) {
    add(call, make(NK_STAR));
    expect_sp(")");
    return call;
  }
  if (accept_kw("DISTINCT")) {
    add(call, make(NK_FDIS, {expression()}));
    expect_sp(")");
    return call;
  }
  if (is_kw("ALL") && !is_kw_at(1, ",")) {
    advance();
    add(call, make(NK_FALL, {expression()}));
    expect_sp(")");
    return call;
  }
  add(call, expression());
  if ((u == "PUT" || u == "INPUT" || u == "PUTN" || u == "PUTC" || u == "INPUTN" || u == "INPUTC") &&
      accept_sp(",")) {
    add(call, format_leaf());
  }
  while (accept_sp(",")) add(call, expression());
  expect_sp(")");
  return call;
}

// CASE {0 operand or absent, 1.. WHEN {0 condition or value, 1 result}}; ELSE is a last
// WHEN without child 0.
sql_node* parser::case_expression() {
  expect_kw("CASE");
  sql_node* operand = nullptr;
  if (!is_kw("WHEN")) operand = expression();
  sql_node* c = make(NK_CASE, {operand});
  if (operand == nullptr) put(c, 0, nullptr);
  if (!is_kw("WHEN")) fail("WHEN");
  while (accept_kw("WHEN")) {
    sql_node* w = expression();
    expect_kw("THEN");
    sql_node* r = expression();
    add(c, make(NK_WHEN, {w, r}));
  }
  if (accept_kw("ELSE")) add(c, make(NK_WHEN, {nullptr, expression()}));
  expect_kw("END");
  return c;
}

sql_node* parser::subquery_in_parens() {
  sql_node* q = query_expression();
  expect_sp(")");
  return q;
}

sql_node* parser::predicate_only() {
  sql_node* e = expression();
  if (!at_end()) fail("the end of the condition");
  return e;
}

}  // namespace qen::host::parser
