// Trial evaluation of a condition or expression tree with no record, as folding and the
// PUT reduction's label trials need it: an arithmetic condition raised while it runs
// comes back to the caller instead of ending the statement.
#pragma once
#include <cstdint>

struct sql_node;

// The evaluator's code (below 0 a failure, else the truth or 0), or kTrialTrapped when a
// condition returned to the recovery point, or when there is no host task to hold one.
inline constexpr int32_t kTrialTrapped = -1000;
int32_t trial_eval(sql_node* n, sql_node* work);
