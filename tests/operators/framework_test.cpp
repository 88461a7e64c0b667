// The operator framework: child calls through the check, produced rows given by the
// parent, inputs of one- and two-input steps, operator state, the installer table with
// its stand-ins, the empty source and the join-tree marker.
#include <algorithm>
#include <set>

#include "tests/driver/exec_support.h"

namespace exec_test {
namespace {

// A one-input operator written with the framework: passes its input's rows on.
int32_t pass_init(sql_node* n, int32_t s) {
  note(n, "init");
  return sqx_init(qx_input(n), s);
}
int32_t pass_open(sql_node* n, int32_t s) {
  note(n, "open");
  // Opening through the QX_ROW_LEFT slot makes this step the owner of its input's row: the
  // framework puts that row's address in rows[QX_ROW_LEFT], where pass_get_next later finds it.
  return sqx_open_input(n, qx_input(n), QX_ROW_LEFT, s);
}
int32_t pass_get_next(sql_node* n, int32_t s) {
  note(n, "get_next");
  int32_t r = sqx_get_next(qx_input(n), s);
  // End of data and the statuses that qx_passes_up names return before the copy, because no new
  // row came with them.
  if (r == QX_EOF || qx_passes_up(r)) return r;
  QxSt* st = qx_step(n);
  // The 8 bytes match the row_length set in pass_over. The target row comes from this step's own
  // parent, so the step must have been opened with sqx_open_input before its first read.
  std::memcpy(st->produced_row, st->rows[QX_ROW_LEFT], 8);
  return r;
}
int32_t pass_reopen(sql_node* n, int32_t s) { return sqx_reopen_inputs(n, 1, s); }
int32_t pass_close(sql_node* n, int32_t s) { return sqx_close_inputs(n, 1, s); }

class Framework : public ExecFixture {
 protected:
  // Hangs the input at child 1, where qx_input looks for it, and fills the method slots by hand
  // instead of through an installer.
  sql_node* pass_over(sql_node* input) {
    sql_node* n = step_node(123, "testpass");
    qx_methods& m = qx_step(n)->m;
    m.init = &pass_init;
    m.open = &pass_open;
    m.get_next = &pass_get_next;
    m.reopen = &pass_reopen;
    m.close = &pass_close;
    m.term = &nothing_to_do;
    // Without a positive length the parent would give this step no row, and pass_get_next would
    // copy to a null address.
    qx_step(n)->row_length = 8;
    set_child(n, 1, input);
    return n;
  }
  // Reads the row as one double, so it means something only after a get_next that delivered a row.
  double value(sql_node* n) {
    double v;
    std::memcpy(&v, qx_step(n)->produced_row, sizeof v);
    return v;
  }
};

TEST_F(Framework, ParentGivesEachInputItsProducedRow) {
  const struct {
    int32_t length;
    // Only a length above zero earns a row: 1 is the smallest that does, while 0 and -4 leave the
    // pointer null.
    bool gets_row;
  } cases[] = {{8, true}, {1, true}, {0, false}, {-4, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.length);
    sql_node* parent = step_node(123, "parent");
    sql_node* child = source(1);
    qx_step(child)->row_length = c.length;
    EXPECT_EQ(sqx_open_input(parent, child, QX_ROW_RIGHT, 0), 0);
    EXPECT_EQ(qx_step(child)->produced_row != nullptr, c.gets_row);
    // Parent and child must share one address; for the lengths without a row this also demands
    // that the parent's slot is null.
    EXPECT_EQ(qx_step(parent)->rows[QX_ROW_RIGHT], qx_step(child)->produced_row);
  }
}

TEST_F(Framework, ReopenAfterEndOfDataDeliversTheRowsAgain) {
  sql_node* pass = pass_over(source(3));
  // The top step is never run itself. It serves as the parent that gives the pass-through step its
  // produced row.
  sql_node* top = step_node(600, "top");
  ASSERT_EQ(sqx_init(pass, 0), 0);
  ASSERT_EQ(sqx_open_input(top, pass, QX_ROW_LEFT, 0), 0);
  for (int round = 0; round < 2; ++round) {
    std::vector<double> got;
    int32_t r;
    while ((r = sqx_get_next(pass, 0)) == QX_ROW) got.push_back(value(pass));
    EXPECT_EQ(r, QX_EOF);
    EXPECT_EQ(got, (std::vector<double>{1, 2, 3}));
    // Sets the mark by hand so that the check after the reopen proves sqx_reopen clears it; the
    // second round then has to deliver 1, 2, 3 again.
    qx_step(pass)->end_of_data = 1;
    EXPECT_EQ(sqx_reopen(pass, 0), 0);
    EXPECT_EQ(qx_step(pass)->end_of_data, 0u);
  }
}

// An interrupt deep in the tree ends every level with 5; nobody takes it for end of data.
TEST_F(Framework, InterruptEndsEveryLevel) {
  sql_node* src = source(100);
  source_of(src)->interrupt_at = 2;
  // Two pass-through levels lie between the source and the statement, so the stop has to climb
  // through both. Rows 1 and 2 get through first, which gives the sum of 3.
  sql_node* stmt = statement(pass_over(pass_over(src)));
  EXPECT_EQ(sqxexec(gcb, QX_BIND | QX_FINISH, 0), QX_STOP);
  EXPECT_EQ(statement_of(stmt)->sum, 3);
  EXPECT_EQ(record.count(523), 1);
  EXPECT_EQ(gcb->status_flags, 0u);
  // A stopped run leaves the source without a close call.
  for (const std::string& e : events) EXPECT_NE(e, "testsrc.close");
}

TEST_F(Framework, ChildCallsStopWithoutCallingOnceStopped) {
  sql_node* src = source(2);
  // With a limit of 0 the check made before the child call stops at once, so the source's init is
  // never entered and no event is noted.
  gcb->opts.loop_limit = 0;
  EXPECT_EQ(sqx_init(src, 0), QX_STOP);
  EXPECT_EQ(gcb->last_check, QX_STOP);
  EXPECT_TRUE(events.empty());
}

TEST_F(Framework, MissingChildOrSlotIsAnInternalError) {
  EXPECT_EQ(sqx_get_next(nullptr, 0), QX_INTERNAL);
  // This node exists but has no get_next installed, the second way a child call can find nothing
  // to call. Both ways return the same status, and each adds one debug line.
  sql_node* bare = step_node(122, "bare");
  EXPECT_EQ(sqx_get_next(bare, 0), QX_INTERNAL);
  EXPECT_EQ(gcb->status_flags, SQ_INTERNAL);
  EXPECT_EQ(record.debug.size(), 2u);
}

// Two inputs hang in a list at child 1: left first, the status threads from one to the
// next, and a stop or error of the left one ends the sequence.
TEST_F(Framework, TwoInputsLeftThenRight) {
  sql_node* join = step_node(124, "join");
  sql_node* list = holder(0);
  sql_node* left = source(1, "left");
  sql_node* right = source(1, "right");
  set_child(list, 0, left);
  set_child(list, 1, right);
  set_child(join, 1, list);
  EXPECT_EQ(qx_left(join), left);
  EXPECT_EQ(qx_right(join), right);
  // The 7 goes into the left init, and what that returns goes into the right one, so getting 7
  // back shows the status passed through both.
  EXPECT_EQ(sqx_each_input(join, 2, &qx_methods::init, 7), 7);
  EXPECT_EQ(events, (std::vector<std::string>{"left.init", "right.init"}));
  events.clear();
  // The left input fails on its first read, so the right input must not be read at all; the
  // earlier events were cleared to make that visible.
  source_of(left)->fail_at = 1;
  EXPECT_EQ(sqx_each_input(join, 2, &qx_methods::get_next, 0), QX_ERROR);
  EXPECT_EQ(events, (std::vector<std::string>{"left.get_next"}));
}

TEST_F(Framework, OperatorStateIsMadeOnce) {
  struct state {
    int64_t a, b;
  };
  sql_node* n = step_node(123, "s");
  state* s = sqx_state<state>(n);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->a, 0);
  s->a = 5;
  // A second request returns the same address. A fresh zeroed block here would lose the 5 just
  // stored.
  EXPECT_EQ(sqx_state<state>(n), s);
  EXPECT_EQ(qx_step(n)->op_state, s);
}

TEST_F(Framework, InstallerTable) {
  // This one entry is null in the table, so the loop below skips it and asks for a non-null,
  // distinct function at the remaining indexes.
  EXPECT_EQ(gcb->op_installers[QXI_EMPTY11], nullptr);
  std::set<qx_installer> seen;
  for (int i = 0; i < QXI_COUNT; ++i) {
    if (i == QXI_EMPTY11) continue;
    qx_installer entry = sqx_installer(gcb, i);
    EXPECT_NE(entry, nullptr) << i;
    EXPECT_TRUE(seen.insert(entry).second) << "entry " << i << " shares its address";
  }
  EXPECT_EQ(sqx_installer(gcb, QXI_EMTY), &sqxemty);
  EXPECT_EQ(sqx_installer(gcb, QXI_JTRE), &sqxjtre);
}

// The pass-through row source installs exactly the six methods of a row source.
TEST_F(Framework, PassThroughSourceFillsItsSlots) {
  sql_node* root = step_node(97, "sqxextr");
  EXPECT_EQ(sqx_installer(gcb, QXI_EXTR), &sqxextr);
  sqxextr(root);
  QxSt* st = qx_step(root);
  for (qx_slot slot : kQxSlots) {
    // The comparison works both ways: a missing method fails, and so does a slot filled beyond
    // these six.
    const bool filled = slot == &qx_methods::init || slot == &qx_methods::open || slot == &qx_methods::reopen ||
                        slot == &qx_methods::get_next || slot == &qx_methods::close || slot == &qx_methods::term;
    EXPECT_EQ(st->m.*slot != nullptr, filled);
  }
}

TEST_F(Framework, EmptySourceFillsItsSlots) {
  sql_node* n = step_node(131, "sqxemty");
  sqxemty(n);
  QxSt* st = qx_step(n);
  std::vector<qx_slot> eof = {&qx_methods::get_next, &qx_methods::iopen, &qx_methods::ipoint};
  std::vector<qx_slot> empty = {&qx_methods::unused17, &qx_methods::uterm, &qx_methods::esonewwh,
                             &qx_methods::esonote, &qx_methods::esopnt, &qx_methods::esoreca,
                             &qx_methods::attach_magic_set_where, &qx_methods::esoadd, &qx_methods::esodel,
                             &qx_methods::esoupd, &qx_methods::esoforc, &qx_methods::post_esoadd};
  int filled = 0;
  for (qx_slot slot : kQxSlots) {
    qx_method m = st->m.*slot;
    if (std::find(empty.begin(), empty.end(), slot) != empty.end()) {
      EXPECT_EQ(m, nullptr);
      // A slot that is expected to be null must be skipped, since the check below calls the
      // method.
      continue;
    }
    ASSERT_NE(m, nullptr);
    ++filled;
    // Called with a status of 7, every method but the reads answers 0.
    EXPECT_EQ(m(n, 7), std::find(eof.begin(), eof.end(), slot) != eof.end() ? int32_t{QX_EOF} : 0);
  }
  // The total guards the loop itself: if kQxSlots lost a filled slot, the checks above would pass
  // without noticing.
  EXPECT_EQ(filled, 22);
}

TEST_F(Framework, JoinTreeMarkerEndsTheProcedureWhenCalled) {
  sql_node* n = step_node(124, "join");
  // An exit status keeps only the low eight bits, so 1012 arrives as 1012 - 3 * 256 = 244. The
  // call runs in a child process, and the test program survives the exit.
  EXPECT_EXIT(sqxjtre(n), testing::ExitedWithCode(1012 & 0xFF), "sqxjtre is a stub");
}

}  // namespace
}  // namespace exec_test
