// The operator state of a subquery step (SUBC) and of an ANY/ALL step (SUBA): plan
// building (the planner) presets it, the subquery operators (the driver module) keep the
// rest while the statement runs.
#pragma once
#include <cstdint>

struct keyed_dict;

enum : uint32_t { SUBQ_SCALAR = 1, SUBQ_ANY = 2, SUBQ_ALL = 3, SUBQ_EXISTS = 4, SUBQ_IN = 5 };

struct subq_params {
  int32_t state;              // -2 uncorrelated, -1 correlated; negated by the first run
  uint32_t mode;              // SUBQ_*
  void* value_stack;          // the subquery's own value cells
  int32_t stack_capacity;
  int32_t row_length;         // bytes of the subquery row kept (0 for EXISTS)
  int32_t rows_delivered;     // by the current run
  double result;              // EXISTS, IN and ANY/ALL deliver their truth here
  int32_t continuing;         // 1 while an ANY/ALL pass pulls further rows
  keyed_dict* value_set;      // IN: the rows read so far
  int32_t in_type;            // IN: 1 numeric, 2 character
  void* in_value;             // IN: the tested value at the row length
  keyed_dict* cache;          // correlated: correlation row -> produced row
  int32_t correlation_length; // bytes of the correlation row
};
