// Leaf values as the common SQL services write them, and the private copies of leaves:
// a copy owns every text it points at, so it can outlive the statement it came from.
#include <cstdlib>
#include <cstring>

#include "records/sqlgcb.h"
#include "host/sqlsvc/node_access.h"
#include "host/sqlsvc/sqlsvc.h"
#include "host/sqlsvc/sqweval.h"

namespace qen::host::sqlsvc {

namespace {

bool is_text_leaf(uint16_t k) { return k == kLITC || k == kLABL || k == NK_EXTQ || k == NK_CMSG; }
bool is_name_leaf(uint16_t k) {
  return k == kNAME || k == kFNAM || k == NK_WNAM || k == NK_ANAM || k == NK_XNAM ||
         k == NK_UNAM || k == NK_HNAM || k == kFUNC;
}

// A private copy of `n` bytes (with a NUL after them), or null for no text.
char* own_text(const char* t, int64_t n, bool* ok) {
  if (t == nullptr || n <= 0) return nullptr;
  auto* c = static_cast<char*>(std::malloc(static_cast<size_t>(n) + 1));
  if (c == nullptr) {
    *ok = false;
    return nullptr;
  }
  std::memcpy(c, t, static_cast<size_t>(n));
  c[n] = '\0';
  return c;
}

}  // namespace

bool set_lit_text(node* n, const char* text, int32_t length, void* gcb) {
  if (length < 0 || length > 32767) return false;
  leaf_text* v = as_text(n);
  char* at;
  if (length < kLeafInlineText) {
    at = v->inline_text;
  } else {
    at = static_cast<char*>(alloc_bytes(gcb, static_cast<size_t>(length) + 1));
    if (at == nullptr) return false;
  }
  if (length) std::memcpy(at, text, static_cast<size_t>(length));
  at[length] = '\0';
  v->text = at;
  v->length = static_cast<int16_t>(length);
  return true;
}

int32_t store_literal(node* work, const eval_result& r) {
  if (r.kind == 2) {
    work->kind = kLITC;
    work->type = static_cast<int16_t>(r.len > 0 ? (r.len > 32767 ? 32767 : r.len) : 1);
    // A text too long for the node goes to the host's global pool: the result node may
    // be copied over a statement node, so no leaf may think it owns the text.
    return set_lit_text(work, r.text, r.len > 32767 ? 32767 : r.len, statement_store(nullptr))
               ? 0
               : kTreeNoMemory;
  }
  work->kind = kLITN;
  work->type = -8;
  set_lit_number(work, r.num);
  return 0;
}

void copy_node_fields(const node* from, node* to) {
  to->kind = from->kind;
  to->type = from->type;
  to->flags = from->flags & ~static_cast<uint32_t>(NF_VIEW_ASSOC);  // stays with its statement
  to->flags2 = from->flags2;
  to->tags = from->tags;
  to->extra = nullptr;
  if (from->kind == NK_ILVW && from->extra && !(from->flags & NF_VIEW_ASSOC)) {
    auto* t = static_cast<table_ident*>(std::malloc(sizeof(table_ident)));
    if (t) {
      std::memcpy(t, from->extra, sizeof(table_ident));
      to->extra = t;
    }
  }
}

bool clone_leaf_payload(const node* from, node* to) {
  std::memcpy(leaf_payload(to), leaf_payload(from), kLeafPayloadBytes);
  bool ok = true;
  const uint16_t k = from->kind;
  if (is_text_leaf(k)) {
    int32_t len = 0;
    const char* t = lit_text(from, &len);
    as_text(to)->text = nullptr;
    as_text(to)->length = 0;
    return set_lit_text(to, t ? t : "", t && len > 0 ? len : 0, nullptr);
  }
  if (is_name_leaf(k)) {
    // Run-time references are not carried into a private copy.
    as_name(to)->value = nullptr;
    as_name(to)->word1 = nullptr;
    as_name(to)->word2 = nullptr;
  } else if (k == kSYM) {
    // The symbol pointer stays: a private WHERE binds its columns before the statement
    // ends and never reads the symbol afterwards.
  } else if (k == NK_TABL) {
    leaf_tabl* t = as_tabl(to);
    const leaf_tabl* f = as_tabl(from);
    t->ref = nullptr;
    t->options = own_text(f->options, f->options_length, &ok);
    t->physical = own_text(f->physical, f->physical_length, &ok);
    t->passwords = nullptr;
    if (f->passwords) {
      t->passwords = static_cast<open_attributes*>(std::malloc(sizeof(open_attributes)));
      if (t->passwords) std::memcpy(t->passwords, f->passwords, sizeof(open_attributes));
      else ok = false;
    }
  } else if (k == NK_SOBT) {
    as_sobt(to)->alias = own_text(as_sobt(from)->alias, as_sobt(from)->alias_length, &ok);
  } else if (k == NK_JTAG) {
    as_jtag(to)->conjuncts = nullptr;
  } else if (k == NK_EXTL) {
    const leaf_extl* f = as_extl(from);
    leaf_extl* t = as_extl(to);
    t->dbms = own_text(f->dbms, f->dbms_length, &ok);
    t->connection = own_text(f->connection, f->connection_length, &ok);
    t->options = own_text(f->options, f->options_length, &ok);
    t->query = own_text(f->query, f->query_length, &ok);
  }
  return ok;
}

void free_leaf_storage(node* n) {
  const uint16_t k = n->kind;
  if (is_text_leaf(k)) {
    leaf_text* v = as_text(n);
    if (v->text && v->text != v->inline_text) std::free(v->text);
    v->text = nullptr;
  } else if (k == NK_TABL) {
    leaf_tabl* t = as_tabl(n);
    std::free(const_cast<char*>(t->options));
    std::free(const_cast<char*>(t->physical));
    std::free(t->passwords);
    t->options = t->physical = nullptr;
    t->passwords = nullptr;
  } else if (k == NK_SOBT) {
    std::free(const_cast<char*>(as_sobt(n)->alias));
    as_sobt(n)->alias = nullptr;
  } else if (k == NK_EXTL) {
    leaf_extl* t = as_extl(n);
    std::free(const_cast<char*>(t->dbms));
    std::free(const_cast<char*>(t->connection));
    std::free(const_cast<char*>(t->options));
    std::free(const_cast<char*>(t->query));
    t->dbms = t->connection = t->options = t->query = nullptr;
  }
}

host_pool* statement_pool(void* gcb) {
  auto* g = static_cast<SQLGCB*>(gcb);
  if (g == nullptr) return nullptr;
  return g->stmt_pool ? g->stmt_pool : g->aux_stmt_pool;
}

}  // namespace qen::host::sqlsvc
