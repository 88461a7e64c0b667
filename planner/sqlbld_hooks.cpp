// The places where planning calls its other passes: a hook calls the pass where it is
// built; the implicit pass-through may take a whole statement, and the
// updatability test of a view the engine opens answers in the engine's block.
#include "records/qxst.h"
#include "records/sqlgcb.h"
#include "host/abi/m477_sqx.h"
#include "planner/sqlbld.h"
#include "planner/sqlbld_hash.h"
#include "planner/sqllst.h"
#include "planner/sqlpjd.h"
#include "pushdown/sqlpsel.h"
#include "host/abi/m030_supervisor.h"
#include "host/abi/m053_sqlu.h"
#include "host/abi/m037_nodes.h"
#include "host/abi/m037_services.h"
#include "host/abi/m197_debug.h"
#include "records/sql_node.h"

// Implicit pass-through (sqlpsel): a statement the database ran whole sets the text
// state's TS_HANDED_WHOLE, which ends planning.
void plan_hook_pass_through(SQLGCB* gcb) { sqlpsel(gcb); }

// Pre-plan rewrites (sqlpbrn): its result starts the accumulated result.
int32_t sqlpbrn(SQLGCB* gcb);
int32_t plan_hook_in_lookup(SQLGCB* gcb) { return sqlpbrn(gcb); }

// Join determination and join order (sqlpjd).
void plan_hook_join_determination(SQLGCB* gcb) { sqlpjd(gcb); }

// The list toolkit's operation table (sqllsti), filled for the statement.
list_ops* plan_hook_list_ops(SQLGCB* gcb) {
  auto* table = static_cast<list_ops*>(sqlmem(gcb, static_cast<int32_t>(sizeof(list_ops)), 2));
  sqllsti(table);
  return table;
}

// View-updatability test of a view the engine opens (sqlpupd): the answer goes into the
// engine's control block; planning goes on either way.
int32_t sqlpupd(SQLGCB* gcb, sql_node* stmt);
int32_t plan_hook_view_update(SQLGCB* gcb) { return sqlpupd(gcb, gcb->current_stmt); }

// A comparison with an ANY or ALL subquery becomes a SUBA step (do_anyall).
int32_t do_anyall(SQLGCB* gcb, sql_node* comparison, sql_node* item);
int32_t plan_hook_anyall(SQLGCB* gcb, sql_node* comparison, sql_node* subquery) {
  return do_anyall(gcb, comparison, subquery);
}

// Sort and hash optimisation (sqlpooi): sorts the input's order already satisfies go;
// the hash joins were chosen with the join methods, and the pool that reserved their
// partition pages ends here.
void sqlpooi(SQLGCB* gcb);
void plan_hook_sort_optimisation(SQLGCB* gcb) {
  sqlpooi(gcb);
  end_hash_pool(gcb);
}

// The subquery item's own step (do_subcall).
int32_t do_subcall(SQLGCB* gcb, sql_node* item, QxSt* enclosing, list_ops* ops);
int32_t plan_hook_subcall(SQLGCB* gcb, sql_node* item, QxSt* enclosing, list_ops* ops) {
  return do_subcall(gcb, item, enclosing, ops);
}

// A pass-through query inside a correlated subquery is spooled through an STJ step.
void spool_pass_through(SQLGCB* gcb, sql_node* extr, QxSt* enclosing);
void plan_hook_extr_spool(SQLGCB* gcb, sql_node* extr, QxSt* enclosing) { spool_pass_through(gcb, extr, enclosing); }

// Order information of a step (what its rows are sorted and unique by).
void plan_order_info(SQLGCB* gcb, QxSt* step, list_ops* ops);
void plan_hook_order_info(SQLGCB* gcb, QxSt* step, list_ops* ops) { plan_order_info(gcb, step, ops); }
