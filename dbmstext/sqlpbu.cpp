// Questions the planner's push-down marks and the query writers ask of a plan step:
// whether its WHERE consists only of conditions that the outer-join rewrites moved there
// (`sqlpbu`, export slot 14), and whether its select list carries summary columns carried
// up from a lower query (`sqlsha`, export slot 15) or the host's temporary names of
// summary results (`sqlsht`). A step whose WHERE was wholly moved can be written as a bare
// table reference; one whose list carries summaries cannot.
#include "dbmstext/sqlpbu.h"

#include <cstring>

#include "dbmstext/txt2.h"
#include "records/sql_node.h"
#include "records/sql_symbol.h"

namespace {

constexpr uint32_t kMoved = 0x1000 | 0x2000;  // moved out of an ON, or from a WHERE into an outer join
constexpr uint32_t kSummaryColumn = 0x1;     // symbol class: a carried-up summary result

// The host's temporary names of summary results begin with "#TEM".
bool temporary_name(const sql_symbol* s) { return s->name_length > 3 && std::strncmp(s->name, "#TEM", 4) == 0; }

// 1 when `test` holds for a SYM item of the step's select list (in order, through the
// continuation blocks); 0 without a select list.
template <class Test>
int32_t any_select_item(sql_node* step, Test test) {
  sql_node* list = dbtext::kid(step, 0);
  const int32_t n = dbtext::kid_count(list);
  for (int32_t i = 0; i < n; ++i) {
    const sql_node* item = dbtext::kid(list, i);
    if (item == nullptr || item->kind != NK_SYM || as_sym(item)->symbol == nullptr) continue;
    if (test(item, as_sym(item)->symbol)) return 1;
  }
  return 0;
}

}  // namespace

int32_t sqlpbu(SQLGCB*, sql_node* step) {
  sql_node* where = dbtext::kid(step, 2);
  if (where == nullptr) return 0;
  if ((where->flags & kMoved) != 0) return 1;
  if (where->kind != NK_LAND) return 0;
  const int32_t n = dbtext::kid_count(where);
  for (int32_t i = 0; i < n; ++i) {
    const sql_node* c = dbtext::kid(where, i);
    if (c == nullptr || (c->flags & kMoved) == 0) return 0;
  }
  return n > 0 ? 1 : 0;
}

int32_t sqlsha(SQLGCB*, sql_node* step, int32_t strict) {
  return any_select_item(step, [strict](const sql_node* item, const sql_symbol* s) {
    return s->kind == SYMK_M && (s->symbol_class & kSummaryColumn) != 0 &&
           (as_sym(item)->flags & dbtext::kSymExpressionMark) != 0 && (strict == 0 || !temporary_name(s));
  });
}

int32_t sqlsht(SQLGCB*, sql_node* step) {
  return any_select_item(step, [](const sql_node*, const sql_symbol* s) { return temporary_name(s); });
}
