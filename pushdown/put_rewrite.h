// What both passes of the PUT reduction share: reading the tree around a PUT call, and
// putting the condition text that the label reduction wrote in place of the node it
// replaces (parsed as a predicate, its names replaced by PUT's argument, typed).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct SQLGCB;
struct sql_node;
struct sql_symbol;
struct format_spec;
struct fmt_reduce_request;

namespace put_rewrite {

struct site {
  sql_node* parent;
  int32_t slot;
  sql_node* node;
};

int32_t children(const sql_node* n);
sql_node* child(sql_node* n, int32_t i);
// Whether the node is a call of the named function (its name leaf typed or not).
bool calls(sql_node* call, const char* name);
// The steps whose WHERE (child 2) and HAVING (child 4) the passes look at.
std::vector<sql_node*> condition_steps(SQLGCB* gcb);
// The format operand as text: DATE9., GRADE., DOLLAR12.2.
std::string format_text(const format_spec& f);
// The one table column of an expression argument; null when the expression holds
// anything a copy of it could not stand for (a subquery, a summary, another table).
const sql_symbol* expression_column(SQLGCB* gcb, sql_node* argument);
// The request for a PUT call: the format, the name standing for its argument, the
// table's flag and value limit. False when the argument is not one table's column (or an
// expression on one) or when the table may not be reduced.
bool prepare_request(SQLGCB* gcb, sql_node* put, fmt_reduce_request* r, bool* expression);
// The node (a function call) made into a leaf of that kind, its children freed.
void become_leaf(SQLGCB* gcb, sql_node* node, uint16_t kind);
// Every place below root whose node `wanted` picks; the walk does not enter those.
std::vector<site> sites_below(sql_node* root, bool (*wanted)(sql_node* node));
// Parses the text, replaces its names by PUT's argument (a copy of the column's node, or
// a deep copy of the expression), types it and stores it in the parent's slot in place
// of `old`, which is freed. False, with nothing changed, when the text does not parse.
bool install(SQLGCB* gcb, const fmt_reduce_request& r, const std::string& text, sql_node* put, bool expression,
             sql_node* parent, int32_t slot, sql_node* old);

}  // namespace put_rewrite
