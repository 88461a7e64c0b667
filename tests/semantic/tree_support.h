// Test support for the symbol, tag-set and rewriting routines: a control block with a
// statement pool and a traversal stack, the driver's memory and return-code services
// stood in for (the driver module is not loaded here), and a record of the messages and
// debug texts the routines put out.
#pragma once
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "records/sqlgcb.h"
#include "host/abi/m030_supervisor.h"
#include "host/abi/m037_nodes.h"
#include "host/abi/m037_services.h"
#include "host/abi/m197_debug.h"
#include "host/kernel/kernel.h"
#include "records/sql_node.h"
#include "semantic/sqlsym.h"

namespace tree_test {

// Collects what the replaced services were called with, so tests can assert messages by number and
// how often each was sent.
struct host_record {
  std::vector<int32_t> messages;
  std::vector<std::string> names;  // the name of each message 445, in order
  std::vector<std::string> debug;
  int count(int32_t number) const {
    int n = 0;
    for (int32_t m : messages) n += m == number;
    return n;
  }
};
// The replaced services are plain functions with no context argument, so they reach the current
// test through these globals. SetUp fills them and TearDown clears them, so the services may only
// be called in between.
inline host_record* g_record = nullptr;
inline SQLGCB* g_gcb = nullptr;

inline int32_t on_xpmlog(int32_t number, va_list args) {
  g_record->messages.push_back(number);
  // The arguments must be taken in the order they were passed: two that are ignored, then the
  // length, then the name. The length bounds the copy. The arguments of other messages are left
  // unread.
  if (number == 445) {
    va_arg(args, void*);
    va_arg(args, const char*);
    int n = va_arg(args, int);
    const char* name = va_arg(args, const char*);
    g_record->names.emplace_back(name, static_cast<size_t>(n));
  }
  return 0;
}
inline void on_xebug(const char* format, va_list args) {
  // Longer texts are cut to 511 characters, so a test should not compare beyond that.
  char text[512];
  std::vsnprintf(text, sizeof text, format, args);
  g_record->debug.emplace_back(text);
}
// Hands out zeroed memory from the statement pool and ignores the last argument. Nothing is freed
// singly; the memory goes when TearDown deletes the pool.
inline void* on_sqlmem(SQLGCB* gcb, int32_t size, int32_t) {
  void* p = qen::host::pool_alloc(gcb->stmt_pool, static_cast<size_t>(size));
  std::memset(p, 0, static_cast<size_t>(size));
  return p;
}
// Folds every negative code into -1; zero and positive codes count as success.
inline int32_t on_sqlxver(int32_t code) { return code < 0 ? -1 : 0; }

class TreeTest : public ::testing::Test {
 protected:
  // The order matters: the host is started before its pools and service table are used, and the
  // record and control block exist before any service is replaced.
  void SetUp() override {
    qen::host::start();
    g_record = &record;
    gcb = static_cast<SQLGCB*>(std::calloc(1, sizeof(SQLGCB)));
    g_gcb = gcb;
    std::memcpy(gcb->tag, "SQLGCB", 6);
    gcb->host_task = qen::host::task();
    gcb->proc_pool = qen::host::pool_create(0, 1024, 258);
    gcb->stmt_pool = qen::host::pool_create(0, 4096, 258);
    // Both names share one pool, so TearDown must delete it only once, through stmt_pool.
    gcb->aux_stmt_pool = gcb->stmt_pool;
    tstack& ts = gcb->ts;
    ts.capacity = 30;
    ts.top = -1;
    ts.node = static_cast<sql_node**>(qen::host::pool_alloc(gcb->proc_pool, 30 * sizeof(sql_node*)));
    ts.block = static_cast<sql_node**>(qen::host::pool_alloc(gcb->proc_pool, 30 * sizeof(sql_node*)));
    ts.next = static_cast<int32_t*>(qen::host::pool_alloc(gcb->proc_pool, 30 * sizeof(int32_t)));
    // The name field is blank-filled, because the zeros from calloc would not be blanks.
    std::memset(gcb->opts.sortseq_name, ' ', 8);
    hook(30, xpmlog_slot, reinterpret_cast<void*>(&on_xpmlog));
    hook(xebug_module, xebug_slot, reinterpret_cast<void*>(&on_xebug));
    hook(477, 33, reinterpret_cast<void*>(&on_sqlmem));
    hook(477, 48, reinterpret_cast<void*>(&on_sqlxver));
  }
  void TearDown() override {
    // Checked before the control block is freed. It catches a routine that stops a walk early
    // without giving back its stack entries.
    EXPECT_EQ(gcb->ts.top, -1) << "a walk was left on the stack";
    // Goes backwards so that a slot hooked twice, for instance by the base and a derived fixture,
    // ends up with the routine it had first.
    for (auto it = saved.rbegin(); it != saved.rend(); ++it)
      qen::host::global()->vector[it->module][it->slot + 3] = it->routine;
    qen::host::pool_delete(gcb->stmt_pool);
    qen::host::pool_delete(gcb->proc_pool);
    std::free(gcb);
    g_record = nullptr;
    g_gcb = nullptr;
  }

  // The old routine is saved before the new one goes in. A slot's routine sits three entries
  // further on in the module's vector, and TearDown uses the same offset.
  void hook(int module, int slot, void* routine) {
    saved.push_back({module, slot, qen::host::global()->vector[module][slot + 3]});
    qen::host::provide(module, slot, routine);
  }

  // Nodes come from the host's node services, like the parser's.
  sql_node* node(uint16_t kind, std::vector<sql_node*> children = {}) {
    sql_node* n = sqlaloc(gcb, kind);
    for (sql_node* c : children) sqlset(gcb, n, -1, c);
    return n;
  }
  sql_node* name_leaf(uint16_t kind, const char* name, int32_t number = 0) {
    sql_node* n = sqlaloc(gcb, kind);
    leaf_set_name(n, name, static_cast<int32_t>(std::strlen(name)));
    as_name(n)->number = number;
    return n;
  }
  // Negative types are numeric and positive ones are character with that length, so -8 is an
  // eight-byte number while litc("ab") gets type 2.
  sql_node* litn(double v) {
    sql_node* n = sqlaloc(gcb, NK_LITN);
    n->type = -8;
    as_litn(n)->value = v;
    return n;
  }
  sql_node* litc(const char* text) {
    sql_node* n = sqlaloc(gcb, NK_LITC);
    n->type = static_cast<int16_t>(std::strlen(text));
    sqlstxt(gcb, n, text, static_cast<int32_t>(std::strlen(text)));
    return n;
  }
  // A table reference with table number `number`.
  ds_ref* table(int32_t number) {
    auto* r = static_cast<ds_ref*>(qen::host::pool_alloc(gcb->stmt_pool, sizeof(ds_ref)));
    std::memset(r, 0, sizeof *r);
    r->table_number = number;
    xowxtgs(&r->tags, number);
    return r;
  }
  // A column reference: a SYM leaf of a V symbol of `t`.
  sql_node* column(const char* name, int32_t number, ds_ref* t, int32_t type = -8) {
    sql_node* n = sqlaloc(gcb, NK_NAME);
    sqlsymv(gcb, n, name, static_cast<int32_t>(std::strlen(name)), number, t, type, nullptr);
    return n;
  }
  static tagset_bits tags_of(std::initializer_list<int32_t> members) {
    tagset_bits t{};
    for (int32_t m : members) xowxtgs(&t, m);
    return t;
  }
  // Members are separated by blanks and a run of three is shortened: {1, 2} prints as 1 2 but {1,
  // 2, 3} as 1-3. Expected strings have to follow that form.
  static std::string tag_text(const tagset_bits& t) {
    char buffer[65];
    xowxtgp(&t, 256, buffer, sizeof buffer);
    return buffer;
  }

  struct saved_slot {
    int module, slot;
    void* routine;
  };
  std::vector<saved_slot> saved;
  host_record record;
  SQLGCB* gcb = nullptr;
};

}  // namespace tree_test
