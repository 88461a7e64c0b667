// Test support for the column-demand routines of the data-flow pass: hand-made symbols
// and steps with their tag sets, the driver's child reader stood in for, the object
// factory of the host, and a log of the messages with the values of those that carry
// positions.
#pragma once
#include <cstdarg>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "host/abi/m047_objfactory.h"
#include "planner/dfr.h"
#include "tests/planner/planner_support.h"
#include "tests/semantic/tree_support.h"

namespace dfr_test {

struct logged {
  int32_t number;
  int32_t first;
  int32_t second;
};
inline std::vector<logged>* g_log = nullptr;
inline std::vector<std::string>* g_lines = nullptr;

inline int32_t on_xpmlog(int32_t number, va_list args) {
  logged l{number, 0, 0};
  if (number == 101 || number == 102) {
    l.first = va_arg(args, int32_t);
    l.second = va_arg(args, int32_t);
  }
  g_log->push_back(l);
  return 0;
}
inline int32_t on_xpslog(const char* format, va_list) {
  g_lines->emplace_back(format);
  return 0;
}
using planner_test::on_sqwget;

class DemandTest : public tree_test::TreeTest {
 protected:
  void SetUp() override {
    TreeTest::SetUp();
    g_log = &log;
    g_lines = &lines;
    hook(30, xpmlog_slot, reinterpret_cast<void*>(&on_xpmlog));
    hook(30, xpslog_slot, reinterpret_cast<void*>(&on_xpslog));
    hook(477, 50, reinterpret_cast<void*>(&on_sqwget));
    gcb->opts.long_list_threshold = 200;
    xobinit(&gcb->object_factory, 0);
  }
  void TearDown() override {
    release_assoc_arrays(gcb);
    g_log = nullptr;
    g_lines = nullptr;
    TreeTest::TearDown();
  }

  int count(int32_t number) const {
    int n = 0;
    for (const logged& l : log) n += l.number == number;
    return n;
  }

  sql_symbol* symbol(uint16_t kind, const char* name, std::initializer_list<int32_t> tables = {1}, uint16_t type = 1,
                     uint16_t length = 8) {
    sql_symbol* s = planner_test::make_symbol(gcb, kind, name, type, length);
    s->tags = tags_of(tables);
    s->number = ++numbers;
    return s;
  }
  // An alias defined by `definition`, with its tag set.
  sql_symbol* alias(const char* name, sql_node* definition) {
    sql_symbol* s = symbol(SYMK_A, name, {});
    s->owner = definition;
    s->tags = definition->tags;
    return s;
  }
  sql_node* sym(sql_symbol* s, uint32_t flags = 0) {
    sql_node* n = sqlaloc(gcb, NK_SYM);
    sqlsymx(n, s);
    as_sym(n)->flags = flags;
    return n;
  }
  sql_node* marked(sql_symbol* s) { return sym(s, kSymDemanded); }
  // An expression node whose tag set is its operands'.
  sql_node* expr(uint16_t kind, std::vector<sql_node*> children) {
    sql_node* n = node(kind, children);
    for (sql_node* c : children) xowxtgu(&n->tags, &c->tags);
    return n;
  }
  sql_node* obj(std::vector<sql_node*> items = {}) {
    sql_node* n = node(NK_OBJ, items);
    for (sql_node* c : items) xowxtgu(&n->tags, &c->tags);
    return n;
  }
  sql_node* asgn(sql_symbol* target, sql_node* definition, uint32_t flags = kSymDemanded) {
    return node(NK_ASGN, {sym(target, flags), definition});
  }
  sql_node* step(uint16_t kind, std::vector<sql_node*> children, std::initializer_list<int32_t> tables = {1}) {
    sql_node* n = node(kind, children);
    n->tags = tags_of(tables);
    return n;
  }
  // A table scan with an empty select list.
  sql_node* scan(std::initializer_list<int32_t> tables = {1}) {
    sql_node* table = sqlaloc(gcb, NK_TABL);
    table->tags = tags_of(tables);
    return step(NK_SRC, {obj(), table}, tables);
  }

  static sql_node* child(sql_node* n, int32_t i) { return on_sqwget(n, i); }
  // The symbols of a list's items, in order (an ASGN by its target).
  static std::vector<sql_symbol*> symbols(sql_node* list) {
    std::vector<sql_symbol*> out;
    for (int32_t i = 0; list != nullptr && i < list->count; ++i) {
      sql_node* item = child(list, i);
      if (item != nullptr && item->kind == NK_ASGN) item = child(item, 0);
      out.push_back(item != nullptr && item->kind == NK_SYM ? as_sym(item)->symbol : nullptr);
    }
    return out;
  }
  static bool is_marked(sql_node* n) {
    if (n != nullptr && n->kind == NK_ASGN) n = child(n, 0);
    return n != nullptr && n->kind == NK_SYM && (as_sym(n)->flags & kSymDemanded) != 0;
  }

  std::vector<logged> log;
  std::vector<std::string> lines;
  int32_t numbers = 0;
};

}  // namespace dfr_test
