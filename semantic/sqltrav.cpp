// The resumable, non-recursive tree walk (`sqltrav` and its companions).
//
// The walk's state is one explicit stack in the control block: a marker entry (node null,
// saved mode bits of the enclosing walk) then one entry per level {node, block holding
// the child last taken, positions taken}. Walks nest; a caller may rewrite the node just
// returned. The stack grows from the procedure pool.
#include "semantic/sqltrav.h"

#include <algorithm>

#include "records/sqlgcb.h"
#include "host/abi/m000_kernel.h"
#include "host/abi/m197_debug.h"
#include "host/abi/m477_sqx.h"
#include "records/sql_node.h"

namespace {

constexpr int32_t kGrow = 30;
constexpr int32_t kHeld = 0x7FFFFFF5;
constexpr int kStepLow = NK_STLO;
constexpr int kStepHigh = NK_STHI;

int32_t child_count(const sql_node* n) { return is_leaf(n) ? 0 : n->count; }

// The children a walk visits: none under a VALUES list of literals (once its literals
// are typed no pass changes or reads its rows through a walk; see mark_literal_rows).
int32_t walked_count(const sql_node* n) {
  return is_leaf(n) || literal_rows_marked(n) ? 0 : n->count;
}

void grow(SQLGCB* gcb) {
  tstack& ts = gcb->ts;
  const size_t old_n = static_cast<size_t>(ts.capacity);
  // Steps of 30 keep small stacks small; past that the step grows with the stack so
  // that very deep trees do not cost a copy per 30 levels.
  const size_t new_n = old_n + std::max<size_t>(kGrow, old_n / 2);
  auto* nodes = static_cast<sql_node**>(
      xmrealc(ts.node, old_n * sizeof(sql_node*), new_n * sizeof(sql_node*), gcb->proc_pool, 6));
  auto* blocks = nodes ? static_cast<sql_node**>(xmrealc(ts.block, old_n * sizeof(sql_node*),
                                                         new_n * sizeof(sql_node*), gcb->proc_pool, 6))
                       : nullptr;
  auto* next = blocks ? static_cast<int32_t*>(
                            xmrealc(ts.next, old_n * sizeof(int32_t), new_n * sizeof(int32_t), gcb->proc_pool, 6))
                      : nullptr;
  if (next == nullptr) sqlmxit(gcb);  // does not return
  ts.node = nodes;
  ts.block = blocks;
  ts.next = next;
  ts.capacity = static_cast<int32_t>(new_n);
}

inline void push(SQLGCB* gcb, sql_node* node, sql_node* block, int32_t next) {
  tstack& ts = gcb->ts;
  if (ts.top + 1 >= ts.capacity) grow(gcb);
  ++ts.top;
  ts.node[ts.top] = node;
  ts.block[ts.top] = block;
  ts.next[ts.top] = next;
}

}  // namespace

sql_node* sqltrav(trav_request* rq) {
  SQLGCB* gcb = rq->gcb;
  tstack& ts = gcb->ts;
  const uint32_t bits_in = static_cast<uint32_t>(-rq->mode);
  if (rq->mode < 0) {
    if (rq->root == nullptr) return nullptr;
    push(gcb, nullptr, nullptr, static_cast<int32_t>(ts.walk_flags));
    ts.walk_flags = bits_in;
    rq->mode = static_cast<int32_t>(bits_in);
    push(gcb, rq->root, rq->root, 0);
    if (bits_in & TRAV_PRE) {
      rq->mode = TRAV_PRE;
      rq->index = 0;
      return rq->root;
    }
  }
  const uint32_t bits = ts.walk_flags;
  for (;;) {
    // The level's entries are read into locals and written back once: stores through
    // the stack's arrays would otherwise make every use reload the stack's own words.
    const int32_t top = ts.top;
    sql_node* cur = ts.node[top];
    if (cur == nullptr) {  // the marker: the walk is over
      ts.walk_flags = static_cast<uint32_t>(ts.next[top]);
      ts.top = top - 1;
      return nullptr;
    }
    const int32_t count = walked_count(cur);
    const bool swap = (bits & TRAV_STEP_SWAP) && cur->kind >= kStepLow && cur->kind <= kStepHigh && count > 1;
    int32_t next = ts.next[top];
    sql_node* block = ts.block[top];
    int32_t i;
    sql_node* child = nullptr;
    for (;;) {
      i = next++;
      if (swap && i <= 1) i = 1 - i;
      if (i >= count) break;
      if (i > 0 && i % 15 == 0) block = block->continuation;
      child = block->child[i % 15];
      if (child != nullptr) break;
    }
    ts.next[top] = next;
    ts.block[top] = block;
    // The walk is bound by memory on large trees: the next sibling is fetched while
    // this child's subtree is walked.
    if (!swap && next < count && next % 15 != 0) {
      if (sql_node* sibling = block->child[next % 15]) __builtin_prefetch(sibling);
    }
    if (i < count) {
      push(gcb, child, child, 0);
      if (bits & TRAV_PRE) {
        rq->mode = TRAV_PRE;
        rq->index = 0;
        return child;
      }
      continue;
    }
    // Every position is taken.
    if ((bits & TRAV_POST) && i == count && (!is_leaf(cur) || !(bits & TRAV_PRE))) {
      rq->mode = TRAV_POST;
      rq->index = i;
      return cur;
    }
    ts.top = top - 1;
    sql_node* up = ts.node[top - 1];
    if (up != nullptr && (bits & 7u) == 7u && !is_leaf(up) && ts.next[top - 1] < up->count) {
      rq->mode = 7;
      rq->index = ts.next[top - 1];
      return up;
    }
  }
}

void sqlhold(SQLGCB* gcb) {
  tstack& ts = gcb->ts;
  if (ts.top >= 0 && ts.node[ts.top] != nullptr) ts.next[ts.top] = kHeld;
}

// The replacement continues from the same position; its block is found again for the
// position counter so that a replacement at a multiple of 15 reads its own continuation.
void sqltrst(SQLGCB* gcb, sql_node* node) {
  tstack& ts = gcb->ts;
  if (node == nullptr) {
    sqlhold(gcb);
    return;
  }
  if (ts.top < 0 || ts.node[ts.top] == nullptr) return;
  ts.node[ts.top] = node;
  sql_node* block = node;
  const int32_t taken = ts.next[ts.top];
  if (taken > 0 && taken <= child_count(node))
    for (int32_t b = 1; b <= (taken - 1) / 15 && block->continuation != nullptr; ++b) block = block->continuation;
  ts.block[ts.top] = block;
}

void sqlup(SQLGCB* gcb, sql_node** parent, int32_t* index) {
  tstack& ts = gcb->ts;
  if (ts.top < 0) {
    *parent = nullptr;
    *index = 0;
    return;
  }
  if (ts.top < 1 || ts.node[ts.top - 1] == nullptr) {
    *parent = nullptr;
    return;
  }
  sql_node* p = ts.node[ts.top - 1];
  int32_t pos = ts.next[ts.top - 1] - 1;
  if ((ts.walk_flags & TRAV_STEP_SWAP) && p->kind >= kStepLow && p->kind <= kStepHigh && pos <= 1 &&
      child_count(p) > 1)
    pos = 1 - pos;
  *parent = p;
  *index = pos;
}

void sqlupn(SQLGCB* gcb, int32_t n, sql_node** node, int32_t* index) {
  tstack& ts = gcb->ts;
  *node = nullptr;
  *index = -1;
  if (ts.top < 0 || n < 0) return;
  int32_t e = ts.top - n;
  for (int32_t k = ts.top; k >= e; --k)
    if (k < 0 || ts.node[k] == nullptr) return;  // past the innermost walk's marker
  *node = ts.node[e];
  *index = ts.next[e] - 1;
}

int32_t sqltlvl(SQLGCB* gcb) {
  tstack& ts = gcb->ts;
  int32_t depth = 0;
  for (int32_t k = ts.top; k > 0 && ts.node[k - 1] != nullptr; --k) ++depth;
  return depth;
}

void sqltxit(SQLGCB* gcb) {
  tstack& ts = gcb->ts;
  if (ts.top < 0) return;
  if (ts.top < 1) {
    xebug("sqltxit: TOP < 1 [%d] at entry.", ts.top);
    return;
  }
  while (ts.top >= 0 && ts.node[ts.top] != nullptr) --ts.top;
  if (ts.top >= 0) {
    ts.walk_flags = static_cast<uint32_t>(ts.next[ts.top]);
    --ts.top;
  }
}

void sqlpup(trav_request* rq, sql_node* node) {
  tstack& ts = rq->gcb->ts;
  for (int32_t k = ts.top; k >= 0 && ts.node[k] != nullptr; --k)
    if (ts.node[k] == node) {
      ts.top = k;
      rq->index = 0x7FFFFFFF;
      return;
    }
}
