// The explicit stack of the driver's iterative tree walks: a few frames on the caller's
// stack, then blocks from the control block's pools as the tree gets deeper. Pool blocks
// vanish with their pool, so an out-of-memory exit in the middle of a walk leaks nothing.
#pragma once
#include <cstring>

#include "driver/sqxdrv.h"

template <class Frame, int N = 64>
struct walk_stack {
  Frame local[N];
  Frame* frames = local;
  int32_t capacity = N;
  int32_t top = -1;

  // Room for one more frame; false only when no pool can give it.
  bool push(SQLGCB* gcb, const Frame& f) {
    if (top + 1 == capacity) {
      int64_t bytes = static_cast<int64_t>(capacity) * 2 * static_cast<int64_t>(sizeof(Frame));
      if (bytes > INT32_MAX) return false;
      void* grown = gcb->stmt_pool ? sqlmem(gcb, static_cast<int32_t>(bytes), 1)
                                   : sqsmem(gcb, static_cast<int32_t>(bytes), 1);
      if (grown == nullptr) return false;
      std::memcpy(grown, frames, sizeof(Frame) * static_cast<size_t>(capacity));
      frames = static_cast<Frame*>(grown);
      capacity *= 2;
    }
    frames[++top] = f;
    return true;
  }
  bool empty() const { return top < 0; }
  Frame& back() { return frames[top]; }
  void pop() { --top; }
};
