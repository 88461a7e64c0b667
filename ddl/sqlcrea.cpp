// `sqlcrea`: the CREATE and ALTER dispatch, CREATE TABLE from column definitions and LIKE
// clauses with their integrity constraints, the CREATE TABLE AS rewrite into a query with
// a target table, and `modify_var`, the translation of one column definition.
#include "ddl/sqlcrea.h"
#include "ddl/name_taken.h"
#include "ddl/sqlalter.h"
#include "ddl/sqlcrview.h"
#include "ddl/sqlindex.h"

#include <cstring>
#include <initializer_list>
#include <string>

#include "ddl/name_subject.h"
#include "ddl/set_const.h"
#include "ddl/sqltrep.h"
#include "records/sqlgcb.h"
#include "host/abi/m030_supervisor.h"
#include "host/abi/m037_nodes.h"
#include "host/abi/m039_members.h"
#include "host/abi/m197_debug.h"
#include "host/abi/m203_dataset.h"
#include "host/abi/m477_sqx.h"
#include "runtime/wzstcmp.h"
#include "records/sql_node.h"

namespace {

using qen::ds::var_desc;

// One column of the new table, in definition order.
struct column_record {
  column_record* next;
  var_desc d;
  bool defined;  // made by a column definition (not taken from a LIKE table)
};

constexpr uint32_t kMasked = qen::ds::kMask;

bool notes_wanted(const SQLGCB* gcb) { return !(gcb->opts.option_bits & OPT_NO_LOOP_NOTE); }

char* pool_copy(SQLGCB* gcb, const char* text, int32_t length) {
  char* copy = static_cast<char*>(sqlmem(gcb, length + 1, 0));
  if (length > 0 && text != nullptr) std::memcpy(copy, text, static_cast<size_t>(length));
  copy[length] = 0;
  return copy;
}


column_record* find_column(column_record* list, const char* name, int32_t length) {
  for (column_record* c = list; c != nullptr; c = c->next)
    if (c->d.name_length == length && wzstcmn(c->d.name, length, name, length, 0) == 0) return c;
  return nullptr;
}

struct column_list {
  column_record* head = nullptr;
  column_record* tail = nullptr;
  int32_t count = 0;
  void append(column_record* c) {
    if (tail) tail->next = c;
    else head = c;
    tail = c;
    ++count;
  }
};

// The columns of the LIKE tables of one clause; false when the statement failed.
bool like_clause(SQLGCB* gcb, sql_node* clke, column_list* cols) {
  for (int32_t i = 0; i < clke->count; ++i) {
    sql_node* tabl = def_child(clke, i);
    if (tabl == nullptr || tabl->kind != NK_TABL) continue;
    qen::ds::open_request request;
    request.open_flags = qen::ds::kOpenInput;
    qen::ds::handle* h = nullptr;
    if (my_open(gcb, tabl, options_of(gcb, tabl), &h, &request, 0, 0) != 0) return false;
    qen::ds::var_list* list = nullptr;
    int32_t count = xvallvr(h, &list);
    bool ok = count >= 0;
    if (!ok) sqlxvmm(gcb, count);
    for (int32_t j = 1; ok && j <= count; ++j) {
      var_desc d;
      int32_t code = xvname(h, j, &d);
      if ((static_cast<uint32_t>(code) & kMasked) == static_cast<uint32_t>(qen::ds::kVarAbsent)) continue;
      if (sqlxvmm(gcb, code) != 0) {
        ok = false;
        break;
      }
      if (find_column(cols->head, d.name, d.name_length) != nullptr) {
        if (notes_wanted(gcb)) xpmlog(150);
        gcb->status_flags |= SQ_NOTE;
        continue;
      }
      auto* c = static_cast<column_record*>(sqlmem(gcb, sizeof(column_record), 0));
      c->d = d;
      c->defined = false;
      c->d.name = pool_copy(gcb, d.name, d.name_length);
      c->d.label = pool_copy(gcb, d.label, d.label_length);
      c->d.format = pool_copy(gcb, d.format, d.format_length);
      c->d.informat = pool_copy(gcb, d.informat, d.informat_length);
      c->d.flags &= ~(0x4u | 0x8u | 0x10u);
      cols->append(c);
    }
    xvnamfr(h, 2);
    xoclose(h, 0);
    if (!ok) return false;
  }
  return true;
}

bool blank_name(const char* name, int32_t length) {
  return length == 0 || name == nullptr || name[0] == 0 || name[0] == ' ';
}

int32_t create_as(SQLGCB* gcb, sql_node* stmt, sql_node* ctbl) {
  if (ctbl->count > 2) {
    xpmlog(163);
    gcb->status_flags |= SQ_ERROR;
    return -1;
  }
  sql_node* cas = node_child(ctbl, 1);
  sql_node* query = node_child(cas, 0);
  // The parser puts ORDER BY as a SORT step over the query; slot 11 is the other form.
  const bool ordered =
      query != nullptr && (query->kind == NK_SORT || ((query->kind == NK_SLCT || query->kind == NK_SELU) &&
                                                      node_child(query, 11) != nullptr));
  if (ordered) {
    if (notes_wanted(gcb)) xpmlog(198);
    gcb->status_flags |= SQ_NOTE;
  }
  sql_node* tabl = node_child(ctbl, 0);
  sqlset(gcb, cas, 0, nullptr);
  sqlset(gcb, ctbl, 0, nullptr);
  sqlset(gcb, stmt, 0, query);
  stmt->kind = NK_SSEL;
  stmt->extra = tabl;
  sqlfret(gcb, &ctbl);
  return kCreaQuery;
}

}  // namespace

sql_node* def_child(sql_node* n, int32_t i) {
  if (n == nullptr || !holds_children(n) || i < 0 || i >= n->count) return nullptr;
  return i < kNodeSlots ? n->child[i] : sqwget(n, i);
}

// Column constraints of one CDEF, in their fixed order: the foreign key alone, or every
// other one.
int32_t set_cdef_const(SQLGCB* gcb, qen::ds::handle* table, sql_node* cdef, bool foreign) {
  if (cdef == nullptr || cdef->kind != NK_CDEF) return -1;
  static const struct {
    int32_t child;
    int32_t kind;
  } order[] = {{2, NK_CCHK}, {3, NK_CNNL}, {5, NK_CFK}, {6, NK_CPK}, {7, NK_CUNI}};
  for (const auto& o : order) {
    if (node_child(cdef, o.child) == nullptr || (o.kind == NK_CFK) != foreign) continue;
    int32_t code = set_const(gcb, table, cdef, o.kind);
    if (code == kConstraintReported || sqlxvmm(gcb, code) != 0) return -1;
  }
  return 0;
}

bool has_column_constraints(const sql_node* cdef) {
  for (int32_t i : {2, 3, 5, 6, 7})
    if (node_child(cdef, i) != nullptr) return true;
  return false;
}

int32_t modify_var(SQLGCB* gcb, sql_node* cdef, var_desc* d, int32_t new_column) {
  int32_t result = 0;
  if (new_column) {
    const leaf_name* p = as_name(node_child(cdef, 0));
    d->name = pool_copy(gcb, p->name, p->length);
    d->name_length = p->length;
  }
  if (sql_node* type = node_child(cdef, 1)) {
    switch (type->kind) {
      case NK_CDCH: {
        if (new_column) {
          d->type = 2;
          d->length = d->char_length = 8;
        } else if (d->type != 2) {
          xpmlog(148, static_cast<int32_t>(d->name_length), d->name);
          result = 1;
        }
        sql_node* length = node_child(type, 0);
        if (length != nullptr && length->kind == NK_LITN && d->type == 2) {
          double v = leaf_number(length);
          // Kept as given (the host refuses a length it cannot hold, naming the column).
          int32_t n = v >= 2147483647.0 ? 2147483647 : v <= 0 ? 0 : static_cast<int32_t>(v);
          d->length = d->char_length = n;
        }
        break;
      }
      case NK_CDDT:
        if (blank_name(d->format, d->format_length)) {
          d->format = "DATE";
          d->format_length = 4;
        }
        if (blank_name(d->informat, d->informat_length)) {
          d->informat = "DATE";
          d->informat_length = 4;
        }
        [[fallthrough]];
      case NK_CDIN:
      case NK_CDDE:
      case NK_CDRL:
        if (new_column) {
          d->type = 1;
          d->length = 8;
          d->char_length = 0;
        } else if (d->type != 1) {
          xpmlog(149, static_cast<int32_t>(d->name_length), d->name);
          result = 1;
        }
        break;
      default: break;
    }
  }
  // FORMAT= and INFORMAT=: a format must suit the column's type.
  for (int32_t in = 0; in < 2; ++in) {
    sql_node* f = node_child(cdef, in ? 9 : 8);
    if (f == nullptr || f->kind != NK_FMT) continue;
    const format_spec& s = as_fmt(f)->spec;
    bool dollar = s.name_length > 0 && s.name[0] == '$';
    if (d->type == 2 && (!dollar && !(s.name_length == 0 && s.name[0] != ' '))) {
      if (notes_wanted(gcb)) xpmlog(in ? 160 : 158, static_cast<int32_t>(d->name_length), d->name);
      gcb->status_flags |= SQ_NOTE;
      continue;
    }
    if (d->type != 2 && dollar) {
      if (notes_wanted(gcb)) xpmlog(in ? 161 : 159);
      gcb->status_flags |= SQ_NOTE;
      continue;
    }
    const char* name = s.name_length > 0 ? pool_copy(gcb, s.name, s.name_length) : "";
    if (in) {
      d->informat = name;
      d->informat_length = static_cast<int16_t>(s.name_length);
      d->informat_width = static_cast<int16_t>(s.width);
      d->informat_decimals = s.decimals;
    } else {
      d->format = name;
      d->format_length = static_cast<int16_t>(s.name_length);
      d->format_width = static_cast<int16_t>(s.width);
      d->format_decimals = s.decimals;
    }
  }
  if (sql_node* label = node_child(cdef, 10)) {
    d->label = pool_copy(gcb, leaf_text_of(label), leaf_text_length(label));
    d->label_length = leaf_text_length(label);
  }
  if (sql_node* option = node_child(cdef, 11)) {
    const char* text = leaf_text_of(option);
    if (text != nullptr && leaf_text_length(option) > 0 && text[0] == 'N') d->flags |= 0x800;
  }
  return result;
}

const char* options_of(SQLGCB* gcb, const sql_node* tabl) {
  if (tabl == nullptr || tabl->kind != NK_TABL) return nullptr;
  const leaf_tabl* t = as_tabl(tabl);
  if (t->options == nullptr || t->options_length == 0) return nullptr;
  return pool_copy(gcb, t->options, t->options_length);
}

int32_t my_open(SQLGCB* gcb, sql_node* tabl, const char* options, qen::ds::handle** out,
                qen::ds::open_request* request, int32_t option_mode, int32_t keep) {
  uint32_t flags = request->open_flags;
  std::memset(request, 0, sizeof *request);
  request->open_flags = flags;
  if (tabl != nullptr) {
    const leaf_tabl* t = as_tabl(tabl);
    std::memcpy(request->libref, t->libref, 8);
    request->name_length = t->member_length;
    std::memcpy(request->name, t->member, sizeof request->name);
    request->words[0] = t->ref1;
    request->words[1] = t->ref2;
    if (t->passwords != nullptr) std::memcpy(request->attributes, t->passwords, sizeof request->attributes);
    request->physical = t->physical;
    request->physical_length = t->physical_length;
  }
  request->words68[2] = -1;  // 76
  request->words68[3] = -1;  // 80
  request->words68[4] = 1;   // 84
  if (options != nullptr) {
    int32_t from_flags = (flags & 1) ? 1 : (flags & 2) ? 2 : (flags & 0x10000008u) ? 3 : 4;
    int32_t mode = option_mode != 0 ? option_mode : from_flags;
    int32_t code = xhopt(mode, options, request, 1);
    if (sqlxvmm(gcb, code) != 0) {
      if (mode == 4) xhopt(from_flags, options, request, 1);
      return -1;
    }
    if (keep) request->words68[5] = 0;  // 88
  }
  *out = nullptr;
  int32_t code = xoopen(request, out);
  uint32_t masked = static_cast<uint32_t>(code) & kMasked;
  if (code < 0) name_subject(code, request->libref, request->name_length, request->name, "Table");
  if (masked == (static_cast<uint32_t>(qen::ds::kMemberNotAvailable) & kMasked)) {
    xprrlog(0, code);
    return -2;
  }
  if (code < 0) {
    sqlxvmm(gcb, code);
    return -1;
  }
  if (code > 0) {
    gcb->status_flags |= SQ_NOTE;
    if (notes_wanted(gcb)) xprrlog(0, code);
  }
  if ((flags & 2) && (masked == 0x1F802 || masked == 0x1F82E)) {
    xpmlog(194);
    if (*out != nullptr) xoclose(*out, 1);
    *out = nullptr;
    return -1;
  }
  if (*out == nullptr) return -1;
  if (sqlnrao(flags, *out) != 0) {
    int32_t item = 0x40000000;
    xoinfo(*out, 33, &item);
  }
  sqldquo(gcb, *out, flags);
  return 0;
}

int32_t cr_table(SQLGCB* gcb, sql_node* ctbl) {
  if (name_taken(gcb, def_child(ctbl, 0), "VIEW    ")) return -1;
  int32_t n = ctbl->count;
  if (n >= 2) {
    sql_node* last = def_child(ctbl, n - 1);
    if (last != nullptr && last->kind == NK_CAS) return create_as(gcb, gcb->current_stmt, ctbl);
  }
  column_list cols;
  bool failed = false;
  bool constraints = false;
  for (int32_t i = 1; i < n && !failed; ++i) {
    sql_node* c = def_child(ctbl, i);
    if (c == nullptr) continue;
    if (c->kind != NK_CDEF || has_column_constraints(c)) constraints = true;
    if (c->kind == NK_CLKE) {
      if (!like_clause(gcb, c, &cols)) failed = true;
      continue;
    }
    if (c->kind != NK_CDEF) continue;
    const leaf_name* p = as_name(node_child(c, 0));
    column_record* found = find_column(cols.head, p->name, p->length);
    if (found == nullptr) {
      auto* rec = static_cast<column_record*>(sqlmem(gcb, sizeof(column_record), 0));
      if (sqlxvmm(gcb, xvnamei(&rec->d)) != 0) {
        failed = true;
        break;
      }
      cols.append(rec);
      if (modify_var(gcb, c, &rec->d, 1) != 0) failed = true;
      rec->defined = true;
    } else if (found->defined) {
      // Two definitions of one name (names compare ignoring case) would be one column.
      const leaf_tabl* t = as_tabl(node_child(ctbl, 0));
      std::string table = qualified_name(t->libref, t->member_length, t->member);
      xpmlog(900, static_cast<int32_t>(p->length), p->name, static_cast<int32_t>(table.size()), table.c_str());
      failed = true;
    } else {
      // A definition after LIKE changes the column it names, once.
      found->defined = true;
      if (modify_var(gcb, c, &found->d, 0) != 0) failed = true;
    }
  }
  if (failed) return -1;
  if (cols.count == 0) {
    xpmlog(157);
    return -1;
  }
  sql_node* tabl = node_child(ctbl, 0);
  qen::ds::open_request request;
  request.open_flags = qen::ds::kOpenCreate;
  qen::ds::handle* h = nullptr;
  if (my_open(gcb, tabl, options_of(gcb, tabl), &h, &request, 0, 0) != 0) return -1;
  auto discard = [&] {
    xoclose(h, qen::ds::kCloseDiscard);
    return -1;
  };
  qen::ds::vector* v = nullptr;
  if (sqlxvmm(gcb, xvputi(h, cols.count, 10240, &v)) != 0) return discard();
  int32_t position = 0;
  for (column_record* c = cols.head; c != nullptr; c = c->next) {
    c->d.number = c->d.position = ++position;
    int32_t code = xvputd(v, &c->d, 0, nullptr, c->d.length, 0, 0);
    if (code == qen::ds::kNameDefined || sqlxvmm(gcb, code) != 0) return discard();
  }
  if (sqlxvmm(gcb, xvpute(v)) != 0) return discard();
  // The vector has defined every column already: nothing more to describe.
  if (sqlxvmm(gcb, xvputt(h, 0, nullptr)) != 0) return discard();
  // Foreign keys last: one that refers to this table needs its primary key made first.
  for (int pass = 0; constraints && pass < 2; ++pass) {
    const bool foreign = pass == 1;
    for (int32_t i = 1; i < n; ++i) {
      sql_node* c = def_child(ctbl, i);
      if (c == nullptr) continue;
      int32_t rc = 0;
      if (c->kind == NK_CDEF) {
        rc = set_cdef_const(gcb, h, c, foreign);
      } else if (c->kind == NK_CONS && is_foreign_key(c) == foreign) {
        int32_t code = set_const(gcb, h, c, 0);
        if (code == kConstraintReported || sqlxvmm(gcb, code) != 0) rc = -1;
      }
      if (rc != 0) return discard();
    }
  }
  int32_t code = sqxclom(gcb, h, 0, -1, as_tabl(tabl)->ref2 > 0);
  uint32_t masked = static_cast<uint32_t>(code) & kMasked;
  if (masked != 0 && sqlxver(code) != 0) return -1;
  if (masked == 0x1F802 || masked == 0x1F82E) xprrlog(0, code);
  return 0;
}

int32_t sqlcrea(SQLGCB* gcb) {
  sql_node* stmt = gcb->current_stmt;
  if (gcb->opts.debug_bits & DBG_STEPS) {
    xpmlog(175);
    sqltrep(gcb, stmt);
  }
  if (stmt == nullptr) return -1;
  sql_node* def = stmt->kind == NK_SALT ? stmt : node_child(stmt, 0);
  int32_t kind = def ? def->kind : 0;
  int32_t rc;
  switch (kind) {
    case NK_CTBL:
      rc = cr_table(gcb, def);
      break;
    case NK_CUNX:
    case NK_CIND:
      rc = cr_index(gcb, def, kind);
      break;
    case NK_SALT:
      rc = alt_table(gcb, def);
      break;
    case NK_CVEW:
      rc = cr_view(gcb, def);
      break;
    default:
      xebug("CREATE: what? (%d).", kind);
      rc = -1;
      break;
  }
  if (rc != 0) gcb->status_flags |= SQ_ERROR;
  return rc;
}
