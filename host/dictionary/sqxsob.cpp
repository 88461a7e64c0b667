// The dictionary-table operator (SOB steps): its installer fills the step's methods.
// Open reads the whole table from the libraries (the tables are small and a statement
// sees them as they were at its open); the conditions planning left in the step (slot 2)
// are tested on each row's record image, and a row that passes is laid into the step's
// produced row, every column found by its symbol's name among the table's columns.
#include <algorithm>
#include <cstring>
#include <new>

#include "records/qxst.h"
#include "records/sqlgcb.h"
#include "host/abi/m197_debug.h"
#include "host/dictionary/dictionary.h"
#include "host/kernel/kernel.h"
#include "host/sqlsvc/sqweval.h"
#include "records/sql_node.h"
#include "records/sql_symbol.h"

namespace qen::host::dict {
namespace {

struct sob_state {
  int32_t table = 0;
  table_rows rows;
  std::vector<int32_t> columns;  // column-list index of each produced column
  std::vector<uint8_t> image;     // record image of the row being tested
  size_t next = 0;
  bool opened = false;
};

// A column leaf of the step's conditions: a SYM by its symbol's name, a NAME by its own.
int32_t condition_column(void* context, const sql_node* leaf, sqlsvc::where_column* out) {
  auto* s = static_cast<sob_state*>(context);
  std::string_view name;
  if (leaf->kind == NK_SYM) {
    const sql_symbol* sym = as_sym(leaf)->symbol;
    if (sym == nullptr) return -1;
    name = std::string_view(sym->name, sym->name_length);
  } else if (leaf->kind == NK_NAME) {
    const auto* n = as_name(leaf);
    name = std::string_view(n->name, static_cast<size_t>(std::max<int16_t>(n->length, 0)));
  } else {
    return -1;
  }
  int32_t c = find_column(s->table, name);
  if (c < 0) return -1;
  int32_t length = column_list()[c].length;
  out->offset = column_offset(s->table, c);
  out->length = length < 0 ? 8 : length;
  out->type = length < 0 ? 1 : 2;
  return 0;
}

sob_state* state_of(sql_node* node) { return static_cast<sob_state*>(qx_step(node)->op_state); }

int32_t fail(sql_node* node, const char* what) {
  QxSt* step = qx_step(node);
  xebug("SQL detected an internal inconsistency: the dictionary-table operator %s.", what);
  if (step->gcb != nullptr) step->gcb->status_flags |= SQ_INTERNAL;
  return QX_INTERNAL;
}

// The step's conditions (slot 2), when any remain to be tested here.
bool has_condition(sql_node* node) {
  sql_node* c = node_child(node, 2);
  return c != nullptr && c->kind != NK_NULL;
}

int32_t sob_init(sql_node* node, int32_t status) {
  QxSt* step = qx_step(node);
  if (step->op_state == nullptr) step->op_state = new (std::nothrow) sob_state;
  return step->op_state == nullptr ? QX_NO_MEMORY : status;
}

int32_t sob_open(sql_node* node, int32_t status) {
  QxSt* step = qx_step(node);
  if (step->op_state == nullptr && sob_init(node, 0) != 0) return QX_NO_MEMORY;
  sob_state* s = state_of(node);
  sql_node* leaf = node_child(node, 1);
  if (leaf == nullptr || leaf->kind != NK_SOBT) return fail(node, "has no dictionary table");
  s->table = as_sobt(leaf)->dictionary;
  s->columns.clear();
  for (int32_t i = 0; i < step->produced_count; ++i) {
    const sql_symbol* sym = step->produced[i].symbol;
    int32_t c = sym == nullptr ? -1 : find_column(s->table, std::string_view(sym->name, sym->name_length));
    if (c < 0) return fail(node, "was asked for a column its table does not have");
    s->columns.push_back(c);
  }
  int32_t code = read_rows(s->table, &s->rows);
  if (code < 0) {
    xebug("ERROR: The dictionary table could not be read (code %X).", static_cast<unsigned>(code));
    return QX_ERROR;
  }
  s->image.assign(static_cast<size_t>(record_length(s->table)), 0);
  s->next = 0;
  s->opened = true;
  step->end_of_data = 0;
  return status;
}

int32_t sob_get_next(sql_node* node, int32_t) {
  QxSt* step = qx_step(node);
  sob_state* s = state_of(node);
  if (s == nullptr || !s->opened) return fail(node, "was read before it was opened");
  for (;; ++s->next) {
    if (s->next >= s->rows.rows.size()) {
      step->end_of_data = 1;
      return QX_EOF;
    }
    if (!has_condition(node)) break;
    record_image(s->rows, s->next, s->image.data());
    sqlsvc::eval_input in{node_child(node, 2), s->image.data(), &condition_column, s, global()->std_missing};
    sqlsvc::eval_result r = sqlsvc::evaluate(in);
    if (r.rc < 0) {
      xebug("ERROR: A condition on a dictionary table could not be evaluated (code %X).",
            static_cast<unsigned>(r.rc));
      return QX_ERROR;
    }
    if (r.truth) break;
  }
  auto* row = static_cast<uint8_t*>(step->produced_row);
  if (row != nullptr)
    for (int32_t i = 0; i < step->produced_count; ++i) {
      const step_column& col = step->produced[i];
      put_cell(s->rows, s->next, s->columns[static_cast<size_t>(i)], row + col.offset, col.length);
    }
  ++s->next;
  return QX_ROW;
}

// A reopen reads the tables again: a correlated use sees what the libraries hold now.
int32_t sob_reopen(sql_node* node, int32_t status) { return sob_open(node, status); }

int32_t sob_rewind(sql_node* node, int32_t status) {
  sob_state* s = state_of(node);
  if (s != nullptr) s->next = 0;
  qx_step(node)->end_of_data = 0;
  return status;
}

int32_t sob_close(sql_node* node, int32_t status) {
  sob_state* s = state_of(node);
  if (s != nullptr) {
    s->rows.rows.clear();
    s->rows.rows.shrink_to_fit();
    s->opened = false;
  }
  return status;
}

int32_t sob_term(sql_node* node, int32_t status) {
  QxSt* step = qx_step(node);
  delete static_cast<sob_state*>(step->op_state);
  step->op_state = nullptr;
  return status;
}

int32_t sob_status(sql_node*, int32_t status) { return status; }

int32_t sob_read_only(sql_node* node, int32_t) { return fail(node, "was asked to change a read-only table"); }

void host_sqxsob(sql_node* node) {
  QxSt* step = qx_step(node);
  if (step->name[0] == '\0') std::strncpy(step->name, "sqxsob", sizeof step->name);
  qx_methods& m = step->m;
  for (qx_slot slot : kQxSlots)
    if (slot != &qx_methods::unused17) m.*slot = &sob_status;
  m.init = &sob_init;
  m.open = m.iopen = &sob_open;
  m.reopen = &sob_reopen;
  m.get_next = &sob_get_next;
  m.rewind = &sob_rewind;
  m.close = &sob_close;
  m.term = m.uterm = &sob_term;
  for (qx_slot slot : {&qx_methods::open_vu, &qx_methods::add, &qx_methods::del, &qx_methods::update,
                       &qx_methods::uforce, &qx_methods::esoadd, &qx_methods::esodel, &qx_methods::esoupd,
                       &qx_methods::esoforc})
    m.*slot = &sob_read_only;
}

registrar r([] { QEN_PROVIDE(sqxsob, &host_sqxsob); });

}  // namespace
}  // namespace qen::host::dict
