// Trial evaluation (`trial_eval`): the host's expression evaluator run over a tree with no
// record, under a recovery point of the host task, with the host's handlers for the
// arithmetic conditions 3, 4 and 14 pushed for the time of the trial (the driver's signal
// callback resumes the task at the recovery point) and popped in the order 14, 4, 3. The
// task's previous recovery point is put back whichever way the trial ends.
#include "semantic/trial_eval.h"

#include <csetjmp>

#include "host/abi/m000_kernel.h"
#include "host/abi/m037_services.h"
#include "host/abi/m477_sqx.h"
#include "records/global.h"

namespace {

constexpr int32_t kConditions[] = {3, 4, 14};

// Kept apart from the caller so that no local of the caller lives across setjmp.
int32_t guarded(qen::host_task* task, sql_node* n, sql_node* work) {
  std::jmp_buf here;
  std::jmp_buf* saved = task->recovery;
  task->recovery = &here;
  volatile int32_t rc = kTrialTrapped;
  if (setjmp(here) == 0) rc = sqweval(n, nullptr, work);
  task->recovery = saved;
  return rc;
}

}  // namespace

int32_t trial_eval(sql_node* n, sql_node* work) {
  qen::host_task* task = qen::binding::g_global ? qen::binding::g_global->current_task : nullptr;
  if (task == nullptr) return kTrialTrapped;
  void* handler = sqxsig();
  for (int32_t condition : kConditions) wtspush(condition, task, handler);
  const int32_t rc = guarded(task, n, work);
  for (int32_t i = 2; i >= 0; --i) wtspop(kConditions[i]);
  return rc;
}
