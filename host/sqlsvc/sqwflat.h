// The flat form of an installed WHERE: a condition made only of AND, OR and NOT over
// comparisons of columns, literals and missing values (and BETWEEN with literal bounds,
// lowered into its two comparisons) is lowered, when it is installed,
// into a vector of operations whose operands are already record places or values, so
// that the test of each record reads the record directly instead of walking the tree
// and looking every column up. Its answers are the tree evaluator's; a condition of any
// other form has no flat form and is evaluated as a tree.
#pragma once
#include <cstdint>
#include <vector>

#include "host/sqlsvc/sqweval.h"

namespace qen::host::sqlsvc {

struct flat_operand {
  int32_t what;        // kFlatNumber, kFlatText, kFlatNumberColumn, kFlatTextColumn
  int32_t offset;      // column: bytes from the start of the record
  int32_t length;      // column or text literal length
  double number;       // number literal (or the missing value)
  const char* text;    // text literal (in the program's own tree)
};
inline constexpr int32_t kFlatNumber = 0, kFlatText = 1, kFlatNumberColumn = 2, kFlatTextColumn = 3;

struct flat_op {
  uint16_t kind;       // LAND, LOR, LNOT, or a comparison CEQ .. CGE
  int32_t mask;        // comparison: the outcome bits (1 less, 2 equal, 4 greater) that hold
  int32_t first;       // logic: the index of its first operand's entry in `operands` of the form
  int32_t count;       // logic: the number of its operands
  flat_operand a, b;   // comparison operands
};

struct flat_form {
  std::vector<flat_op> ops;       // ops[0] is the root
  std::vector<int32_t> operands;  // the ops of each logic node's operands, in order
};

// Lowers `tree`, whose column leaves `lookup` answers, into `out`; false (and `out`
// left empty) when the tree has a form the flat evaluation does not take.
bool flat_build(const node* tree, column_lookup lookup, void* context, double missing, flat_form* out);
// Whether the condition holds for the record (1) or not (0).
int32_t flat_test(const flat_form& form, const uint8_t* record);

}  // namespace qen::host::sqlsvc
