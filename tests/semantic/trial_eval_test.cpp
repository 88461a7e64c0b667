// Trial evaluation: the handlers of conditions 3, 4 and 14 are pushed around the
// evaluator with the driver's signal callback and popped in reverse order, the task's
// recovery point is put back, and a condition that returns to the recovery point is
// reported as trapped rather than ending the caller.
#include <gtest/gtest.h>

#include <csetjmp>
#include <vector>

#include "host/abi/m000_kernel.h"
#include "records/global.h"
#include "semantic/trial_eval.h"
#include "tests/semantic/tree_support.h"

namespace {

struct calls {
  std::vector<int32_t> pushed, popped;
  std::vector<void*> handlers;
  std::jmp_buf* recovery_seen = nullptr;
  int32_t answer = 0;  // what the evaluator gives; kTrialTrapped: it raises a condition
} g_calls;

int32_t signal_callback(const int32_t*) { return 0; }
void* on_sqxsig() { return reinterpret_cast<void*>(&signal_callback); }
int32_t on_wtspush(int32_t condition, qen::host_task*, void* handler) {
  g_calls.pushed.push_back(condition);
  g_calls.handlers.push_back(handler);
  return 0;
}
int32_t on_wtspop(int32_t condition) {
  g_calls.popped.push_back(condition);
  return 0;
}
int32_t on_sqweval(sql_node*, qen::ds::handle*, sql_node*) {
  qen::host_task* task = qen::binding::g_global->current_task;
  g_calls.recovery_seen = task->recovery;
  // The handlers are in place while the evaluator runs.
  EXPECT_EQ(g_calls.pushed.size(), 3u);
  EXPECT_TRUE(g_calls.popped.empty());
  if (g_calls.answer == kTrialTrapped) std::longjmp(*task->recovery, 1);
  return g_calls.answer;
}

class TrialEval : public tree_test::TreeTest {
 protected:
  void SetUp() override {
    TreeTest::SetUp();
    hook(0, 16, reinterpret_cast<void*>(&on_wtspush));
    hook(0, 17, reinterpret_cast<void*>(&on_wtspop));
    hook(477, 87, reinterpret_cast<void*>(&on_sqxsig));
    hook(37, 34, reinterpret_cast<void*>(&on_sqweval));
  }
};

TEST_F(TrialEval, HandlersSurroundEveryTrialAndTheRecoveryPointIsPutBack) {
  struct row {
    int32_t evaluator;
    int32_t expected;
  } rows[] = {
      {1, 1},                          // holds
      {0, 0},                          // does not hold
      {-5, -5},                        // the evaluator's failure goes back as it is
      {kTrialTrapped, kTrialTrapped},  // a condition returned to the recovery point
  };
  qen::host_task* task = qen::binding::g_global->current_task;
  ASSERT_NE(task, nullptr);
  std::jmp_buf* before = task->recovery;
  std::jmp_buf outer;
  for (const row& r : rows) {
    g_calls = {};
    g_calls.answer = r.evaluator;
    task->recovery = &outer;
    EXPECT_EQ(trial_eval(litn(1), nullptr), r.expected) << r.evaluator;
    EXPECT_EQ(g_calls.pushed, (std::vector<int32_t>{3, 4, 14})) << r.evaluator;
    EXPECT_EQ(g_calls.popped, (std::vector<int32_t>{14, 4, 3})) << r.evaluator;
    for (void* h : g_calls.handlers) EXPECT_EQ(h, reinterpret_cast<void*>(&signal_callback));
    EXPECT_NE(g_calls.recovery_seen, &outer) << "the trial runs under its own recovery point";
    EXPECT_EQ(task->recovery, &outer) << r.evaluator;
  }
  task->recovery = before;
}

}  // namespace
