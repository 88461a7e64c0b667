// DBKEY key lists (`sqldbwh`): before a join on one key with a table of an external
// database runs, the distinct key values of the other table are read once, kept in a
// balanced tree made by the kernel's tree extension "rqeavl" (character keys through the
// callbacks `avl_charp`, numbers as the extension's own double keys), and handed to the receiving table's engine as an IN
// condition on its key column, so that the database returns only rows that can match.
//
// Every distinct key is copied once into the call's own pool, so nothing depends on a
// row count that may be stale or too large to size a buffer. A missing key (a missing
// number, or a character key of blanks only) is listed as the missing value, so that rows
// whose key is missing on both sides still meet as they do in the host's join. When
// 4501 distinct keys or more are met nothing is handed over and the join runs normally.
// The engine is reached through one routine, `dbkey_ask_engine`.
#include "dbmstext/sqldbwh.h"

#include <cstring>
#include <initializer_list>
#include <utility>

#include "dbmstext/avl_charp.h"
#include "host/abi/m000_kernel.h"
#include "host/abi/m037_nodes.h"
#include "host/abi/m037_services.h"
#include "host/abi/m039_members.h"
#include "records/avl_tree.h"
#include "records/global.h"
#include "records/sql_node.h"
#include "records/sqlgcb.h"

namespace {

namespace ds = qen::ds;

constexpr int32_t kOutOfMemory = static_cast<int32_t>(0x80000803u);
constexpr int32_t kNotSupported = 0x1F805;
constexpr uint32_t kMaskCode = 0x803FFFFFu;
constexpr int32_t kKeyNodeLimit = 4501;
constexpr uint32_t kProbe = 0x60000, kProbeSwap = 0x200000;
constexpr int32_t kNumericKeyLength = 8;
constexpr int32_t kLockedTree = 1;

bool is_missing_value(double v) {
  uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  return (bits >> 48) == 0xFFFF;
}

bool masked(int32_t rc, uint32_t code) { return (static_cast<uint32_t>(rc) & kMaskCode) == code; }

// A node of the key tree: two links, then the key word (the extension's double for a
// numeric key, a pointer to the key bytes for a character key).
struct key_node {
  uintptr_t left;
  uintptr_t right;
  union {
    const uint8_t* key;
    double value;
  };
};

void* pool_get(qen::host_pool* pool, size_t size) { return pool->methods->allocate(pool, size, 0x2002); }

bool all_blank(const uint8_t* bytes, int32_t length) {
  for (int32_t i = 0; i < length; ++i)
    if (bytes[i] != ' ') return false;
  return true;
}

sql_node* missing_literal(SQLGCB* gcb) {
  sql_node* lit = sqlaloc(gcb, NK_LITN);
  const qen::host_global* g = qen::binding::g_global;
  uint64_t bits = 0xFFFFFE0000000000ull;  // the ordinary missing value
  double value;
  std::memcpy(&value, &bits, sizeof value);
  as_litn(lit)->value = g != nullptr && is_missing_value(g->std_missing) ? g->std_missing : value;
  lit->type = -8;
  return lit;
}

// The IN node's key column: the receiving table's column.
sql_node* key_name(SQLGCB* gcb, const ds::var_desc& column) {
  sql_node* name = sqlaloc(gcb, NK_NAME);
  leaf_set_name(name, column.name, column.name_length);
  as_name(name)->number = column.number;
  name->type = static_cast<int16_t>(column.type == 2 ? column.length : -8);
  return name;
}

// The extension's tree for one key column: its own double keys for a number, the
// character-key callbacks for bytes.
avl_tree* make_key_tree(bool character, int32_t key_length) {
  const qen::host_global* g = qen::binding::g_global;
  if (g == nullptr || g->kernel == nullptr || g->kernel->load_extension == nullptr) return nullptr;
  static const char16_t kName[] = u"rqeavl";
  auto* extension = static_cast<avl_extension*>(g->kernel->load_extension(kName, 6, 0));
  if (extension == nullptr || extension->make_tree == nullptr) return nullptr;
  const avl_tree_params params{character ? key_length : 1, static_cast<int32_t>(offsetof(key_node, key)),
                               character ? kAvlKeysByCallbacks : kAvlKeysDouble, kLockedTree,
                               character ? &avl_charp : nullptr};
  return extension->make_tree(extension, &params, nullptr, "treekeeper");
}

struct key_reader {
  SQLGCB* gcb;
  qen::host_pool* pool = nullptr;
  avl_tree* tree = nullptr;
  key_node* in_hand = nullptr;
  int32_t nodes = 0;
  bool missing = false;
  bool any_value = false;

  ~key_reader() {
    if (tree != nullptr) {
      tree->empty(tree);
      tree->destroy(tree);
    }
    if (pool != nullptr) xmpoold(pool);
  }
  int32_t take_node() {
    if (in_hand != nullptr) return 0;
    in_hand = static_cast<key_node*>(pool_get(pool, sizeof(key_node)));
    if (in_hand == nullptr) return kOutOfMemory;
    ++nodes;
    return 0;
  }
  // Adds one number.
  int32_t add(double value) {
    if (int32_t rc = take_node(); rc < 0) return rc;
    in_hand->value = value;
    if (tree->add(tree, in_hand) == in_hand) in_hand = nullptr;  // else the key was there
    return 0;
  }
  // Adds one character key (the bytes are copied only when the key is new).
  int32_t add(const uint8_t* bytes, int32_t length) {
    if (int32_t rc = take_node(); rc < 0) return rc;
    in_hand->key = bytes;
    auto* held = static_cast<key_node*>(tree->add(tree, in_hand));
    if (held != in_hand) return 0;  // the key was there: the node stays in hand
    auto* copy = static_cast<uint8_t*>(pool_get(pool, static_cast<size_t>(length)));
    if (copy == nullptr) return kOutOfMemory;
    std::memcpy(copy, bytes, static_cast<size_t>(length));
    in_hand->key = copy;
    in_hand = nullptr;
    return 0;
  }
};

}  // namespace

// The receiving engine's answer: a probe is answered by the handle's capability (key
// lists taken); a key list is offered through the table's information item 98, which a
// DBMS library's table reads before it fetches its rows from the database. An engine
// without that item takes the list as the table's installed WHERE.
int32_t dbkey_ask_engine(SQLGCB* gcb, ds::handle* table, sql_node* question) {
  if (question->kind == NK_NULL) return (table->capability[4] & 0x01) != 0 ? 0 : kNotSupported;
  const int32_t rc = xoinfo(table, 98, question);
  if (masked(rc, static_cast<uint32_t>(ds::kNotAvailable) & kMaskCode)) return sqwnew(gcb, table, question);
  return rc;
}

int32_t dbkey_read_keys(SQLGCB* gcb, ds::handle* read_table, int32_t read_var, const ds::var_desc& receiving,
                        sql_node** in_node) {
  *in_node = nullptr;
  ds::var_desc key{};
  if (int32_t rc = xvname(read_table, read_var, &key); rc < 0) return rc;
  const bool character = key.type == 2;
  const int32_t length = character ? key.length : kNumericKeyLength;
  if (length <= 0) return 0;
  key_reader r{gcb};
  if (int32_t rc = wmrpc(&r.pool, 65535, 65535, 2, gcb->host_task != nullptr ? gcb->host_task->environment : nullptr);
      rc < 0 || r.pool == nullptr)
    return kOutOfMemory;
  if ((r.tree = make_key_tree(character, length)) == nullptr) return kOutOfMemory;
  auto* slot = static_cast<uint8_t*>(pool_get(r.pool, static_cast<size_t>(character ? key.length : 8)));
  if (slot == nullptr) return kOutOfMemory;
  if (int32_t rc = xoreopn(read_table, 0x1000001); rc < 0) return rc;
  ds::vector* get = nullptr;
  int32_t rc = xvgeti(read_table, 1, &get);
  if (rc >= 0) rc = xvgetd(get, read_var, 0, 0, key.length, character ? 2 : 1, 0, 0);
  if (rc >= 0) rc = xvgete(get);
  ds::record_request request{read_table, nullptr, nullptr, 0, 0, 1};
  while (rc >= 0) {
    request.flags |= 0x40;
    rc = read_table->read(&request);
    request.kind = 11;
    if (rc != 0 || (read_table->flags & ds::kFlagFilter) != 0) rc = xofprc(&request, rc, 1);
    if (masked(rc, ds::kEnd)) {
      rc = 0;
      break;
    }
    if (rc < 0) break;
    if ((rc = xyvget(get, slot)) < 0) break;
    double value = 0;
    if (!character) std::memcpy(&value, slot, sizeof value);
    if (character ? all_blank(slot, key.length) : is_missing_value(value)) {
      r.missing = true;
      continue;
    }
    r.any_value = true;
    if ((rc = character ? r.add(slot, length) : r.add(value)) < 0) break;
    if (r.nodes >= kKeyNodeLimit) break;
  }
  ds::record_request end{read_table, nullptr, nullptr, 0, 0, 1};
  xopnt(&end);
  if (rc < 0) return rc;
  if (r.nodes >= kKeyNodeLimit) return 0;  // too many keys for a list: the join runs as it is
  sql_node* in = sqlaloc(gcb, NK_IN);
  in->flags = 0x20000 | (r.missing ? 0x100000 : 0) | (r.any_value ? 0 : 0x2000000);
  sqlset(gcb, in, 0, key_name(gcb, receiving));
  sql_node* set = sqlaloc(gcb, NK_SET);
  sqlset(gcb, in, 1, set);
  if (r.missing) sqlset(gcb, set, -1, missing_literal(gcb));
  for (auto* n = static_cast<key_node*>(r.tree->first(r.tree)); n != nullptr;
       n = static_cast<key_node*>(r.tree->next(r.tree, n))) {
    sql_node* lit;
    if (character) {
      // Keys compare blank-padded in the host; the literal goes without its trailing blanks.
      int32_t used = key.length;
      while (used > 0 && n->key[used - 1] == ' ') --used;
      lit = sqlaloc(gcb, NK_LITC);
      sqlstxt(gcb, lit, reinterpret_cast<const char*>(n->key), used);
      lit->type = static_cast<int16_t>(key.length);
    } else {
      lit = sqlaloc(gcb, NK_LITN);
      as_litn(lit)->value = n->value;
      lit->type = -8;
    }
    sqlset(gcb, set, -1, lit);
  }
  *in_node = in;
  return 0;
}

namespace {

struct table_side {
  ds::handle* h;
  int32_t key;
  bool external;
};

// 1 when the table may take part (its library information allows it), 0 when not, or
// the host's code; `external` says whether its library is an external database's.
int32_t usable(SQLGCB* gcb, table_side& t) {
  char libref[9] = {};
  if (int32_t rc = xoinfo(t.h, 11, libref); rc < 0) return rc;
  ds::library_info info{};
  void* environment = gcb->host_task != nullptr ? gcb->host_task->environment : nullptr;
  if (int32_t rc = xhlinf2(environment, libref, &info); rc < 0) return rc;
  if (info.not_here < 0) return 0;
  t.external = (info.external & 0x1) != 0;
  return 1;
}

int32_t probe(SQLGCB* gcb, ds::handle* h, uint32_t flags) {
  sql_node* question = sqlaloc(gcb, NK_NULL);
  question->flags = flags;
  const int32_t rc = dbkey_ask_engine(gcb, h, question);
  sqlfree(gcb, &question);
  return rc;
}

int64_t row_count(ds::handle* h) {
  int64_t rows = 0;
  return xoinfo(h, 24, &rows) < 0 ? -1 : rows;
}

}  // namespace

int32_t sqldbwh(SQLGCB* gcb, ds::handle* table1, ds::handle* table2, const int32_t* keys1, const int32_t* keys2,
                int32_t key_count, int32_t swap_allowed) {
  table_side read{table1, keys1 != nullptr ? keys1[0] : 0, false};
  table_side receive{table2, keys2 != nullptr ? keys2[0] : 0, false};
  if (table1 == nullptr || table2 == nullptr) return 0;
  for (table_side* t : {&receive, &read}) {
    const int32_t rc = usable(gcb, *t);
    if (rc <= 0) return rc;
  }
  if (!receive.external) return 0;
  int32_t rc = probe(gcb, receive.h, kProbe);
  if (masked(rc, kNotSupported)) return 0;
  if (rc < 0) return rc;
  if (read.external) {
    rc = probe(gcb, read.h, kProbe);
    if (masked(rc, kNotSupported)) return 0;
    if (rc < 0) return rc;
  }
  if (key_count != 1) return 0;
  bool compare_sizes = true;
  if (swap_allowed != 0 && read.external) {
    const bool read_takes = (static_cast<uint32_t>(probe(gcb, read.h, kProbe | kProbeSwap)) & kMaskCode) == 0;
    const bool receive_takes = (static_cast<uint32_t>(probe(gcb, receive.h, kProbe | kProbeSwap)) & kMaskCode) == 0;
    if (read_takes && !receive_takes) {
      std::swap(read, receive);
      compare_sizes = false;
    } else if (!read_takes && receive_takes) {
      compare_sizes = false;
    }
  } else {
    compare_sizes = false;
  }
  const int64_t read_rows = row_count(read.h);
  if (read_rows <= 0) return 0;
  if (compare_sizes) {
    const int64_t receive_rows = row_count(receive.h);
    if (receive_rows <= 0) return 0;
    if (receive_rows < read_rows) std::swap(read, receive);
  }
  ds::var_desc receiving{};
  if ((rc = xvname(receive.h, receive.key, &receiving)) < 0) return rc;
  sql_node* in = nullptr;
  if ((rc = dbkey_read_keys(gcb, read.h, read.key, receiving, &in)) < 0 || in == nullptr) return rc;
  rc = dbkey_ask_engine(gcb, receive.h, in);
  sqlfret(gcb, &in);
  return rc;
}
