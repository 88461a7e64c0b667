// The data-flow pass's questions about trees, select lists and table references: where
// an alias is defined, whether a column is on a select list, whether an expression is
// constant or CALCULATED, and whether an external DBMS can evaluate a construct. They
// read the tree and the symbols and change nothing.
#pragma once
#include <cstdint>

struct SQLGCB;
struct sql_node;
struct sql_symbol;
struct ds_ref;

// Alias tests.
sql_node* getAliasDefinedAtLevel(sql_node* sym, sql_node* list, int32_t exact);
int32_t isAliasDefinedAtLevel(sql_node* sym, sql_node* list, int32_t exact);
sql_node* getAliasDefinedAtLowerLevel(sql_node* sym, sql_node* step, int32_t exact);
int32_t isAliasDefinedAtLowerLevel(sql_node* sym, sql_node* step, int32_t exact);
int32_t isAliasDefinedInSubtree(SQLGCB* gcb, sql_node* sym, sql_node* tree, int32_t exact);
int32_t isExprSymDefinedAtLowerLevel(SQLGCB* gcb, sql_node* expression, sql_node* step, int32_t exact);
int32_t isAliasSymOnTree(SQLGCB* gcb, const sql_symbol* symbol, sql_node* tree);
int32_t isAliasOnTree(SQLGCB* gcb, sql_node* sym, sql_node* tree);
int32_t isAliasOnWhereOrErlyAtLowerLevel(SQLGCB* gcb, sql_node* sym, sql_node* step);
int32_t findCalcAlias(SQLGCB* gcb, sql_node* tree, const sql_symbol* symbol);
int32_t isAliasUsedAsCalcInObjList(SQLGCB* gcb, sql_node* list, const sql_symbol* symbol);
int32_t isConstDefinedAtLevel(const sql_node* literal, sql_node* step);

// Column-match tests.
sql_node* match_sym(const sql_symbol* symbol, sql_node* item);
int32_t same_syms(const sql_node* a, const sql_node* b);
int32_t on_aux(sql_node* node, int32_t slot, const sql_node* sym, int32_t alias_only);
int32_t on_OBJ_clause(sql_node* step, const sql_node* sym);
sql_node* get_matching_modvar(const sql_symbol* symbol, sql_node* list, const sql_node* start);
int32_t matching_modvar(const sql_symbol* symbol, sql_node* list, const sql_node* start);
int32_t cntMatchingVarInObj(const sql_symbol* symbol, sql_node* node);

// Construct and engine tests.
int32_t isaConstExpr(SQLGCB* gcb, sql_node* expression);
int32_t isaCalcExpr(SQLGCB* gcb, sql_node* expression);
int32_t isaCorrSym(SQLGCB* gcb, sql_node* tree, const sql_node* sym);
ds_ref* findDBIEng(SQLGCB* gcb, const sql_node* node);
int32_t stepUsesDBIEng(SQLGCB* gcb, const sql_node* step);
ds_ref* findPLOVEng(SQLGCB* gcb, const sql_node* node);
int32_t isaDBISymbol(SQLGCB* gcb, sql_node* expression);
int32_t isaIPFunc(const ds_ref* table, const char* name, int32_t length);
int32_t isaOkFunc(SQLGCB* gcb, const sql_node* node);
int32_t isaQENism(SQLGCB* gcb, const sql_node* sym, const sql_symbol* symbol);
