// The host's expression evaluator over `sql_node` trees, as the WHERE installation and
// the tree services use it from inside the host. Values follow the system's rules: a
// number whose top 16 bits are all ones is missing and sorts below every number.
#pragma once
#include <cstdint>

#include "host/sqlsvc/node_access.h"

namespace qen::host::sqlsvc {

// Where a column leaf's value lies in a record buffer.
struct where_column {
  int32_t offset;  // bytes from the start of the record
  int32_t length;  // bytes; numeric 3..8 (the high-order bytes of a double)
  int32_t type;    // 1 numeric, 2 character
};

// Answers for the column leaves (NAME, SYM) of a tree: 0 and the column, else negative.
using column_lookup = int32_t (*)(void* context, const node* leaf, where_column* out);

// One evaluation: the tree, the record it reads (or null) and how columns are found.
struct eval_input {
  const node* tree;
  const uint8_t* record;
  column_lookup lookup;
  void* context;
  double missing;  // the standard missing value
};

// Result of an evaluation: rc 0 and the value, or a negative code (unknown kind, a
// column without a record, a malformed node, a tree too deep).
struct eval_result {
  int32_t rc;
  int32_t kind;  // 1 numeric, 2 character
  double num;
  const char* text;  // character result: valid until the next evaluation on this thread
  int32_t len;
  bool truth;        // numeric: not missing and not 0; character: not blank
};

eval_result evaluate(const eval_input& in);

// Codes of a failed evaluation.
inline constexpr int32_t kEvalUnknownKind = static_cast<int32_t>(0x8001D040u);
inline constexpr int32_t kEvalNoRecord = static_cast<int32_t>(0x8001D041u);
inline constexpr int32_t kEvalBadNode = static_cast<int32_t>(0x8001D042u);
inline constexpr int32_t kEvalTooDeep = static_cast<int32_t>(0x8001D043u);
inline constexpr int32_t kEvalBadArgument = static_cast<int32_t>(0x8001D044u);

// Missing-value helpers shared with the other services.
bool is_missing(double v);
int32_t missing_order(double v);
// Comparison bit set: 1 less, 2 equal, 4 greater (missing-aware; never 0).
int32_t compare_numbers(double a, double b);
// Blank-padded byte comparison of two texts: -1, 0 or 1.
int32_t compare_texts(const char* a, int32_t la, const char* b, int32_t lb);

}  // namespace qen::host::sqlsvc
