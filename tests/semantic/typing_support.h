// Test support for the select-list pass, typing and the subquery list: the tree test
// fixture with the driver's statistic lookup stood in for, and builders for steps,
// typed leaves and correlated references.
#pragma once
#include <cstring>
#include <string>

#include "records/sql_node.h"
#include "semantic/sqlsym.h"
#include "tests/semantic/tree_support.h"

namespace typing_test {

// The statistics the tests use: COUNT 1, MAX 5, MIN 6, SUM 8 (code in the low byte).
inline int32_t on_sqlstat(sql_node* call) {
  if (call == nullptr || call->kind != NK_FLST || call->count != 2) return -1;
  const sql_node* name = call->child[0];
  if (name == nullptr || name->kind != NK_FNAM) return -1;
  const std::string n(as_name(name)->name, static_cast<size_t>(as_name(name)->length));
  if (n == "COUNT") return 0x101;
  if (n == "MAX") return 0x505;
  if (n == "MIN") return 0x606;
  if (n == "SUM") return 0x808;
  return -1;
}
inline const void* on_sqlstnm(int32_t code) {
  static const char sum[10] = "SUM     ";
  static const char other[10] = "STAT    ";
  return (code & 0xFF) == 8 ? sum : other;
}

class TypingTest : public tree_test::TreeTest {
 public:
  // Open to the case tables' builders.
  using TreeTest::column;
  using TreeTest::litc;
  using TreeTest::litn;
  using TreeTest::name_leaf;
  using TreeTest::node;

 protected:
  void SetUp() override {
    TreeTest::SetUp();
    hook(477, 41, reinterpret_cast<void*>(&on_sqlstat));
    hook(477, 43, reinterpret_cast<void*>(&on_sqlstnm));
    gcb->opts.reduce_put_mode = 1;
  }

 public:
  sql_node* date(double v) {
    sql_node* n = litn(v);
    as_litn(n)->datetime = LITN_DATE;
    return n;
  }
  sql_node* fnam(const char* name, std::vector<sql_node*> args) {
    std::vector<sql_node*> children{name_leaf(NK_FNAM, name)};
    children.insert(children.end(), args.begin(), args.end());
    return node(NK_FLST, children);
  }

 protected:
  // A query step: select list, FROM, optional WHERE; its tag set given.
  sql_node* step(uint16_t kind, std::vector<sql_node*> items, std::vector<sql_node*> from,
                 sql_node* where = nullptr, tagset_bits tags = {}) {
    sql_node* s = node(kind, {node(NK_OBJ, items), node(NK_FROM, from)});
    if (where != nullptr) sqlset(gcb, s, 2, where);
    s->tags = tags;
    return s;
  }
  sql_node* statement(uint16_t kind, sql_node* query) {
    sql_node* st = node(kind, {query});
    gcb->current_stmt = st;
    return st;
  }
  sql_node* correlated(const char* name, int32_t number, ds_ref* t) {
    sql_node* n = column(name, number, t);
    as_sym(n)->flags |= 0x2;
    return n;
  }
  static sql_node* kid(sql_node* n, int i) { return node_child(n, i); }
};

}  // namespace typing_test
