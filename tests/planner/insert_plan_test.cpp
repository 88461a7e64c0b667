// Plans of INSERT, UPDATE and DELETE: the note when the target is read again (and not
// under UNDO_POLICY=NONE), the marks on the target's scan, the INSERT step taking the
// statement's place with the table leaf in the scan's, the refusal of columns that take
// no value (printed also with notes suppressed), the SET groups bound to the work area,
// and the correlated source query refused.
#include <string>

#include "records/qxst.h"
#include "host/abi/m203_dataset.h"
#include "planner/sqlpdml.h"
#include "records/ds_ref.h"
#include "tests/planner/planner_support.h"
#include "tests/semantic/tree_support.h"

namespace {

using planner_test::on_sqwget;
// The record is zeroed, so counts start at 0 and pointers at null until something sets them. It
// goes into node->link, replacing an earlier link. It serves both as a hook and as a direct call
// from scan.
QxSt* on_sqxstep(SQLGCB* gcb, sql_node* node) {
  auto* st = static_cast<QxSt*>(qen::host::pool_alloc(gcb->stmt_pool, sizeof(QxSt)));
  std::memset(st, 0, sizeof *st);
  std::memcpy(st->tag, "QxSt", 4);
  st->gcb = gcb;
  node->link = st;
  return st;
}
void install(sql_node*) {}

class DmlPlan : public tree_test::TreeTest {
 protected:
  void SetUp() override {
    TreeTest::SetUp();
    hook(477, 50, reinterpret_cast<void*>(&on_sqwget));
    hook(477, 20, reinterpret_cast<void*>(&on_sqxstep));
    for (int i = 0; i < kOpInstallers; ++i) gcb->op_installers[i] = &install;
    // Policy 3 lets recursion_present look for a second read; under policy 1 it answers 0.
    gcb->opts.undo_policy = 3;
    t1 = ref("WORK    ", "T");
    gcb->ds_list_head = &t1;
  }
  // Copies exactly 8 characters of libref, so shorter names must be padded with blanks. The rest
  // is zeroed, so the returned entry has a null next and ends the list.
  static ds_ref ref(const char* libref, const char* name) {
    ds_ref r{};
    std::memcpy(r.libref, libref, 8);
    std::memcpy(r.name.name, name, std::strlen(name));
    r.name.name_length = static_cast<int16_t>(std::strlen(name));
    return r;
  }
  // The insert and note flags live in a separate descriptor, reached through word1. The length is
  // 8 whatever the type, which fixes the work-area offsets checked below.
  sql_symbol* column(const char* name, int32_t number, uint16_t type, uint8_t insert_flags = 0, uint8_t note = 0) {
    auto* s = static_cast<sql_symbol*>(qen::host::pool_alloc(gcb->stmt_pool, sizeof(sql_symbol)));
    std::memset(s, 0, sizeof *s);
    s->kind = SYMK_V;
    s->number = number;
    s->type = type;
    s->length = 8;
    s->name_length = static_cast<uint16_t>(std::strlen(name));
    std::memcpy(s->name, name, s->name_length);
    auto* d = static_cast<qen::ds::var_desc*>(qen::host::pool_alloc(gcb->stmt_pool, sizeof(qen::ds::var_desc)));
    std::memset(d, 0, sizeof *d);
    d->insert_flags = insert_flags;
    d->note_flags = note;
    s->word1 = d;
    return s;
  }
  sql_node* sym(sql_symbol* s) {
    sql_node* n = sqlaloc(gcb, NK_SYM);
    as_sym(n)->symbol = s;
    return n;
  }
  sql_node* table_leaf(ds_ref* r) {
    sql_node* n = sqlaloc(gcb, NK_TABL);
    as_tabl(n)->ref = r;
    return n;
  }
  // SRC over the table, with a produced list of the given columns.
  sql_node* scan(ds_ref* r, std::vector<sql_symbol*> cols, sql_node* where = nullptr) {
    sql_node* s = node(NK_SRC, {nullptr, table_leaf(r)});
    // The condition is put straight into slot 2 with the count raised by hand; without one the
    // scan has only two children.
    if (where != nullptr) {
      s->child[2] = where;
      s->count = 3;
    }
    QxSt* st = on_sqxstep(gcb, s);
    // There is room for four produced columns, so cols must hold no more than that; the zeroing
    // leaves their offsets at 0.
    auto* produced = static_cast<step_column*>(qen::host::pool_alloc(gcb->stmt_pool, sizeof(step_column) * 4));
    std::memset(produced, 0, sizeof(step_column) * 4);
    for (size_t i = 0; i < cols.size(); ++i) produced[i].symbol = cols[i];
    st->produced = produced;
    st->produced_count = static_cast<int32_t>(cols.size());
    return s;
  }
  // do_insert takes only gcb and finds the statement in current_stmt, so that must be set here.
  // The filter is returned because it becomes the statement once do_insert succeeds.
  sql_node* insert_stmt(sql_node* columns, sql_node* target_scan, sql_node* source) {
    sql_node* fil = node(NK_FIL, {columns, target_scan, source});
    sql_node* stmt = node(NK_SINS, {fil});
    gcb->current_stmt = stmt;
    return fil;
  }
  // Members rather than locals of a helper, since the list head and the table leaves hold their
  // addresses throughout a test.
  ds_ref t1{}, t2{};
};

TEST_F(DmlPlan, TargetReadAgain) {
  struct read_case {
    const char* what;
    int32_t policy;
    const char* other_lib;
    const char* other_name;
    int32_t expected;
  };
  const read_case cases[] = {
      {"same member, other case", 3, "WORK    ", "t", 1},
      {"another member", 3, "WORK    ", "U", 0},
      {"same name in another library", 3, "OTHER   ", "T", 0},
      {"a longer name", 3, "WORK    ", "TT", 0},
      {"UNDO_POLICY=NONE never looks", 1, "WORK    ", "T", 0},
  };
  for (const read_case& c : cases) {
    SCOPED_TRACE(c.what);
    gcb->opts.undo_policy = c.policy;
    t2 = ref(c.other_lib, c.other_name);
    // The list now holds the target and one more entry. The target's own entry does not count,
    // which is why the case with member U expects 0.
    t1.next = &t2;
    sql_node* del = node(NK_SDEL, {scan(&t1, {})});
    EXPECT_EQ(recursion_present(gcb, del), c.expected);
    sql_node* upd = node(NK_SUPD, {node(NK_FIL, {nullptr, scan(&t1, {})})});
    EXPECT_EQ(recursion_present(gcb, upd), 0);  // UPDATE is not asked about
  }
}

TEST_F(DmlPlan, DeleteAndUpdateMarkTheScan) {
  t2 = ref("WORK    ", "T");
  t1.next = &t2;
  sql_node* where = litn(1);
  sql_node* del = node(NK_SDEL, {scan(&t1, {}, where)});
  EXPECT_EQ(do_delete(gcb, del), 0);
  EXPECT_EQ(record.count(342), 1);
  EXPECT_NE(gcb->status_flags & SQ_NOTE, 0u);
  EXPECT_EQ(std::string(qx_step(del)->name, 6), "sqxdlt");
  EXPECT_NE(where->flags & kDeleteScanFlag, 0u);

  sql_node* uwhere = litn(1);
  sql_node* upd = node(NK_SUPD, {node(NK_FIL, {nullptr, scan(&t1, {}, uwhere)})});
  EXPECT_EQ(do_update(gcb, upd), 0);
  EXPECT_EQ(std::string(qx_step(upd)->name, 6), "sqxupd");
  EXPECT_NE(uwhere->flags & kUpdateScanFlag, 0u);
  // Still 1 from the DELETE, as the messages were not cleared: the UPDATE issued no such note.
  EXPECT_EQ(record.count(342), 1);
}

TEST_F(DmlPlan, InsertStepTakesTheStatementsPlace) {
  sql_symbol* a = column("a", 1, 1);
  sql_symbol* b = column("b", 2, 2);
  sql_node* query = node(NK_FIL, {});
  sql_node* subc = node(NK_SUBC, {query});
  // The INSERT list names b before a, against the table's order, to show that the work area
  // follows the list: b at offset 0, a 8 bytes on.
  sql_node* fil = insert_stmt(node(NK_OBJ, {sym(b), sym(a)}), scan(&t1, {a, b}), subc);
  ASSERT_EQ(do_insert(gcb), 0);
  // The filter node itself turns into the INSERT step, and current_stmt moves to it from the SINS
  // node above.
  EXPECT_EQ(gcb->current_stmt, fil);
  EXPECT_EQ(fil->kind, NK_SINS);
  EXPECT_EQ(std::string(qx_step(fil)->name, 6), "sqxins");
  ASSERT_EQ(fil->child[1]->kind, NK_TABL);
  EXPECT_EQ(as_tabl(fil->child[1])->ref, &t1);
  EXPECT_EQ(fil->child[2], query);  // the uncorrelated source stands in its item's place
  QxSt* st = qx_step(fil);
  ASSERT_EQ(st->computed_count, 2);
  EXPECT_EQ(st->computed[0].symbol, b);
  EXPECT_EQ(st->computed[0].offset, 0);
  EXPECT_EQ(st->computed[1].offset, 8);
  EXPECT_TRUE(record.messages.empty());
}

TEST_F(DmlPlan, ColumnsThatTakeNoValueStopTheStatement) {
  for (bool quiet_notes : {false, true}) {
    SCOPED_TRACE(quiet_notes);
    // Both rounds expect the same two messages in the same order, so those of the first round must
    // go.
    record.messages.clear();
    gcb->opts.option_bits = quiet_notes ? static_cast<uint32_t>(OPT_NO_LOOP_NOTE) : 0u;
    sql_symbol* a = column("a", 1, 1);
    sql_symbol* c = column("c", 2, 1, 0x04);
    sql_symbol* q = column("q", 3, 1, 0x04, 0x10);
    sql_node* rows = node(NK_IVAL, {node(NK_OBJ, {litn(1)})});
    insert_stmt(node(NK_OBJ, {sym(a)}), scan(&t1, {a, c, q}), rows);
    EXPECT_EQ(do_insert(gcb), 1);
    // Why it does not run is printed whatever the notes option says.
    EXPECT_EQ(record.messages, (std::vector<int32_t>{340, 339}));
  }
}

TEST_F(DmlPlan, SetGroupsAreBoundToTheWorkArea) {
  sql_symbol* a = column("a", 1, 1);
  sql_symbol* b = column("b", 2, 2);
  // Kept apart from the assignment's target, also a, to check how the value side is bound: row 0
  // is the work area, where a follows the 8 bytes of b.
  sql_node* a_ref = sym(a);
  sql_node* sets = node(NK_USET, {node(NK_OBJ, {node(NK_ASGN, {sym(b), litn(1)}), node(NK_ASGN, {sym(a), a_ref})})});
  sql_node* fil = insert_stmt(node(NK_OBJ, {sym(b), sym(a)}), scan(&t1, {a, b}), sets);
  ASSERT_EQ(do_insert(gcb), 0);
  EXPECT_EQ(as_sym(a_ref)->offset, 8);
  EXPECT_EQ(as_sym(a_ref)->row, 0);
  EXPECT_NE(qx_step(fil)->rows[0], nullptr);

  // A column of another table in a SET group.
  record.messages.clear();
  // x is not among the scan's produced columns, so it cannot be bound: message 286 and a result of
  // 1.
  sql_symbol* x = column("x", 1, 1);
  sets = node(NK_USET, {node(NK_OBJ, {node(NK_ASGN, {sym(a), sym(x)})})});
  insert_stmt(node(NK_OBJ, {sym(a)}), scan(&t1, {a}), sets);
  EXPECT_EQ(do_insert(gcb), 1);
  EXPECT_EQ(record.messages, std::vector<int32_t>{286});
}

TEST_F(DmlPlan, ACorrelatedSourceIsRefused) {
  sql_symbol* a = column("a", 1, 1);
  sql_symbol* outer = column("o", 4, 1);
  // The second child of the SUBC, a reference to an outer column, is what makes the source
  // correlated; a SUBC holding just the query is accepted above.
  sql_node* subc = node(NK_SUBC, {node(NK_FIL, {}), sym(outer)});
  insert_stmt(node(NK_OBJ, {sym(a)}), scan(&t1, {a}), subc);
  EXPECT_EQ(do_insert(gcb), 1);
  EXPECT_EQ(record.messages, (std::vector<int32_t>{336, 337}));
}

}  // namespace
