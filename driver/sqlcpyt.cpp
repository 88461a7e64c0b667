// Copying one node, and deep-copying a subtree into a child slot. The deep copy walks
// with an explicit stack, so the depth of a tree is bounded by memory, not by the
// machine stack.
#include <cstring>

#include "driver/sqxdrv.h"
#include "driver/sqxhost.h"
#include "driver/sqxnode.h"
#include "driver/sqxstack.h"

void sqlcopo(const sql_node* source, sql_node* target) {
  std::memcpy(static_cast<void*>(target), source, sizeof(sql_node));
  if (source->kind == K_LITC || source->kind == K_LABL || source->kind == NK_EXTQ || source->kind == NK_CMSG) {
    // Text kept inside the node itself moves with the copy.
    const char* text = node_text_pointer(source);
    const char* lo = reinterpret_cast<const char*>(source);
    if (text != nullptr && text >= lo && text < lo + sizeof(sql_node))
      set_node_text_pointer(target, reinterpret_cast<char*>(target) + (text - lo));
  }
}

namespace {

struct copy_frame {
  sql_node* source;
  sql_node* block;  // source block holding child `next`
  sql_node* copy;
  int32_t next;
};

// A fresh copy of one node with its children not yet attached.
sql_node* copy_one(SQLGCB* gcb, const sql_node* source) {
  sql_node* copy = sqlaloc(gcb, 0);
  sqlcopo(source, copy);
  if (copy->kind > K_LEAF_HIGH) {
    copy->count = 0;
    for (auto& c : copy->child) c = nullptr;
    copy->continuation = nullptr;
    if (copy->kind == K_CONC) {
      int32_t size = static_cast<uint16_t>(copy->type);
      copy->link = sqlmem(gcb, size < 48 ? 48 : size, 0);
    } else {
      copy->link = nullptr;
    }
  }
  return copy;
}

}  // namespace

void sqlcpyt(SQLGCB* gcb, sql_node* source_parent, int32_t source_index, sql_node* target_parent,
             int32_t target_index) {
  sql_node* source = source_index == -1 ? source_parent
                     : source_index > 14 ? sqwget(source_parent, source_index)
                                         : source_parent->child[source_index];
  sql_node* old = target_index > 14 ? sqwget(target_parent, target_index)
                                    : (target_index < target_parent->count ? target_parent->child[target_index] : nullptr);
  if (old != nullptr) {
    sqlfret(gcb, &old);
    sqlset(gcb, target_parent, target_index, nullptr);
  }
  if (source == nullptr) return;

  sql_node* root = copy_one(gcb, source);
  walk_stack<copy_frame> stack;
  if (source->kind > K_LEAF_HIGH && !stack.push(gcb, {source, source, root, 0})) sqlmxit(gcb);
  while (!stack.empty()) {
    copy_frame& f = stack.back();
    if (f.next >= f.source->count || f.block == nullptr) {
      stack.pop();
      continue;
    }
    int32_t i = f.next++;
    sql_node* child = f.block->child[i % 15];
    if (i % 15 == 14) f.block = f.block->continuation;
    if (child == nullptr) continue;
    sql_node* copy = copy_one(gcb, child);
    sqlset(gcb, f.copy, i, copy);
    if (child->kind > K_LEAF_HIGH && !stack.push(gcb, {child, child, copy, 0})) sqlmxit(gcb);
  }
  sqlset(gcb, target_parent, target_index, root);
}
