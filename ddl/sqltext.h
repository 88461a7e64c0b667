// The log's SQL-text printer: a statement tree written back as SQL text of our own
// dialect into the log, so that a user can read what the system understood. The frame,
// expressions, leaves and names are in sqltext.cpp; queries, statements and the other
// special forms in say_special.cpp. The printer never refuses a tree: what it cannot
// write it marks in the text.
#pragma once
#include <cstdint>

struct SQLGCB;
struct sql_node;
struct sql_symbol;
struct ds_ref;
struct table_ident;
struct format_spec;

// One row of the operator text table.
struct optext_entry {
  char text[14];   // NUL-terminated, blank padded; handed to the log as the format
  uint16_t kind;
  uint16_t form;   // OPF_*
  uint16_t paren;  // 0 never, 1 when nested, 2 always
};
enum : uint16_t { OPF_INFIX = 0, OPF_POSTFIX = 1, OPF_PREFIX = 2, OPF_SPECIAL = 3 };
extern const optext_entry sqloprep[47];

int32_t sqltext(SQLGCB* gcb, sql_node* tree);
void say_tree(SQLGCB* gcb, sql_node* tree);
void say_expr(SQLGCB* gcb, sql_node* node, int32_t depth);
void say_leaf(SQLGCB* gcb, sql_node* leaf);
void say_name(SQLGCB* gcb, const char* name, int32_t length, const ds_ref* ref, uint32_t flags);
void say_agfun(SQLGCB* gcb, const sql_symbol* summary);
void say_syma(SQLGCB* gcb, sql_node* sym_leaf);
void say_modf(SQLGCB* gcb, const sql_symbol* symbol);
void say_char(SQLGCB* gcb, const char* text, int32_t length);
void say_format(SQLGCB* gcb, const format_spec* format);
void comma_list(SQLGCB* gcb, sql_node* node, int32_t n);
void say_subc(SQLGCB* gcb, int32_t number, int32_t depth);
// A plain name, between double quotes when names are quoted, else as a name literal
// when it is not a plain name.
void say_plain_name(SQLGCB* gcb, const char* name, int32_t length);
// The inline view whose query is being written: a column named through an inline view is
// qualified by a view visible where it stands, never by one that encloses it.
void enter_view_text(const sql_node* view);
void leave_view_text();
// The name a view is written and its columns qualified by: its alias, else its own name.
void view_text_name(const table_ident& name, const char** text, int32_t* length);

// Special forms.
void say_special(SQLGCB* gcb, sql_node* node, sql_node* order_by, int32_t distinct, sql_node* libnames);
void say_selop(SQLGCB* gcb, sql_node* node, sql_node* order_by);
void say_obj(SQLGCB* gcb, sql_node* query);
void say_aggr(SQLGCB* gcb, sql_node* aggr, sql_node* order_by, int32_t distinct);
void say_one_view(SQLGCB* gcb, sql_node* view);
void say_update(SQLGCB* gcb, sql_node* supd);
void say_extr(SQLGCB* gcb, sql_node* extr, int32_t column);
void say_libname_list(SQLGCB* gcb, sql_node* list, int32_t unused, int32_t tab);

// Child i of a node, continuation blocks included; null past the count.
sql_node* text_child(sql_node* n, int32_t i);
