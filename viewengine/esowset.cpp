// WHERE push-down into an open view (`esowset`): a procedure that reads a view with a
// WHERE clause hands the clause to the engine, which splits it into its AND conjuncts
// and attaches each conjunct it can prove safe to the table scan of the one table the
// conjunct reads, deep inside the view's plan; the scan installs it in the data set with
// its own WHEREs. The host is told whether the whole clause went in (0) or whether it
// must still apply the clause itself (0x1F805). A new clause first takes back what the
// previous one attached.
//
// A conjunct goes in only when every node of it is of a kind the table's WHERE can
// evaluate, every column it names is a column of the view that is plainly one table
// column, all of them of one table, and the way from the view's top step down to that
// table's scan passes only filters, sorts, distinct steps and inner joins.
#include <cstring>
#include <vector>

#include "host/abi/m037_nodes.h"
#include "host/abi/m477_sqx.h"
#include "records/esdcb.h"
#include "records/qxst.h"
#include "records/sql_node.h"
#include "records/sql_symbol.h"
#include "runtime/wzstcmp.h"
#include "viewengine/esdcb_access.h"
#include "viewengine/esdriver.h"
#include "viewengine/esengine.h"

namespace {

using namespace qen::esql;

constexpr int32_t kOpNewWhere = 44;
constexpr uint32_t kNoPushdown = 0x08000000u;

// The kinds a pushed conjunct may be built of.
bool qualifying_kind(int32_t kind) {
  switch (kind) {
    case 1: case 2: case 3: case 220: case 221: case 222: case 240: case 241: case 242: case 243: case 244:
    case 245: case 246: case 247: case 248: case 249: case 250: case 251: case 252: case 255: case 256:
    case 260: case 261: case 262: case 263: case 264: case 265: case 270: case 271: case 272: case 273:
    case 274: case 275: case 280: case 281: case 282: case 283: case 284: case 286: case 300: case 320:
    case 360: case 361: case 362: case 363: case 380:
      return true;
    default:
      return false;
  }
}

// The table column a view column plainly is (through select items and carried-up
// columns), or null.
const sql_symbol* recast_as_table_column(const sql_symbol* s) {
  for (int depth = 0; s != nullptr && depth < 64; ++depth) {
    if (s->kind == SYMK_V) return s;
    const sql_node* n = nullptr;
    if (s->kind == SYMK_A) n = static_cast<const sql_node*>(s->owner);
    else if (s->kind == SYMK_M) n = static_cast<const sql_node*>(s->word3);
    if (n == nullptr || n->kind != NK_SYM) return nullptr;
    s = as_sym(n)->symbol;
  }
  return nullptr;
}

// The view column a NAME of the host's clause names: by name (a name the column list
// gave with "_" for the plan's "#" matches either way).
const sql_symbol* view_column(const QxSt* root, const leaf_name* name) {
  for (int32_t i = 0; i < root->produced_count; ++i) {
    const sql_symbol* s = root->produced[i].symbol;
    if (s == nullptr || s->name_length != name->length || name->length <= 0) continue;
    if (wzstcmn(s->name + 1, s->name_length - 1, name->name + 1, name->length - 1, 0) != 0) continue;
    const char a = s->name[0], b = name->name[0];
    const bool hash = (a == '#' || a == '_') && (b == '#' || b == '_');
    if (hash || wzstcmn(&a, 1, &b, 1, 0) == 0) return s;
  }
  return nullptr;
}

struct placed_name {
  sql_node* node;
  const sql_symbol* column;  // the table column it reads
};

// Whether every node qualifies; collects its NAMEs with the table columns they read.
bool collect(const QxSt* root, sql_node* n, std::vector<placed_name>* names, int depth = 0) {
  if (n == nullptr || depth > 256 || !qualifying_kind(n->kind)) return false;
  if (n->kind == NK_NAME) {
    const sql_symbol* v = view_column(root, as_name(n));
    const sql_symbol* column = v != nullptr ? recast_as_table_column(v) : nullptr;
    if (column == nullptr) return false;
    names->push_back({n, column});
    return true;
  }
  if (!holds_children(n)) return true;
  if (n->count == 0 && n->kind != NK_LITN && n->kind != NK_LITC) return false;
  for (int32_t i = 0; i < n->count; ++i)
    if (!collect(root, sqwget(n, i), names, depth + 1)) return false;
  return true;
}

// Whether the scan delivers every table column the conjunct reads.
bool scan_reads(const QxSt* scan, const std::vector<placed_name>& names) {
  for (const placed_name& p : names) {
    bool found = false;
    for (int32_t i = 0; i < scan->produced_count && !found; ++i) {
      const sql_symbol* s = scan->produced[i].symbol;
      if (s != nullptr && s->kind == SYMK_M) s = stood_for(s);
      found = s == p.column;
    }
    if (!found) return false;
  }
  return true;
}

// The scan below `node` that can take the conjunct, or null.
QxSt* find_scan(sql_node* node, const std::vector<placed_name>& names, int depth = 0) {
  if (node == nullptr || depth > 64) return nullptr;
  QxSt* step = qx_step(node);
  if (step == nullptr) return nullptr;
  switch (node->kind) {
    case NK_SRC:
      return (node->flags & kNoPushdown) == 0 && scan_reads(step, names) ? step : nullptr;
    case NK_FIL:
    case NK_UNIQ:
    case NK_SORT:
    case NK_STJ:
      return find_scan(sqwget(node, 1), names, depth + 1);
    case NK_JOIN: {
      sql_node* inputs = sqwget(node, 1);
      if (inputs == nullptr || !holds_children(inputs)) return nullptr;
      for (int32_t i = 0; i < inputs->count; ++i)
        if (QxSt* s = find_scan(sqwget(inputs, i), names, depth + 1)) return s;
      return nullptr;
    }
    default:
      return nullptr;
  }
}

// Binds the conjunct's names to the table's columns.
void fixup_names(const std::vector<placed_name>& names) {
  for (const placed_name& p : names) {
    leaf_name* n = as_name(p.node);
    leaf_set_name(p.node, p.column->name, p.column->name_length);
    n->number = p.column->number;
  }
}

void stick_conjunct(SQLGCB* gcb, QxSt* scan, sql_node* conjunct) {
  if (scan->extra_where == nullptr) {
    scan->extra_where = conjunct;
  } else if (scan->extra_where->kind == NK_LAND) {
    sqlset(gcb, scan->extra_where, -1, conjunct);
  } else {
    sql_node* land = sqlaloc(gcb, NK_LAND);
    sqlset(gcb, land, 0, scan->extra_where);
    sqlset(gcb, land, 1, conjunct);
    scan->extra_where = land;
  }
  scan->attach_extra_where = 1;
}

// Takes back every conjunct attached before.
void undo(ESDCB* es) {
  SQLGCB* gcb = &es->common;
  for (QxSt* st = gcb->step_chain; st != nullptr; st = st->older) {
    if (st->extra_where == nullptr) continue;
    sqlfret(gcb, &st->extra_where);
    st->extra_where = nullptr;
    st->attach_extra_where = 1;
  }
}

int32_t count_names(const sql_node* n, int depth = 0) {
  if (n == nullptr || depth > 256) return 0;
  if (n->kind == NK_NAME) return 1;
  if (!holds_children(n)) return 0;
  int32_t total = 0;
  for (int32_t i = 0; i < n->count; ++i) total += count_names(sqwget(const_cast<sql_node*>(n), i), depth + 1);
  return total;
}

int32_t try_to_push_where_into_view(ESDCB* es, sql_node* tree) {
  SQLGCB* gcb = &es->common;
  undo(es);
  const int32_t e = es_run(es, nullptr, 0, kOpNewWhere);
  if (e < 0) return ret_val(es);
  if (tree == nullptr || count_names(tree) == 0) return kNotAllPushed;
  sql_node* copy = sqlcpy(gcb, tree);
  if (copy->kind != NK_LAND) {
    sql_node* land = sqlaloc(gcb, NK_LAND);
    sqlset(gcb, land, 0, copy);
    copy = land;
  }
  bool all = true;
  sql_node* top = node_child(gcb->current_stmt, 0);
  for (int32_t i = 0; i < copy->count; ++i) {
    sql_node* conjunct = sqwget(copy, i);
    std::vector<placed_name> names;
    QxSt* scan = nullptr;
    if (conjunct != nullptr && collect(es->plan_root, conjunct, &names) && !names.empty())
      scan = find_scan(top, names);
    if (scan == nullptr) {
      all = false;
      continue;
    }
    fixup_names(names);
    sqlset(gcb, copy, i, nullptr);
    stick_conjunct(gcb, scan, conjunct);
  }
  sqlfret(gcb, &copy);
  return all ? 0 : kNotAllPushed;
}

}  // namespace

int32_t esowset(open_record* record, sql_node* tree) {
  ESDCB* es = esdcb_of(record);
  if (es == nullptr) return kNotAvailable;
  es->engine_code = 0;
  es->last_host_code = 0;
  es->host_request = nullptr;
  es->pushed_where = tree;
  es->pushed_flag = tree != nullptr ? 1 : 0;
  const int32_t pushed = try_to_push_where_into_view(es, tree);
  if (pushed < 0) return pushed;
  // Reading starts again from the first row.
  if (const int32_t p = es_point_first(es, record); p != 0) return p;
  const int32_t answer = es_answer(es);
  return answer != 0 ? answer : pushed;
}
