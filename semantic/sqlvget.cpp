// Reading a stored view back into a statement tree: `sqlvget` opens the view member by
// name and checks its header, `sqlvrd` reads the version block and the serialised tree
// (its length in either byte order, the body grown once when its end marker does not
// match), and `set_libname` applies the view's USING LIBNAME clauses and gives one-level
// table names inside the view the view's own library.
#include <cstring>
#include <string>
#include <vector>

#include "host/abi/m000_kernel.h"
#include "host/abi/m010_lookup.h"
#include "host/abi/m030_supervisor.h"
#include "host/abi/m037_nodes.h"
#include "host/abi/m037_services.h"
#include "host/abi/m039_members.h"
#include "host/abi/m039_utilfile.h"
#include "host/abi/m053_sqlu.h"
#include "host/abi/m477_sqx.h"
#include "records/ds_ref.h"
#include "records/sql_node.h"
#include "records/sqlgcb.h"
#include "semantic/rslv_later.h"
#include "semantic/sqltrav.h"
#include "semantic/sqlvget.h"

namespace {

constexpr uint32_t kMasked = 0x803FFFFFu;
constexpr int32_t kBadBody = static_cast<int32_t>(0x8042E001u);
constexpr int32_t kBadVersion = static_cast<int32_t>(0x8042E002u);
constexpr int32_t kNotAView = 0x0042E006;
constexpr int32_t kHeaderLength = 64;
constexpr int32_t kVersionLength = 200;
constexpr int32_t kGrowLimit = 0x2FFFFF;
constexpr int32_t kBodyCap = 256 << 20;  // 256 MiB: far above any statement's tree

uint32_t masked(int32_t code) { return static_cast<uint32_t>(code) & kMasked; }

bool read_exactly(void* handle, void* buffer, int32_t length) { return xcread(handle, buffer, length) == 0; }

// Names the open member in message substitution 1.
void make_substitution_xc(SQLGCB* gcb, void* handle) {
  char libref[9] = "        ";
  char name[33] = {0};
  xcinfo(handle, 6, libref);
  xcinfo(handle, 7, name);
  char qualified[64] = {};
  sqlpfn3(gcb, libref, name, static_cast<int32_t>(strnlen(name, 32)), qualified);
  wrmksub(1, qualified, 64);
}

sql_node* child_at(sql_node* n, int32_t i) {
  if (n == nullptr || !holds_children(n) || i < 0 || i >= n->count) return nullptr;
  return i < kNodeSlots ? n->child[i] : sqwget(n, i);
}

// The root a stored view body holds: VIEW with its query (a query step, a set operation
// or an ORDER BY over one of them) in child 1.
bool is_view_root(sql_node* root) {
  if (root->kind != NK_VIEW) return false;
  const sql_node* query = child_at(root, 1);
  if (query == nullptr) return false;
  const int32_t k = query->kind;
  return k == NK_SLCT || k == NK_SELU || k == NK_SORT || (k >= NK_SETL && k <= NK_SETH);
}

// CREATE VIEW stores the view's query before any name is bound, and a symbol leaf comes
// back from a body without its symbol: a symbol anywhere in a view body is damage.
bool holds_symbol(sql_node* root) {
  std::vector<sql_node*> todo{root};
  while (!todo.empty()) {
    sql_node* n = todo.back();
    todo.pop_back();
    if (n == nullptr) continue;
    if (n->kind == NK_SYM) return true;
    if (!holds_children(n)) continue;
    for (int32_t i = 0; i < n->count; ++i) todo.push_back(child_at(n, i));
  }
  return false;
}

// One USING LIBNAME clause: libref [engine] ['path'] [option=value ...].
int32_t assign_clause(void* environment, const char* text, int32_t length) {
  std::string s(text, static_cast<size_t>(length));
  size_t at = 0;
  auto skip = [&] {
    while (at < s.size() && s[at] == ' ') ++at;
  };
  auto word = [&] {
    skip();
    size_t b = at;
    while (at < s.size() && s[at] != ' ' && s[at] != '=' && s[at] != '\'' && s[at] != '"') ++at;
    return s.substr(b, at - b);
  };
  const std::string libref = word();
  if (libref.empty() || libref.size() > 8) return static_cast<int32_t>(0x8001C80Bu);
  char lib8[8];
  std::memset(lib8, ' ', 8);
  std::memcpy(lib8, libref.data(), libref.size());
  char engine[8];
  std::memset(engine, ' ', 8);
  skip();
  const size_t before = at;
  const std::string maybe = word();
  skip();
  if (!maybe.empty() && (at >= s.size() || s[at] != '=')) {
    if (maybe.size() > 8) return static_cast<int32_t>(0x8001C80Bu);
    std::memcpy(engine, maybe.data(), maybe.size());
  } else {
    at = before;
  }
  skip();
  std::string path;
  if (at < s.size() && (s[at] == '\'' || s[at] == '"')) {
    const char quote = s[at++];
    while (at < s.size()) {
      if (s[at] == quote) {
        if (at + 1 < s.size() && s[at + 1] == quote) {
          path += quote;
          at += 2;
          continue;
        }
        ++at;
        break;
      }
      path += s[at++];
    }
    while (!path.empty() && path.back() == ' ') path.pop_back();
  }
  return xhlasn2(environment, lib8, engine, path.c_str(), static_cast<int32_t>(path.size()), nullptr);
}

}  // namespace

int32_t set_libname(SQLGCB* gcb, sql_node* root, const char* default_libref) {
  void* environment = nullptr;
  sql_node* list = child_at(root, 5);
  if (list != nullptr && holds_children(list) && list->count > 0) {
    if (const int32_t rc = xytrcrt("UsingLibname", 12, 1024, gcb->host_task, &environment); rc < 0) return rc;
    sqxcfil(gcb, environment);
    for (int32_t i = 0; i < list->count; ++i) {
      sql_node* item = child_at(list, i);
      if (item == nullptr || !is_leaf(item) || leaf_text_length(item) <= 0) continue;
      const int32_t rc = assign_clause(environment, leaf_text_of(item), leaf_text_length(item));
      if (rc < 0) return rc;
    }
  }
  if (list != nullptr) {
    auto* ident = static_cast<table_ident*>(root->extra);
    if (ident == nullptr && (root->flags & NF_VIEW_ASSOC) == 0) {
      ident = static_cast<table_ident*>(sqlmem(gcb, 80, 0));
      root->extra = ident;
    }
    sqlset(gcb, root, 5, nullptr);
  }
  for (tree_walk w(gcb, root, TRAV_PRE); sql_node* n = w.next();) {
    if (n->kind != NK_TABL) continue;
    leaf_tabl* t = as_tabl(n);
    if (default_libref != nullptr && t->libref[0] == ' ') std::memcpy(t->libref, default_libref, 8);
    if (environment != nullptr) n->link = environment;
  }
  return 0;
}

int32_t sqlvrd(SQLGCB* gcb, void* handle, sql_node** out, double* created, const char* default_libref) {
  *out = nullptr;
  int32_t result = 0;
  uint8_t version[kVersionLength];
  uint8_t word[4];
  uint8_t* body = nullptr;
  int32_t have = 0;
  do {
    if (!read_exactly(handle, version, kVersionLength)) {
      result = kBadBody;
      break;
    }
    if (std::memcmp(version, "0003", 4) != 0) {
      result = kBadVersion;
      break;
    }
    if (created != nullptr) std::memcpy(created, version + 4, sizeof *created);
    if (!read_exactly(handle, word, 4)) {
      result = kBadBody;
      break;
    }
    const int32_t big = static_cast<int32_t>((uint32_t{word[0]} << 24) | (uint32_t{word[1]} << 16) |
                                             (uint32_t{word[2]} << 8) | word[3]);
    const int32_t little = static_cast<int32_t>((uint32_t{word[3]} << 24) | (uint32_t{word[2]} << 16) |
                                                (uint32_t{word[1]} << 8) | word[0]);
    const int32_t first = little > 0 && (big < 0 || little < big) ? little : big;
    const int32_t second = little > 0 && little < big ? big : little;
    // The length comes from the member: nothing is allocated for one that cannot be right.
    if (first < 10 || first > kBodyCap) {
      result = kBadBody;
      break;
    }
    body = static_cast<uint8_t*>(sqlmem(gcb, first, 0));
    if (!read_exactly(handle, body, first)) {
      result = kBadBody;
      break;
    }
    have = first;
    if (std::memcmp(body, body + have - 5, 5) != 0) {
      // Grown once, to the other reading of the length.
      if (second < 1 || second <= have || have > kGrowLimit || second > kBodyCap) {
        result = kBadBody;
        break;
      }
      auto* longer = static_cast<uint8_t*>(sqlmem(gcb, second, 0));
      std::memcpy(longer, body, static_cast<size_t>(have));
      if (!read_exactly(handle, longer + have, second - have) || std::memcmp(longer, longer + second - 5, 5) != 0) {
        result = kBadBody;
        break;
      }
      body = longer;
      have = second;
    }
    sql_node* root = sqlaloc(gcb, NK_NULL);
    const int32_t rc = sqwtget(gcb, body, have, root);
    if (rc < 0 || masked(rc) == 0x8001D00Eu) {
      sqlfret(gcb, &root);
      result = rc < 0 ? rc : kBadBody;
      break;
    }
    // CREATE VIEW stores a VIEW node over the view's query; any other root is a damaged
    // body, however well its bytes read.
    if (!is_view_root(root) || holds_symbol(root)) {
      sqlfret(gcb, &root);
      result = qen::sqlsvc::kTreeDamaged;
      break;
    }
    if (gcb->opts.debug_bits & 0x100) {
      xpmlog(491);
      sqltrep(gcb, root);
    }
    *out = root;
    result = set_libname(gcb, root, default_libref);
  } while (false);
  const uint32_t m = masked(result);
  if (m == 0x8002E001u || m == 0x8002E002u || m == 0x8002E007u || m == 0x0002E006u)
    make_substitution_xc(gcb, handle);
  return result;
}

int32_t sqlvget(SQLGCB* gcb, ds_ref* ref, sql_node** out, int32_t extra_flags, double* created) {
  *out = nullptr;
  qen::xc_request request;
  std::memset(&request, 0, sizeof request);
  std::memcpy(request.libref, ref->libref, 8);
  request.name_length = ref->name.name_length;
  std::memcpy(request.name, ref->name.name, sizeof request.name);
  std::memcpy(request.member_type, "VIEW    ", 8);
  request.flags = 0x2000001u;
  request.task = gcb->host_task;
  if (ref->open_attributes != nullptr) std::memcpy(request.attributes, ref->open_attributes, sizeof request.attributes);
  request.extra_flags = static_cast<uint32_t>(extra_flags);
  void* handle = nullptr;
  int32_t result = xcopen(&request, &handle);
  if (masked(result) == 0x80000803u) sqlmxit(gcb);
  if (result >= 0 && handle != nullptr) {
    char header[kHeaderLength];
    result = xcread(handle, header, kHeaderLength);
    if (result == 0 && std::memcmp(header, "QENESQL ", 8) != 0) {
      wrmksub(1, &request, 64);
      result = kNotAView;
    } else if (result == 0) {
      sql_node* root = nullptr;
      result = sqlvrd(gcb, handle, &root, created, nullptr);
      if (result >= 0 && root != nullptr) {
        auto* ident = static_cast<table_ident*>(root->extra);
        if (ident == nullptr) {
          ident = static_cast<table_ident*>(sqlmem(gcb, 80, 0));
          root->extra = ident;
        }
        std::memcpy(ident->name, ref->name.name, 32);
        ident->name_length = ref->name.name_length;
        *out = root;
      }
    } else if (result > 0) {
      result = kBadBody;
    }
  }
  std::memcpy(ref->libref, request.libref, 8);
  if (handle != nullptr) sqlxver(xcclose(handle, 0));
  return result;
}
