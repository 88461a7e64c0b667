// Temporary select items: an expression given a generated (or given) name and an A
// symbol, as a bare SYM leaf or inside a new ASGN.
#include <cstring>

#include "driver/sqlgcb.h"
#include "host/abi/m037_nodes.h"
#include "semantic/sqlrewr.h"
#include "semantic/sqlsym.h"
#include "semantic/sqltree.h"

sql_node* sqltmx(SQLGCB* gcb, sql_node* expression, const char* name, int32_t name_length,
                 sql_node* parent, int32_t index) {
  sql_node* node = sqlaloc(gcb, 0);
  if (name == nullptr) {
    name = sqltemp(gcb, 'A');
    name_length = static_cast<int32_t>(std::strlen(name));
  }
  leaf_set_name(node, name, name_length);
  as_name(node)->number = ++gcb->temp_symbol_number;
  sql_symbol* symbol = sqlsyma(gcb, node, expression, nullptr, 0, nullptr, nullptr, 0, 0);
  // The item stands for its expression: it covers the tables the expression reads, so
  // that the demand of a join's inputs sees it as no constant.
  if (symbol != nullptr && expression != nullptr) {
    symbol->tags = expression->tags;
  }
  as_sym(node)->flags |= 0x4;
  if (parent != nullptr) sqlset(gcb, parent, index, node);
  return node;
}

sql_node* sqltmxa(SQLGCB* gcb, sql_node* expression, const char* name, int32_t name_length,
                  sql_node* parent, int32_t index) {
  sql_node* sym = sqltmx(gcb, expression, name, name_length, nullptr, 0);
  if (parent != nullptr) {
    sql_node* asgn = sqlaloc(gcb, NK_ASGN);
    sqlset(gcb, asgn, 0, sym);
    sqlset(gcb, asgn, 1, expression);
    sqlset(gcb, parent, index, asgn);
  }
  return sym;
}
