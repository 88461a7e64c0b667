// Execution through hand-built step chains: the per-call check and its counts, the loop
// limit, interrupts, the mapping of the root step's failures, the operation codes, the
// finish, step records and the installer table.
#include <csetjmp>
#include <utility>

#include "tests/driver/exec_support.h"

namespace exec_test {
namespace {

class Exec : public ExecFixture {};

TEST_F(Exec, StepRecordsChainNewestFirst) {
  sql_node* a = step_node(122, "a");
  sql_node* b = step_node(123, "b");
  QxSt* sa = qx_step(a);
  QxSt* sb = qx_step(b);
  EXPECT_EQ(std::memcmp(sa->tag, "QxSt", 4), 0);
  EXPECT_EQ(sa->gcb, gcb);
  EXPECT_EQ(sa->plan_node, a);
  EXPECT_EQ(gcb->step_chain, sb);
  EXPECT_EQ(sb->older, sa);
  EXPECT_EQ(sa->older, nullptr);
  EXPECT_EQ(sa->m.init, nullptr);
  EXPECT_EQ(sqxsswi(gcb, a, 1), 0);
  EXPECT_EQ(sa->switch_value, 0);
  EXPECT_EQ(sqxsswi(gcb, a, 2), 1);
  EXPECT_EQ(sa->switch_value, 1);
}

// One check per operator call: execution's call of the root, the root's calls of its
// input (init, open, every get_next, close) and the finish's term of every step.
TEST_F(Exec, ChecksCountOnePerOperatorCall) {
  for (int32_t rows : {0, 1, 5}) {
    gcb->counters = {};
    gcb->step_chain = nullptr;
    events.clear();
    sql_node* stmt = statement(source(rows));
    EXPECT_EQ(sqxexec(gcb, QX_BIND | QX_FINISH, 0), 0) << rows;
    EXPECT_EQ(gcb->counters.checks_made, 1 + 1 + 1 + (rows + 1) + 1 + 2) << rows;
    EXPECT_EQ(gcb->counters.rows_processed, rows);
    EXPECT_EQ(statement_of(stmt)->sum, rows * (rows + 1) / 2);
    EXPECT_EQ(gcb->status_flags, 0u);
    EXPECT_EQ(gcb->run_state, RUN_RUNNING);
    EXPECT_EQ(gcb->counters.loop_count, 0);
    ASSERT_GE(events.size(), 2u);
    // The finish calls term newest step first: the statement was made after its input.
    EXPECT_EQ(events[events.size() - 2], "teststmt.term");
    EXPECT_EQ(events.back(), "testsrc.term");
  }
  EXPECT_NE(gcb->value_stack, nullptr);
  EXPECT_EQ(gcb->value_stack_capacity, 10);
  EXPECT_TRUE(record.messages.empty());
}

TEST_F(Exec, YieldsToTheHostEveryIntervalOfChecks) {
  statement(source(20));
  gcb->check_interval = 4;
  sqxexec(gcb, QX_BIND, 0);
  // 25 checks; the countdown yields when it has passed the interval, then starts over.
  EXPECT_EQ(gcb->counters.checks_made, 25);
  EXPECT_EQ(record.yields, 4);
}

// A loop limit of n lets exactly n operator calls run; the next check stops the
// statement with message 524 showing n, status bit 0x01 (SQLRC 4) and run state 3.
TEST_F(Exec, LoopLimitStopsAtTheRightCall) {
  for (int64_t limit : {0, 1, 2, 3, 6}) {
    SCOPED_TRACE(limit);
    gcb->counters = {};
    gcb->status_flags = 0;
    gcb->run_state = RUN_RUNNING;
    gcb->step_chain = nullptr;
    record = host_record{};
    events.clear();
    gcb->opts.loop_limit = limit;
    statement(source(5));
    EXPECT_EQ(sqxexec(gcb, QX_BIND, 0), QX_STOP);
    EXPECT_EQ(static_cast<int64_t>(events.size()), limit);
    EXPECT_EQ(gcb->counters.loop_count, limit);
    EXPECT_EQ(gcb->counters.checks_made, limit + 1);
    EXPECT_EQ(record.count(524), 1);
    EXPECT_EQ(record.loop_note_count, limit);
    EXPECT_EQ(record.flushes, 1);
    EXPECT_EQ(gcb->status_flags, SQ_NOTE);
    EXPECT_EQ(stmt_rc(gcb->status_flags), 4);
    EXPECT_EQ(gcb->run_state, RUN_STOPPED);
    EXPECT_EQ(gcb->last_check, QX_STOP);
  }
}

TEST_F(Exec, LoopLimitAboveTheCallsChangesNothing) {
  gcb->opts.loop_limit = 8;  // exactly the calls of a 3-row statement without its finish
  sql_node* stmt = statement(source(3));
  EXPECT_EQ(sqxexec(gcb, QX_BIND, 0), 0);
  EXPECT_EQ(statement_of(stmt)->sum, 6);
  EXPECT_EQ(gcb->status_flags, 0u);
  EXPECT_EQ(record.count(524), 0);
}

TEST_F(Exec, LoopNoteSuppressedStillSetsTheNoteBit) {
  gcb->opts.loop_limit = 2;
  gcb->opts.option_bits |= OPT_NO_LOOP_NOTE;
  statement(source(5));
  EXPECT_EQ(sqxexec(gcb, QX_BIND, 0), QX_STOP);
  EXPECT_EQ(record.count(524), 0);
  EXPECT_EQ(gcb->status_flags, SQ_NOTE);
}

// With PROMPT and a yes at the limit n, the next stop comes n calls later; a no stops.
TEST_F(Exec, PromptAtTheLoopLimitExtendsIt) {
  gcb->opts.loop_limit = 3;
  gcb->opts.option_bits |= OPT_PROMPT;
  record.prompt_answer = 1;
  statement(source(1000));
  // Every answer is yes: the statement runs to its end.
  EXPECT_EQ(sqxexec(gcb, QX_BIND, 0), 0);
  EXPECT_EQ(gcb->status_flags, 0u);
  int64_t calls = 1 + 1 + 1 + 1001 + 1;
  EXPECT_EQ(static_cast<int64_t>(record.prompts.size()), (calls - 1) / 3);
  EXPECT_EQ(record.prompts.front(), "loop count?");
  EXPECT_EQ(gcb->counters.loop_threshold, 3 * (1 + (calls - 1) / 3));
}

TEST_F(Exec, PromptAnsweredNoStops) {
  gcb->opts.loop_limit = 4;
  gcb->opts.option_bits |= OPT_PROMPT;
  record.prompt_answer = 0;
  statement(source(10));
  EXPECT_EQ(sqxexec(gcb, QX_BIND, 0), QX_STOP);
  EXPECT_EQ(record.prompts.size(), 1u);
  EXPECT_EQ(events.size(), 4u);
  EXPECT_EQ(record.loop_note_count, 4);
}

// The host's interrupt request stops the statement with message 523 and no status bit;
// later checks neither count against the loop limit nor stop again, and the finish
// still calls every term method.
TEST_F(Exec, InterruptStopsTheStatement) {
  gcb->opts.loop_limit = 1000;
  sql_node* src = source(10);
  source_of(src)->interrupt_at = 3;
  sql_node* stmt = statement(src);
  EXPECT_EQ(sqxexec(gcb, QX_BIND | QX_FINISH, 0), QX_STOP);
  EXPECT_EQ(statement_of(stmt)->sum, 1 + 2 + 3);
  EXPECT_EQ(record.count(523), 1);
  EXPECT_EQ(record.flushes, 1);
  EXPECT_EQ(gcb->status_flags, 0u);
  EXPECT_EQ(gcb->run_state, RUN_STOPPED);
  EXPECT_EQ(events[events.size() - 2], "teststmt.term");
  EXPECT_EQ(events.back(), "testsrc.term");
  // Execution's check, init, open and three get_next count against the loop limit; the
  // check that stopped and the finish's checks do not.
  EXPECT_EQ(gcb->counters.loop_count, 6);
  EXPECT_EQ(gcb->counters.checks_made, 1 + 1 + 1 + 4 + 2);
}

TEST_F(Exec, InterruptBeforeTheFirstCall) {
  statement(source(2));
  gcb->run_state = RUN_INTERRUPT;
  EXPECT_EQ(sqxexec(gcb, QX_BIND, 0), QX_STOP);
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(gcb->last_check, QX_STOP);
  EXPECT_EQ(record.count(523), 1);
}

// Each failing result of the root step maps to its status bit and SQLRC and stops the
// statement; a result below -5 is no success either.
TEST_F(Exec, NegativeResultsMapToStatusBits) {
  const struct {
    int32_t result;
    uint32_t status;
    int32_t rc;
    bool inconsistency;
  } cases[] = {
      {QX_USER_STOP, SQ_STOPPED, 16, false}, {QX_ERROR, SQ_FATAL, 24, false},
      {-2, SQ_INTERNAL, 28, true},          {QX_INTERNAL, SQ_INTERNAL, 28, true},
      {-6, SQ_FATAL, 24, true},             {-1000, SQ_FATAL, 24, true},
  };
  for (const auto& c : cases) {
    for (bool traced : {false, true}) {
      SCOPED_TRACE(testing::Message() << c.result << (traced ? " traced" : ""));
      gcb->status_flags = 0;
      gcb->run_state = RUN_RUNNING;
      gcb->step_chain = nullptr;
      gcb->opts.debug_bits = traced ? uint32_t{DBG_STEPS} : 0u;
      record = host_record{};
      events.clear();
      sql_node* stmt = statement(source(2));
      statement_of(stmt)->init_result = c.result;
      EXPECT_EQ(sqxexec(gcb, QX_BIND | QX_FINISH, 0), c.result);
      EXPECT_EQ(gcb->status_flags, c.status);
      EXPECT_EQ(stmt_rc(gcb->status_flags), c.rc);
      EXPECT_EQ(gcb->run_state, RUN_STOPPED);
      EXPECT_EQ(record.debug.size(), c.inconsistency ? 1u : 0u);
      if (c.inconsistency) {
        EXPECT_EQ(record.debug[0], "SQL detected an internal inconsistency.");
      }
      // Message 525 names the failing root step when steps are traced, except for -5.
      bool noted = traced && c.result != QX_USER_STOP;
      EXPECT_EQ(record.count(525), noted ? 1 : 0);
      if (noted) {
        EXPECT_EQ(record.failed_step, "teststmt");
      }
      // The finish still ends every step.
      EXPECT_EQ(events.back(), "testsrc.term");
    }
  }
}

TEST_F(Exec, AnInputsErrorTravelsUpToTheRoot) {
  sql_node* src = source(5);
  source_of(src)->fail_at = 3;
  statement(src);
  EXPECT_EQ(sqxexec(gcb, QX_BIND, 0), QX_ERROR);
  EXPECT_EQ(gcb->status_flags, SQ_FATAL);
  EXPECT_EQ(gcb->counters.rows_processed, 2);
}

TEST_F(Exec, OutOfMemoryResultTakesTheExit) {
  sql_node* stmt = statement(source(1));
  statement_of(stmt)->init_result = QX_NO_MEMORY;
  gcb->stmt_jmpbuf_armed = 1;
  if (setjmp(gcb->stmt_jmpbuf) == 0) {
    sqxexec(gcb, QX_BIND, 0);
    ADD_FAILURE() << "the out-of-memory exit returned";
  }
  gcb->stmt_jmpbuf_armed = 0;
  EXPECT_EQ(gcb->status_flags & SQ_FATAL, SQ_FATAL);
  EXPECT_EQ(gcb->run_state, RUN_STOPPED);
}

// Unknown operation codes are an internal inconsistency: -3, no check, no call, and no
// finish even when it is asked for.
TEST_F(Exec, UnknownOperationCode) {
  for (int32_t op : {2, 5, 22, -1, 45, 100}) {
    SCOPED_TRACE(op);
    gcb->status_flags = 0;
    record = host_record{};
    statement(source(1));
    EXPECT_EQ(sqxexec(gcb, QX_BIND | QX_FINISH, op), QX_ERROR);
    EXPECT_EQ(gcb->status_flags, SQ_INTERNAL);
    ASSERT_EQ(record.debug.size(), 1u);
    EXPECT_EQ(record.debug[0], "SQL detected an internal inconsistency.");
    EXPECT_EQ(gcb->counters.checks_made, 0);
    EXPECT_TRUE(events.empty());
  }
}

// Which root slot each operation code calls.
qx_slot g_called = nullptr;
template <int Index>
int32_t record_slot(sql_node*, int32_t status) {
  g_called = kQxSlots[Index];
  return status;
}
template <int... I>
void fill_recorders(QxSt* st, std::integer_sequence<int, I...>) {
  ((st->m.*kQxSlots[I] = &record_slot<I>), ...);
}

TEST_F(Exec, OperationCodesSelectTheirSlots) {
  sql_node* root = step_node(608, "viewroot");
  fill_recorders(qx_step(root), std::make_integer_sequence<int, 34>{});
  gcb->current_stmt = root;
  const struct {
    int32_t op;
    qx_slot slot;
  } cases[] = {
      {0, &qx_methods::init},      {1, &qx_methods::init},     {3, &qx_methods::get_next},
      {4, &qx_methods::close},     {9, &qx_methods::reopen},   {21, &qx_methods::free},
      {23, &qx_methods::getwh},    {33, &qx_methods::esopnt},  {36, &qx_methods::esonote},
      {39, &qx_methods::esoupd},   {40, &qx_methods::esoadd},  {41, &qx_methods::esodel},
      {42, &qx_methods::esoreca},  {43, &qx_methods::esoforc}, {44, &qx_methods::esonewwh},
      {-22, &qx_methods::post_esoadd},
  };
  for (const auto& c : cases) {
    g_called = nullptr;
    EXPECT_EQ(sqxexec(gcb, 0, c.op), 0) << c.op;
    EXPECT_TRUE(g_called == c.slot) << c.op;
  }
  EXPECT_EQ(gcb->status_flags, 0u);
}

TEST_F(Exec, MissingRootSlotIsAnInternalInconsistency) {
  sql_node* root = step_node(608, "viewroot");
  gcb->current_stmt = root;
  EXPECT_EQ(sqxexec(gcb, 0, 3), QX_INTERNAL);
  EXPECT_EQ(gcb->status_flags, SQ_INTERNAL);
  EXPECT_EQ(gcb->run_state, RUN_STOPPED);
  gcb->current_stmt = nullptr;
  gcb->status_flags = 0;
  EXPECT_EQ(sqxexec(gcb, 0, 0), QX_INTERNAL);
  EXPECT_EQ(gcb->status_flags, SQ_INTERNAL);
}

// With debug bit 0x100 every method call writes "name action" before it is made.
TEST_F(Exec, StepTraceWritesOneLinePerCall) {
  gcb->opts.debug_bits = DBG_STEPS;
  statement(source(1));
  EXPECT_EQ(sqxexec(gcb, QX_BIND | QX_FINISH, 0), 0);
  EXPECT_EQ(gcb->step_trace, 1);
  std::vector<std::string> expected = {"teststmt action", "testsrc action", "testsrc action", "testsrc action",
                                       "testsrc action",  "testsrc action", "teststmt action", "testsrc action"};
  EXPECT_EQ(record.traces, expected);
  EXPECT_EQ(record.traces.size(), events.size());
}

TEST_F(Exec, FinishSkipsStepsWithoutPlanNode) {
  statement(source(1));
  QxSt* orphan = sqxstep(gcb, nullptr);
  orphan->m.term = &src_term;
  EXPECT_EQ(sqxexec(gcb, QX_BIND | QX_FINISH, 0), 0);
  EXPECT_EQ(gcb->counters.checks_made, 1 + 1 + 1 + 2 + 1 + 2);
}

// A plan of one empty step runs end to end: its init succeeds, its term is called.
TEST_F(Exec, EmptyStepAsTheWholePlan) {
  sql_node* root = step_node(131, "sqxemty");
  sqx_installer(gcb, QXI_EMTY)(root);
  gcb->current_stmt = root;
  EXPECT_EQ(sqxexec(gcb, QX_BIND | QX_FINISH, 0), 0);
  EXPECT_EQ(gcb->status_flags, 0u);
  EXPECT_EQ(gcb->counters.checks_made, 2);
}

TEST_F(Exec, StatementOverAnEmptyStep) {
  sql_node* empty = step_node(131, "sqxemty");
  sqx_installer(gcb, QXI_EMTY)(empty);
  sql_node* stmt = statement(empty);
  EXPECT_EQ(sqxexec(gcb, QX_BIND | QX_FINISH, 0), 0);
  EXPECT_EQ(gcb->counters.rows_processed, 0);
  EXPECT_EQ(statement_of(stmt)->sum, 0);
  EXPECT_EQ(gcb->status_flags, 0u);
}

}  // namespace
}  // namespace exec_test
