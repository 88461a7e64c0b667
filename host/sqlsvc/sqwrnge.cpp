// sqwrnge: turns a comparison chain (one comparison node with more than two operands,
// as in a < b < c) into the two-operand forms every later pass reads. A chain of three
// whose outer operands are literals of one kind folds into a range test of the middle
// operand (x IN (low range high)); any other chain becomes the AND of the neighbouring
// comparisons, each middle operand copied so that no node has two parents.
#include <vector>

#include "host/abi/m037_services.h"
#include "host/kernel/kernel.h"
#include "host/sqlsvc/node_access.h"
#include "host/sqlsvc/sqlsvc.h"
#include "host/sqlsvc/tagset.h"

namespace qen::host::sqlsvc {

namespace {

// Range kind for low OP x OP high: the bounds' inclusion follows the operator.
uint16_t range_kind(uint16_t op) {
  return (op == kCLE || op == kCGE) ? kRANB : kRANN;
}

}  // namespace

int32_t range_chain(void* gcb, node* n) {
  if (n == nullptr || n->kind < kCEQ || n->kind > kCGE || nchildren(n) <= 2) return 0;
  const uint16_t op = n->kind;
  const int32_t k = nchildren(n);
  std::vector<node*> operands(static_cast<size_t>(k));
  for (int32_t i = 0; i < k; ++i) operands[i] = child_at(n, i);
  for (int32_t i = 0; i < k; ++i)
    if (operands[i] == nullptr) return kTreeBadNode;

  if (k == 3 && op != kCEQ && op != kCNE && literal_kind_pair(operands[0], operands[2])) {
    // low < x < high (or high > x > low): x IN (low range high).
    const bool down = op == kCGT || op == kCGE;
    node* low = down ? operands[2] : operands[0];
    node* high = down ? operands[0] : operands[2];
    node* range = new_node(gcb, range_kind(op));
    node* set = new_node(gcb, kSET);
    if (range == nullptr || set == nullptr) return kTreeNoMemory;
    set_child(gcb, range, 0, low);
    set_child(gcb, range, 1, high);
    tag_copy(&range->tags, &low->tags);
    tag_union(&range->tags, &high->tags);
    set_child(gcb, set, 0, range);
    tag_copy(&set->tags, &range->tags);
    clear_children(n);
    n->kind = kIN;
    set_child(gcb, n, 0, operands[1]);
    set_child(gcb, n, 1, set);
    return 0;
  }

  // a OP b OP c ...: (a OP b) AND (b' OP c) AND ...
  std::vector<node*> parts(static_cast<size_t>(k - 1));
  for (int32_t i = 0; i + 1 < k; ++i) {
    node* left = operands[i];
    if (i > 0) {
      left = copy_tree(gcb, operands[i]);
      if (left == nullptr) return kTreeNoMemory;
    }
    node* c = new_node(gcb, op);
    if (c == nullptr) return kTreeNoMemory;
    c->type = n->type;
    set_child(gcb, c, 0, left);
    set_child(gcb, c, 1, operands[i + 1]);
    tag_copy(&c->tags, &left->tags);
    tag_union(&c->tags, &operands[i + 1]->tags);
    parts[i] = c;
  }
  clear_children(n);
  n->kind = kLAND;
  for (int32_t i = 0; i + 1 < k; ++i) set_child(gcb, n, i, parts[i]);
  return 0;
}

namespace {

int32_t h_sqwrnge(SQLGCB* gcb, sql_node* n) { return range_chain(statement_store(gcb), n); }

registrar r([] { QEN_PROVIDE(sqwrnge, &h_sqwrnge); });

}  // namespace
}  // namespace qen::host::sqlsvc
