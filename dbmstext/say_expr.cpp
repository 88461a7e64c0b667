// Expressions in DBMS text: the operator text table `sqloprep_txt2`, `say_expr` with its
// parenthesis rule, the outer-join marks on operands, the typing of numeric literals that
// meet date and time columns (`get_symbol_fieldtype`, `force_literal_fieldtype`) and the
// date arithmetic the database may not share with the host.
//
// Comparisons with a missing value follow the host's rules (a missing value is smaller
// than every number and equals itself), which SQL's NULL logic does not share: only
// `x = .` and `x ^= .` have an SQL form ("is null", "is not null"); any other comparison
// with a missing value stays with the host unless the database compares missing values
// the host's way (capability 0x400000). Operators that only the host knows (SOUNDS-LIKE,
// the truncated comparisons, the range and pairing operators) are never written.
#include <strings.h>

#include <cstring>

#include "dbmstext/txt2.h"
#include "records/sql_node.h"
#include "records/sql_symbol.h"
#include "records/sqlgcb.h"

namespace dbtext {

// clang-format off
const optext2_entry sqloprep_txt2[kOpRows] = {
    {".", NK_TDOT, TXT_INFIX, 0},            {".", NK_VDOT, TXT_INFIX, 0},
    {", ", NK_OBJ, TXT_INFIX, 0},            {", ", NK_FROM, TXT_INFIX, 0},
    {", ", NK_GRP, TXT_INFIX, 0},            {", ", NK_ORDR, TXT_INFIX, 0},
    {" or ", NK_LOR, TXT_INFIX, 1},          {" and ", NK_LAND, TXT_INFIX, 1},
    {" thru ", NK_RANB, TXT_INFIX, 0},       {" ^thru^ ", NK_RANN, TXT_INFIX, 0},
    {" thru^ ", NK_RANL, TXT_INFIX, 0},      {" ^thru ", NK_RANH, TXT_INFIX, 0},
    {"not ", NK_LNOT, TXT_PREFIX, 1},        {" is null", NK_ISNL, TXT_POSTFIX, 1},
    {" is not null", NK_NTNL, TXT_POSTFIX, 1}, {"exists", NK_EXST, TXT_PREFIX, 0},
    {"not exists", NK_NEXS, TXT_PREFIX, 0},  {", ", NK_SET, TXT_INFIX, 1},
    {" =* ", NK_SDX, TXT_INFIX, 1},          {" not =* ", NK_NSDX, TXT_INFIX, 1},
    {" = ", NK_CEQ, TXT_INFIX, 1},           {" <> ", NK_CNE, TXT_INFIX, 1},
    {" < ", NK_CLT, TXT_INFIX, 1},           {" <= ", NK_CLE, TXT_INFIX, 1},
    {" > ", NK_CGT, TXT_INFIX, 1},           {" >= ", NK_CGE, TXT_INFIX, 1},
    {" + ", NK_AADD, TXT_INFIX, 1},          {" - ", NK_ASUB, TXT_INFIX, 1},
    {" * ", NK_AMUL, TXT_INFIX, 1},          {" / ", NK_ADIV, TXT_INFIX, 1},
    {" -", NK_ANEG, TXT_PREFIX, 0},          {" || ", NK_CONC, TXT_INFIX, 1},
    {" asc", NK_ASC, TXT_POSTFIX, 0},        {" desc", NK_DESC, TXT_POSTFIX, 0},
    {" then ", NK_SPRD, TXT_INFIX, 0},       {" then ", NK_FCAT, TXT_INFIX, 0},
    {"validate ", NK_SVAL, TXT_PREFIX, 0},   {" eqt ", NK_CTEQ, TXT_INFIX, 1},
    {" net ", NK_CTNE, TXT_INFIX, 1},        {" ltt ", NK_CTLT, TXT_INFIX, 1},
    {" let ", NK_CTLE, TXT_INFIX, 1},        {" gtt ", NK_CTGT, TXT_INFIX, 1},
    {" get ", NK_CTGE, TXT_INFIX, 1},        {"            ", 29999, TXT_SPECIAL, 0},
};
// clang-format on

namespace {

constexpr int32_t kNoTextForm = 115;       // reason: a part of the tree has no text form
constexpr int32_t kHostOperator = 116;     // reason: an operator only the host knows
constexpr int32_t kMissingCompare = 117;   // reason: a comparison with a missing value
constexpr int32_t kCharacterOrder = 130;   // reason: character values ordered by the database
constexpr int32_t kPaddedConcat = 133;     // reason: padded character values joined
constexpr uint32_t kPowerAsFunction = 0xc3c0000;

const optext2_entry* row_of(SQLGCB* gcb, uint16_t kind) {
  const optext2_entry* e = txt2_of(gcb)->op_table;
  while (e->kind != kind && e->kind != 29999) ++e;
  return e;
}

// Kinds that have a row but no SQL form: the host keeps them.
bool host_only(uint16_t kind) {
  switch (kind) {
    case NK_SDX: case NK_NSDX: case NK_RANB: case NK_RANN: case NK_RANL: case NK_RANH:
    case NK_SPRD: case NK_FCAT: case NK_SVAL:
      return true;
    default:
      return kind_in(kind, NK_CTLO, NK_CTHI);
  }
}

bool is_comparison(uint16_t kind) { return kind_in(kind, NK_CLO, NK_CHI) || kind_in(kind, NK_CTLO, NK_CTHI); }

bool temporary_item(const sql_symbol* s) {
  return s != nullptr && s->kind == SYMK_A && s->name_length >= 4 && strncasecmp(s->name, "#TEM", 4) == 0 &&
         alias_definition(s) != nullptr;
}

// A carried-up column whose chain of M symbols ends at a table column.
bool modtrav(const sql_node* sym) {
  const sql_symbol* s = as_sym(sym)->symbol;
  for (int guard = 0; s != nullptr && s->kind == SYMK_M && guard < 64; ++guard) s = stood_for(s);
  return s != nullptr && s->kind == SYMK_V && as_sym(sym)->symbol->kind == SYMK_M;
}

bool is_column(const sql_node* n) {
  if (n == nullptr) return false;
  if (n->kind == NK_NAME) return true;
  if (n->kind != NK_SYM || as_sym(n)->symbol == nullptr) return false;
  return as_sym(n)->symbol->kind == SYMK_V || modtrav(n);
}

// A value that changes from row to row: it holds a column, a correlated column or a
// subquery.
bool varies(const sql_node* n) {
  if (n == nullptr) return false;
  if (is_column(n) || n->kind == NK_VDOT || n->kind == NK_SUBP || n->kind == NK_SUBC) return true;
  if (is_leaf(n)) return n->kind == NK_SYM;
  for (int32_t i = 0; i < kid_count(n); ++i)
    if (varies(kid(const_cast<sql_node*>(n), i))) return true;
  return false;
}

// A value whose missing cases the database meets with NULL exactly where the host has a
// missing value: a column, a correlated column, a subquery of one summary row, a literal,
// and arithmetic over such values (NULL goes through +, -, * and / as a missing value does
// for the host, and a divisor that may be zero is made NULL).
bool guardable_value(SQLGCB* gcb, sql_node* n, int32_t depth = 0) {
  if (n == nullptr || depth > 64) return false;
  if (is_column(n) || n->kind == NK_VDOT || n->kind == NK_LITN || n->kind == NK_LITC) return true;
  if (subquery_operand(gcb, n)) return true;
  // A statistic of a summary's group (in its HAVING), missing where the host's is.
  if (n->kind == NK_SYM && as_sym(n)->symbol != nullptr && as_sym(n)->symbol->kind == SYMK_G) return true;
  if (n->kind != NK_AADD && n->kind != NK_ASUB && n->kind != NK_AMUL && n->kind != NK_ADIV && n->kind != NK_ANEG &&
      n->kind != NK_APOS)
    return false;
  for (int32_t i = 0; i < kid_count(n); ++i)
    if (!guardable_value(gcb, kid(n, i), depth + 1)) return false;
  return kid_count(n) > 0;
}

bool plain_number(const sql_node* n) { return n != nullptr && n->kind == NK_LITN && as_litn(n)->datetime == LITN_NUMBER; }

// A number literal other than zero: a divisor that never needs the zero guard.
bool nonzero_number(const sql_node* n) {
  return plain_number(n) && !is_missing_literal(n) && as_litn(n)->value != 0.0;
}
bool datetime_literal(const sql_node* n) { return n != nullptr && n->kind == NK_LITN && as_litn(n)->datetime != LITN_NUMBER; }

uint32_t set_literal_interval(int32_t field_type) {
  switch (field_type) {
    case 1: return LF_INTERVAL | LF_DAYS;
    case 2: return LF_INTERVAL | LF_TIMES;
    case 3: return LF_INTERVAL | LF_DATETIMES;
    case -1: return 0;
    default: return LF_INTERVAL;
  }
}

// Date and time arithmetic of an addition or subtraction: 0 and the interval flags for a
// plain number, or kRefused.
int32_t date_arithmetic(SQLGCB* gcb, sql_node* a, sql_node* b, uint32_t* interval) {
  *interval = 0;
  if (datetime_literal(a) && datetime_literal(b)) return kRefused;
  if (is_column(a) && is_column(b)) {
    const int32_t ta = get_symbol_fieldtype(gcb, a);
    const int32_t tb = get_symbol_fieldtype(gcb, b);
    if (ta == 1 || ta == 2) return kRefused;
    if (ta == 3 && (tb == 1 || tb == 2 || tb == 3)) return kRefused;
    return 0;
  }
  sql_node* number = plain_number(a) ? a : plain_number(b) ? b : nullptr;
  sql_node* other = number == a ? b : a;
  if (number != nullptr && other != nullptr) {
    if (is_column(other)) *interval = set_literal_interval(get_symbol_fieldtype(gcb, other));
    else if (datetime_literal(other)) *interval = set_literal_interval(as_litn(other)->datetime);
    return 0;
  }
  sql_node* lit = datetime_literal(a) ? a : datetime_literal(b) ? b : nullptr;
  sql_node* col = is_column(a) ? a : is_column(b) ? b : nullptr;
  if (lit != nullptr && col != nullptr) {
    const int32_t t = get_symbol_fieldtype(gcb, col);
    if (t >= 1 && t <= 3 && !(as_litn(lit)->datetime == 1 && t == 1 && has_cap(gcb, DBCAP_DATE_ARITH))) return kRefused;
  }
  return 0;
}

// A leaf, after following the chain of temporary select items to what they stand for.
int32_t say_leaf_operand(SQLGCB* gcb, sql_node* node, int32_t depth) {
  sql_node* target = node;
  for (int guard = 0; target != nullptr && target->kind == NK_SYM && temporary_item(as_sym(target)->symbol) && guard < 64; ++guard)
    target = alias_definition(as_sym(target)->symbol);
  if (target == nullptr || is_leaf(target)) return say_leaf(gcb, node);
  if (kid_count(target) == 0) return txt_refuse(gcb, kNoTextForm);
  const optext2_entry* row = row_of(gcb, target->kind);
  const bool paren = row->paren == 2 || (row->paren == 1 && depth > 0);
  if (paren) {
    if (int32_t rc = txt_put(gcb, "("); rc < 0) return rc;
  }
  if (int32_t rc = say_leaf(gcb, node); rc < 0) return rc;
  return paren ? txt_put(gcb, ")") : 0;
}

// A number the database computes in floating point from the text written here: a quotient
// (its dividend is made floating), a power, and sums, differences, products and negations,
// whose operand is made floating unless one already is.
bool floating_value(const sql_node* n) {
  if (n == nullptr) return false;
  if (n->kind == NK_ADIV || n->kind == NK_APOW || n->kind == NK_AADD || n->kind == NK_ASUB || n->kind == NK_AMUL) return true;
  return n->kind == NK_ANEG && kid_count(n) == 1 && !plain_number(kid(const_cast<sql_node*>(n), 0));
}

// The field type of a column, leaving the literal flags and field type that the writing
// of the current operator holds as they were.
int32_t get_symbol_fieldtype_quietly(SQLGCB* gcb, sql_node* node) {
  txt2_run* r = txt2_of(gcb);
  const uint32_t lit_flags = r->lit_flags;
  const auto field_type = r->field_type;
  const int32_t t = get_symbol_fieldtype(gcb, node);
  r->lit_flags = lit_flags;
  r->field_type = field_type;
  return t;
}

// A number the host computes as a double and the database as a number of its own: a
// number literal, a number column (not a date, time or datetime), a summary or calculated
// item of such numbers, and arithmetic over them.
bool number_operand(SQLGCB* gcb, sql_node* n, int32_t depth = 0) {
  if (n == nullptr || depth > 64 || character_value(n)) return false;
  if (plain_number(n)) return true;
  if (n->kind == NK_NAME || n->kind == NK_SYM) {
    if (n->kind == NK_SYM && temporal_value(n)) return false;
    const int32_t t = is_column(n) ? get_symbol_fieldtype_quietly(gcb, n) : -1;
    return t < 1 || t > 3;
  }
  if (n->kind != NK_AADD && n->kind != NK_ASUB && n->kind != NK_AMUL && n->kind != NK_ADIV && n->kind != NK_ANEG &&
      n->kind != NK_APOW && n->kind != NK_APOS)
    return false;
  for (int32_t i = 0; i < kid_count(n); ++i)
    if (!number_operand(gcb, kid(n, i), depth + 1)) return false;
  return kid_count(n) > 0;
}

// The host computes +, -, * and unary minus in double precision; a database computes
// integers in integers, which stop the query on overflow (PostgreSQL at 32 bits, MariaDB at
// 64) or keep more digits than the host has. The first operand of such an operator over
// numbers is made floating as the dividend is ("(1e0 * k)"), unless an operand already is;
// dates and times keep the database's own arithmetic.
bool made_floating(SQLGCB* gcb, sql_node* node, int32_t operand, uint32_t interval) {
  if (interval != 0 || operand != 0) return false;
  if (node->kind == NK_ANEG)
    return kid_count(node) == 1 && !plain_number(kid(node, 0)) && !floating_value(kid(node, 0)) && number_operand(gcb, kid(node, 0));
  if (node->kind != NK_AADD && node->kind != NK_ASUB && node->kind != NK_AMUL) return false;
  for (int32_t i = 0; i < kid_count(node); ++i)
    if (floating_value(kid(node, i)) || !number_operand(gcb, kid(node, i))) return false;
  return kid_count(node) > 0;
}

int32_t say_prefix(SQLGCB* gcb, sql_node* node, const optext2_entry* row, int32_t depth) {
  if (node->kind == NK_EXST || node->kind == NK_NEXS) return say_exists(gcb, node);
  const int32_t n = kid_count(node);
  if (node->kind == NK_LNOT) {
    ++txt2_of(gcb)->negations;
    int32_t rc = 0;
    for (int32_t i = 0; i < n && rc >= 0; ++i)
      if ((rc = txt_put(gcb, "%s", row->text)) >= 0) rc = say_expr(gcb, kid(node, i), depth + row->paren);
    --txt2_of(gcb)->negations;
    return rc;
  }
  for (int32_t i = 0; i < n; ++i) {
    sql_node* operand = kid(node, i);
    if (int32_t rc = txt_put(gcb, "%s", row->text); rc < 0) return rc;
    const bool wrap = node->kind == NK_ANEG && operand != nullptr && operand->kind == NK_APOW && !has_cap(gcb, kPowerAsFunction);
    const bool floating = made_floating(gcb, node, i, 0);
    if (wrap || floating) {
      if (int32_t rc = txt_put(gcb, floating ? "(1e0 * " : "("); rc < 0) return rc;
    }
    // The operand of a unary minus is parenthesised whatever the depth: "-(a + b)".
    const int32_t inner = floating || node->kind == NK_ANEG ? depth + 1 : depth + row->paren;
    if (int32_t rc = say_expr(gcb, operand, inner); rc < 0) return rc;
    if (wrap || floating) {
      if (int32_t rc = txt_put(gcb, ")"); rc < 0) return rc;
    }
  }
  return 0;
}

int32_t say_infix(SQLGCB* gcb, sql_node* node, const optext2_entry* row, int32_t depth);
int32_t say_operator(SQLGCB* gcb, sql_node* node, int32_t depth);

// A number column whose value the database holds as a number (not a date or a time).
bool plain_number_column(const sql_node* n) {
  if (n == nullptr || n->kind != NK_SYM || as_sym(n)->symbol == nullptr || n->type >= 0) return false;
  const sql_symbol* s = as_sym(n)->symbol;
  for (int guard = 0; s != nullptr && s->kind == SYMK_M && guard < 64; ++guard) s = stood_for(s);
  return s != nullptr && s->kind == SYMK_V && !temporal_symbol(s);
}

// The tree being written joins outer: a column of its optional side may be NULL although
// its table declares it NOT NULL.
bool holds_outer_join(const sql_node* n, int32_t depth = 0) {
  if (n == nullptr || depth > 256) return false;
  if (n->kind == NK_OTRJ) return true;
  for (int32_t i = 0; i < kid_count(n); ++i)
    if (holds_outer_join(kid(const_cast<sql_node*>(n), i), depth + 1)) return true;
  return false;
}

// A column of a table whose database declares it NOT NULL (the name callback says so),
// where no outer join of the text can make it NULL: the host's missing value never meets
// it. Not character columns, which may hold the empty value the host takes for missing.
bool never_missing_column(SQLGCB* gcb, sql_node* n) {
  if (n == nullptr || character_value(n)) return false;
  const char* name = nullptr;
  int32_t length = 0, field_type = 0;
  ds_ref* ref = nullptr;
  if (n->kind == NK_NAME) {
    ref = static_cast<ds_ref*>(as_name(n)->value);
    for (ds_ref* d = gcb->ds_list_head; ref == nullptr && d != nullptr; d = d->next)
      if (std::memcmp(&d->tags, &n->tags, sizeof d->tags) == 0) ref = d;
    name = as_name(n)->name;
    length = as_name(n)->length;
    field_type = as_name(n)->number;
  } else if (n->kind == NK_SYM && as_sym(n)->symbol != nullptr && as_sym(n)->symbol->kind == SYMK_V) {
    const sql_symbol* s = as_sym(n)->symbol;
    ref = static_cast<ds_ref*>(s->owner);
    name = s->name;
    length = s->name_length;
    field_type = s->attribute;
  } else {
    return false;
  }
  txt2_run* r = txt2_of(gcb);
  if (ref == nullptr || ref->handle == nullptr || r->dbms == nullptr) return false;
  if (holds_outer_join(r->say_root)) return false;
  r->dbms->callback_word = field_type;
  r->dbms->table_handle = ref->handle;
  if (txt_ask(gcb, NAMECB_COLUMN, name, length) < 0) return false;
  return (static_cast<uint32_t>(r->dbms->callback_word) & NAMECB_LIT_NO_NULLS) != 0;
}

// The host's equality (or, `unequal`, inequality) of two columns as one equality the
// database can hash a join on. Character values: "coalesce(rtrim(a), '') = coalesce(rtrim(b),
// '')", since for the host a missing character value is blanks and trailing blanks do not
// count. Number columns that are never missing: "a = b". Other numbers, where the dialect
// asks for it: "(coalesce(a, 0) = coalesce(b, 0) and coalesce(a, 1) = coalesce(b, 1))" (a
// NULL against a number fails one of the two), unequal "(coalesce(a, 0) <> coalesce(b, 0) or
// coalesce(a, 1) <> coalesce(b, 1))". No form is ever unknown. Otherwise nothing is written
// and `done` stays false.
int32_t say_keys_equal(SQLGCB* gcb, sql_node* a, sql_node* b, bool unequal, bool* done) {
  sql_node* node = nullptr;
  const char* op = unequal ? " <> " : " = ";
  if (character_value(a) || character_value(b)) {
    *done = true;
    int32_t rc = txt_put(gcb, "coalesce(");
    if (rc >= 0) rc = say_compared_operand(gcb, node, a, 0);
    if (rc >= 0) rc = txt_put(gcb, ", '')%scoalesce(", op);
    if (rc >= 0) rc = say_compared_operand(gcb, node, b, 0);
    return rc < 0 ? rc : txt_put(gcb, ", '')");
  }
  if (never_missing_column(gcb, a) && never_missing_column(gcb, b)) {
    *done = true;
    int32_t rc = txt_put(gcb, "(");
    if (rc >= 0) rc = say_expr(gcb, a, 0);
    if (rc >= 0) rc = txt_put(gcb, "%s", op);
    if (rc >= 0) rc = say_expr(gcb, b, 0);
    return rc < 0 ? rc : txt_put(gcb, ")");
  }
  const dbms_caps* d = txt2_of(gcb)->dbms;
  const bool coalesced = d != nullptr && d->capabilities != nullptr && d->capabilities->join_keys == DBJOIN_COALESCED;
  if (!coalesced || !plain_number_column(a) || !plain_number_column(b)) return 0;
  *done = true;
  int32_t rc = 0;
  for (int fill = 0; fill < 2 && rc >= 0; ++fill) {
    rc = txt_put(gcb, fill == 0 ? "(coalesce(" : unequal ? " or coalesce(" : " and coalesce(");
    if (rc >= 0) rc = say_expr(gcb, a, 0);
    if (rc >= 0) rc = txt_put(gcb, ", %d)%scoalesce(", fill, op);
    if (rc >= 0) rc = say_expr(gcb, b, 0);
    if (rc >= 0) rc = txt_put(gcb, ", %d)", fill);
  }
  return rc < 0 ? rc : txt_put(gcb, ")");
}

// A comparison of two columns: for the host a missing value equals a missing value and is
// smaller than any other, so the cases where the host keeps the row although one side is
// NULL are written out, in WHERE and HAVING clauses, in the ON of a join (the host's joins
// match missing keys) and in a WHEN. Under a NOT, or with a side computed otherwise than by
// arithmetic, it stays with the host.
int32_t say_null_aware_columns(SQLGCB* gcb, sql_node* node, int32_t depth, bool* done) {
  sql_node* a = kid(node, 0);
  sql_node* b = kid(node, 1);
  if (!varies(a) && !varies(b)) return 0;  // constants: values the database computes alike
  // An outer join's condition written old style in the WHERE is the join's, not a filter.
  constexpr uint32_t kJoinMarks = NODE_OJ_PLUS | NODE_OJ_STAR_LEFT | NODE_OJ_STAR_RIGHT;
  if ((a != nullptr && (a->flags & kJoinMarks) != 0) || (b != nullptr && (b->flags & kJoinMarks) != 0)) return 0;
  if (!guardable_value(gcb, a) || !guardable_value(gcb, b)) return txt_refuse(gcb, kMissingCompare);
  // Equalities of keys have forms that are never unknown: they stand under a NOT as well.
  if ((node->kind == NK_CEQ || node->kind == NK_CNE) && kind_in(a->kind, NK_LFLO, NK_LFHI) && kind_in(b->kind, NK_LFLO, NK_LFHI)) {
    int32_t rc = say_keys_equal(gcb, a, b, node->kind == NK_CNE, done);
    if (rc < 0 || *done) return rc;
  }
  // Columns the database never holds NULL in compare there as the host compares them.
  if (never_missing_column(gcb, a) && never_missing_column(gcb, b)) return 0;
  if ((txt2_of(gcb)->negations & 1) != 0) return txt_refuse(gcb, kMissingCompare);
  // The rows the host keeps beyond the database's: which side is missing.
  const char* extra;
  switch (node->kind) {
    case NK_CEQ: extra = "%A is null and %B is null"; break;
    case NK_CNE: extra = "%A is null and %B is not null or %A is not null and %B is null"; break;
    case NK_CLT: extra = "%A is null and %B is not null"; break;
    case NK_CLE: extra = "%A is null"; break;
    case NK_CGT: extra = "%B is null and %A is not null"; break;
    default: extra = "%B is null"; break;  // CGE
  }
  *done = true;
  const bool own_parens = depth <= 1;
  int32_t rc;
  if (own_parens && (rc = txt_put(gcb, "(")) < 0) return rc;
  if ((rc = say_infix(gcb, node, row_of(gcb, node->kind), depth - 1)) < 0 || (rc = txt_put(gcb, " or ")) < 0) return rc;
  for (const char* p = extra; *p != 0; ++p) {
    if (*p == '%' && (p[1] == 'A' || p[1] == 'B')) {
      if ((rc = say_expr(gcb, p[1] == 'A' ? a : b, depth)) < 0) return rc;
      ++p;
    } else if ((rc = txt_raw(gcb, p, 1)) < 0) {
      return rc;
    }
  }
  return own_parens ? txt_put(gcb, ")") : 0;
}

// What the host answers for `missing op literal` (the missing value on the left): a
// missing number is smaller than every number, a missing character value is blanks.
bool missing_compares_true(uint16_t op, const sql_node* literal) {
  int order = -1;  // missing against the literal
  if (literal->kind == NK_LITC) {
    const char* t = leaf_text_of(literal);
    const int32_t n = leaf_text_length(literal);
    order = 0;
    for (int32_t i = 0; i < n && order == 0; ++i)
      if (t[i] != ' ') order = static_cast<unsigned char>(t[i]) > ' ' ? -1 : 1;
  }
  switch (op) {
    case NK_CEQ: return order == 0;
    case NK_CNE: return order != 0;
    case NK_CLT: return order < 0;
    case NK_CLE: return order <= 0;
    case NK_CGT: return order > 0;
    default: return order >= 0;  // CGE
  }
}

uint16_t mirrored(uint16_t op) {
  switch (op) {
    case NK_CLT: return NK_CGT;
    case NK_CLE: return NK_CGE;
    case NK_CGT: return NK_CLT;
    case NK_CGE: return NK_CLE;
    default: return op;
  }
}

// A literal, or a negated number: a value that is never missing.
bool literal_operand(sql_node* n) {
  if (n != nullptr && n->kind == NK_ANEG && kid_count(n) == 1) n = kid(n, 0);
  return n != nullptr && (n->kind == NK_LITN || n->kind == NK_LITC) && !is_missing_literal(n);
}

// A comparison of a column with a literal where the database's NULL logic would answer
// otherwise than the host does for a missing value: where the row is to be kept and the
// host says true, "or column is null" is added; under a NOT, where the host says false,
// "and column is not null". A computed operand in that place stays with the host.
int32_t say_null_aware_comparison(SQLGCB* gcb, sql_node* node, int32_t depth, bool* done) {
  sql_node* a = kid(node, 0);
  sql_node* b = kid(node, 1);
  const bool la = literal_operand(a);
  const bool lb = literal_operand(b);
  if (!kind_in(node->kind, NK_CLO, NK_CHI)) return 0;
  if (kid_count(node) == 2 && quantified(b) && kind_in(node->kind, NK_CEQ, NK_CGE)) {
    *done = true;
    return say_quantified(gcb, node);
  }
  if (!la && !lb) return say_null_aware_columns(gcb, node, depth, done);
  if (la == lb) return 0;
  sql_node* operand = la ? b : a;
  sql_node* literal = la ? a : b;
  const bool host_true = missing_compares_true(la ? mirrored(node->kind) : node->kind, literal);
  const bool negated = (txt2_of(gcb)->negations & 1) != 0;
  if (host_true == negated) return 0;  // the database's NULL drops the row as the host does
  if (never_missing_column(gcb, operand)) return 0;  // no NULL to meet
  if (!guardable_value(gcb, operand)) return txt_refuse(gcb, kMissingCompare);
  *done = true;
  // `depth` is one past the comparison's own; above 1 the comparison is parenthesised already.
  const bool own_parens = depth <= 1;
  int32_t rc;
  if (own_parens && (rc = txt_put(gcb, "(")) < 0) return rc;
  if ((rc = say_infix(gcb, node, row_of(gcb, node->kind), depth - 1)) < 0) return rc;
  if ((rc = txt_put(gcb, host_true ? " or " : " and ")) < 0 || (rc = say_expr(gcb, operand, depth)) < 0) return rc;
  if ((rc = txt_put(gcb, host_true ? " is null" : " is not null")) < 0) return rc;
  return own_parens ? txt_put(gcb, ")") : 0;
}

// A comparison whose only missing operand is a literal: "operand is null" or refused.
int32_t say_missing_comparison(SQLGCB* gcb, sql_node* node, int32_t depth, bool* done) {
  *done = false;
  if (has_cap(gcb, DBCAP_MISSING_LITERALS) || kid_count(node) != 2) return 0;
  sql_node* a = kid(node, 0);
  sql_node* b = kid(node, 1);
  const bool ma = is_missing_literal(a), mb = is_missing_literal(b);
  if (!ma && !mb) return say_null_aware_comparison(gcb, node, depth, done);
  if (ma && mb) return txt_refuse(gcb, kMissingCompare);
  if (node->kind != NK_CEQ && node->kind != NK_CNE) return txt_refuse(gcb, kMissingCompare);
  sql_node* operand = ma ? b : a;
  sql_node* missing = ma ? a : b;
  if (int32_t rc = say_expr(gcb, operand, depth + 1); rc < 0) return rc;
  if (int32_t rc = txt_put(gcb, node->kind == NK_CEQ ? " is " : " is not "); rc < 0) return rc;
  *done = true;
  return say_expr(gcb, missing, depth + 1);
}

int32_t say_operand(SQLGCB* gcb, sql_node* node, sql_node* operand, int32_t depth) {
  txt2_run* r = txt2_of(gcb);
  if (operand != nullptr && operand->kind == NK_SYM && as_sym(operand)->symbol != nullptr) {
    const sql_symbol* s = as_sym(operand)->symbol;
    if ((s->kind == SYMK_A && (s->name_length == 0 || s->name[0] != '#')) || s->kind == SYMK_M)
      return say_sym(gcb, operand, r->frame->query);
  }
  if (node->kind == NK_FROM && operand != nullptr && operand->kind == NK_UNIQ) return txt_refuse(gcb, kNoTextForm);
  sql_node* first = kid(node, 0);
  const bool set_concat = operand != nullptr && operand->kind == NK_LITC && first != nullptr &&
                          (first->kind == NK_FLST || first->kind == NK_CONC) && (frame_context(gcb) & CTX_CONCAT) == 0;
  if (set_concat) frame_context(gcb) |= CTX_CONCAT;
  const int32_t rc = say_expr(gcb, operand, depth);
  if (set_concat) frame_context(gcb) &= ~CTX_CONCAT;
  return rc;
}

// IS [NOT] MISSING of a character value: for the host a blank value is missing, while the
// database holds the empty text and blanks apart from NULL.
int32_t say_character_missing(SQLGCB* gcb, sql_node* node) {
  int32_t rc = txt_put(gcb, "coalesce(");
  if (rc >= 0) rc = say_compared(gcb, kid(node, 0), 0);
  return rc < 0 ? rc : txt_put(gcb, node->kind == NK_ISNL ? ", '') = ''" : ", '') <> ''");
}

int32_t say_infix(SQLGCB* gcb, sql_node* node, const optext2_entry* row, int32_t depth) {
  txt2_run* r = txt2_of(gcb);
  const int32_t n = kid_count(node);
  if ((node->kind == NK_ISNL || node->kind == NK_NTNL) && n == 1 && character_value(kid(node, 0)))
    return say_character_missing(gcb, node);
  // Character values: equal and unequal have a faithful form; their order is the
  // database's collation, and trimmed values order otherwise below the blank, so ordering
  // comparisons stay with the host.
  const bool characters = kind_in(node->kind, NK_CLO, NK_CHI) && n == 2 &&
                          (character_value(kid(node, 0)) || character_value(kid(node, 1)));
  if (characters && node->kind != NK_CEQ && node->kind != NK_CNE) return txt_refuse(gcb, kCharacterOrder);
  // The host joins character values with their padding blanks; the database without.
  if (node->kind == NK_CONC)
    for (int32_t i = 0; i < n; ++i)
      if (character_value(kid(node, i)) && kid(node, i)->kind != NK_LITC) return txt_refuse(gcb, kPaddedConcat);
  if (node->kind == NK_CONC && has_cap(gcb, DBCAP_CONCAT_FUNC)) {
    if (int32_t rc = txt_put(gcb, " CONCAT("); rc < 0) return rc;
  }
  if (is_comparison(node->kind) && n == 2) {
    sql_node* a = kid(node, 0);
    sql_node* b = kid(node, 1);
    sql_node* lit = plain_number(a) ? a : plain_number(b) ? b : nullptr;
    sql_node* col = lit == a ? b : a;
    if (lit != nullptr && is_column(col)) force_literal_fieldtype(lit, get_symbol_fieldtype(gcb, col));
  }
  uint32_t interval = 0;
  if ((node->kind == NK_AADD || node->kind == NK_ASUB) && n == 2) {
    if (int32_t rc = date_arithmetic(gcb, kid(node, 0), kid(node, 1), &interval); rc < 0) return rc;
  }
  for (int32_t i = 0; i < n; ++i) {
    sql_node* operand = kid(node, i);
    if (interval != 0 && plain_number(operand)) r->lit_flags = interval;
    else r->lit_flags &= ~LF_INTERVAL;
    if (operand != nullptr && operand->kind == NK_LITC && (r->lit_flags & NAMECB_LIT_NONE) == 0 &&
        hexq(leaf_text_of(operand), leaf_text_length(operand), gcb) == 0)
      r->lit_flags |= LF_PLAIN_CHAR;
    if (operand != nullptr && operand->kind == NK_LITN) r->lit_flags |= LF_NUMBER_OPERAND;
    // The host divides numbers as they are; a database divides integers to an integer,
    // and decimals (1.0) to a few places: the dividend is made a floating-point number.
    // The host's quotient by zero is a missing value; a database may stop the query there,
    // so a divisor that may be zero becomes NULL instead.
    const bool exact = (node->kind == NK_ADIV && i == 0) || (!characters && made_floating(gcb, node, i, interval));
    const bool guarded = node->kind == NK_ADIV && i == 1 && !nonzero_number(operand);
    if (exact || guarded) {
      if (int32_t rc = txt_put(gcb, exact ? "(1e0 * " : "nullif("); rc < 0) return rc;
    }
    if (int32_t rc = characters ? say_compared_operand(gcb, node, operand, guarded ? 0 : depth + row->paren)
                                : say_operand(gcb, node, operand, guarded ? 0 : depth + row->paren);
        rc < 0)
      return rc;
    if (exact || guarded) {
      if (int32_t rc = txt_put(gcb, exact ? ")" : ", 0)"); rc < 0) return rc;
    }
    const uint32_t marks = operand != nullptr ? operand->flags & (NODE_OJ_PLUS | NODE_OJ_STAR_LEFT | NODE_OJ_STAR_RIGHT) : 0;
    if (i == n - 1 && marks == 0) break;
    if (row->form == TXT_POSTFIX) {
      if (i < n - 1) {
        if (int32_t rc = txt_put(gcb, "%s", row->text); rc < 0) return rc;
      }
      continue;
    }
    const char* op = i < n - 1 ? row->text : "";
    if ((marks & NODE_OJ_PLUS) != 0) {
      if (int32_t rc = txt_put(gcb, " (+)"); rc < 0) return rc;
      if (i > 0) op = "";
    }
    if ((marks & NODE_OJ_STAR_LEFT) != 0) op = " *= ";
    if ((marks & NODE_OJ_STAR_RIGHT) != 0) op = " =* ";
    if (int32_t rc = txt_put(gcb, "%s", op); rc < 0) return rc;
  }
  if (row->form == TXT_POSTFIX) {
    if (int32_t rc = txt_put(gcb, "%s", row->text); rc < 0) return rc;
  }
  r->lit_flags &= ~LF_INTERVAL;
  if (node->kind == NK_CONC && has_cap(gcb, DBCAP_CONCAT_FUNC)) return txt_put(gcb, ") ");
  return 0;
}

}  // namespace

void force_literal_fieldtype(sql_node* literal, int32_t field_type) {
  if (literal == nullptr || literal->kind != NK_LITN || as_litn(literal)->datetime != LITN_NUMBER) return;
  if (field_type >= 1 && field_type <= 3) as_litn(literal)->datetime = field_type;
}

bool character_value(const sql_node* node) { return node != nullptr && node->type > 0; }

int32_t say_compared_operand(SQLGCB* gcb, sql_node* node, sql_node* operand, int32_t depth) {
  if (operand != nullptr && operand->kind == NK_LITC) {
    scoped_flag trimmed(txt2_of(gcb)->char_operands, true);
    return node != nullptr ? say_operand(gcb, node, operand, depth) : say_expr(gcb, operand, depth);
  }
  if (has_cap(gcb, DBCAP_NO_FUNCTIONS)) return txt_refuse(gcb, kCharacterOrder);
  int32_t rc = txt_put(gcb, has_cap(gcb, DBCAP_BYTE_COMPARE) ? "binary rtrim(" : "rtrim(");
  if (rc >= 0) rc = node != nullptr ? say_operand(gcb, node, operand, 0) : say_expr(gcb, operand, 0);
  return rc < 0 ? rc : txt_put(gcb, ")");
}

int32_t say_compared(SQLGCB* gcb, sql_node* operand, int32_t depth) { return say_compared_operand(gcb, nullptr, operand, depth); }

int32_t say_in_position(SQLGCB* gcb, sql_node* node, int32_t depth, bool value) {
  scoped_flag position(txt2_of(gcb)->value_position, value);
  return say_expr(gcb, node, depth);
}

int32_t say_expr(SQLGCB* gcb, sql_node* node, int32_t depth) {
  if (node == nullptr) return txt_refuse(gcb, kNoTextForm);
  if (is_leaf(node) && node->kind != NK_NULL) return say_leaf_operand(gcb, node, depth);
  if (node->kind == NK_NULL && kid_count(node) == 0) return say_leaf(gcb, node);
  txt2_run* r = txt2_of(gcb);
  // A condition used as a value is 1 or 0 for the host, never NULL: it is written as a
  // CASE whose WHEN holds the condition with the host's rules for missing values.
  if (r->value_position && kind_in(node->kind, NK_BOLO, NK_BOHI)) {
    int32_t rc = txt_put(gcb, "case when ");
    if (rc >= 0) rc = say_in_position(gcb, node, 0, false);
    return rc < 0 ? rc : txt_put(gcb, " then 1 else 0 end");
  }
  // The operands of AND, OR and NOT are conditions; those of every other node are values.
  scoped_flag position(r->value_position, !kind_in(node->kind, NK_LGLO, NK_LGHI));
  return say_operator(gcb, node, depth);
}

namespace {

int32_t say_operator(SQLGCB* gcb, sql_node* node, int32_t depth) {
  const bool concat = node->kind == NK_CONC;
  const uint32_t saved_concat = frame_context(gcb) & CTX_CONCAT;
  if (concat) frame_context(gcb) |= CTX_CONCAT;
  const optext2_entry* row = row_of(gcb, node->kind);
  int32_t rc = 0;
  if (kid_count(node) == 0) {
    rc = txt_refuse(gcb, kNoTextForm);
  } else if (host_only(node->kind)) {
    rc = txt_refuse(gcb, kHostOperator);
  } else {
    const bool paren = row->paren == 2 || (row->paren == 1 && depth > 0);
    if (paren) rc = txt_put(gcb, "(");
    if (rc >= 0) {
      switch (row->form) {
        case TXT_SPECIAL: rc = say_special(gcb, node, nullptr, 0); break;
        case TXT_PREFIX: rc = say_prefix(gcb, node, row, depth); break;
        case TXT_INFIX:
        case TXT_POSTFIX: {
          bool done = false;
          if (is_comparison(node->kind)) rc = say_missing_comparison(gcb, node, depth + row->paren, &done);
          if (rc >= 0 && !done) rc = say_infix(gcb, node, row, depth);
          break;
        }
        default: rc = txt_refuse(gcb, kNoTextForm); break;
      }
    }
    if (rc >= 0 && paren) rc = txt_put(gcb, ")");
  }
  if (concat && saved_concat == 0) frame_context(gcb) &= ~CTX_CONCAT;
  return rc;
}

}  // namespace

int32_t get_symbol_fieldtype(SQLGCB* gcb, sql_node* node) {
  txt2_run* r = txt2_of(gcb);
  if (node == nullptr) return -1;
  if (node->kind == NK_LITN && as_litn(node)->datetime != LITN_NUMBER) return as_litn(node)->datetime;
  if (!is_column(node)) return -1;
  const char* name = nullptr;
  int32_t length = 0;
  ds_ref* ref = nullptr;
  if (node->kind == NK_NAME) {
    ref = static_cast<ds_ref*>(as_name(node)->value);
    name = as_name(node)->name;
    length = as_name(node)->length;
    r->field_type = as_name(node)->number;
  } else {
    const sql_symbol* s = as_sym(node)->symbol;
    const sql_symbol* column = s->kind == SYMK_M ? stood_for(s) : s;
    if (column == nullptr) return -1;
    ref = static_cast<ds_ref*>(s->owner);
    name = column->name;
    length = column->name_length;
    r->field_type = column->attribute;
  }
  for (ds_ref* d = gcb->ds_list_head; ref == nullptr && d != nullptr; d = d->next)
    if (std::memcmp(&d->tags, &node->tags, sizeof d->tags) == 0) ref = d;
  dbms_caps* dbms = r->dbms;
  if (dbms == nullptr) return -1;
  dbms->callback_word = r->field_type;
  dbms->table_handle = ref != nullptr ? ref->handle : nullptr;
  if (txt_ask(gcb, NAMECB_COLUMN, name, length) < 0) return -1;
  r->lit_flags = static_cast<uint32_t>(dbms->callback_word);
  switch (r->lit_flags) {
    case NAMECB_LIT_DATE: return 1;
    case NAMECB_LIT_TIME: return 2;
    case NAMECB_LIT_DATETIME: return 3;
    default: return -1;
  }
}

}  // namespace dbtext
