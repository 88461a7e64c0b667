// How the tree services read nodes: child slots through continuation blocks and the
// leaf values they look at. One place for the node record's details, so that the
// services themselves read as tree code.
#pragma once
#include <cstdint>
#include <cstring>
#include <vector>

#include "records/global.h"
#include "records/ds_ref.h"
#include "records/sql_node.h"

struct sql_symbol;
struct SQLGCB;

namespace qen::host::sqlsvc {

using node = ::sql_node;

// Node kind codes the services use (the vocabulary is the node header's).
enum : uint16_t {
  kNULL = 0, kNAME = 1, kLITN = 2, kLITC = 3, kFNAM = 4, kLABL = 10, kSUBP = 13, kSYM = 14,
  kFUNC = 21, kLFHI = 35,
  kSETL = 100, kSETH = 106,
  kLOR = 220, kLAND = 221, kLNOT = 222,
  kIN = 241, kNIN = 242, kBETW = 243, kNBTW = 244, kLIKE = 245, kNLKE = 246, kCONT = 247,
  kNCON = 248, kISNL = 249, kNTNL = 250, kTIN = 251, kTNIN = 252,
  kCEQ = 260, kCNE = 261, kCLT = 262, kCLE = 263, kCGT = 264, kCGE = 265,
  kCTEQ = 270, kCTNE = 271, kCTLT = 272, kCTLE = 273, kCTGT = 274, kCTGE = 275,
  kAADD = 280, kASUB = 281, kAMUL = 282, kADIV = 283, kANEG = 284, kAPOW = 285, kAPOS = 286,
  kCONC = 300, kMIN = 305, kMAX = 306, kCASE = 312, kWHEN = 313,
  kFLST = 320, kFCOA = 323, kFSUB = 325, kTRL = 328, kLEAD = 329, kBOTH = 330,
  kRANB = 360, kRANL = 361, kRANH = 362, kRANN = 363, kSET = 380, kCMPS = 381,
};

// Number of child slots (0 for a leaf, whatever its count word holds).
inline int32_t nchildren(const node* n) { return is_leaf(n) || n->count < 0 ? 0 : n->count; }

// Child i through the continuation chain; null at or past the count or on a broken chain.
inline node* child_at(const node* n, int32_t i) {
  if (i < 0 || i >= nchildren(n)) return nullptr;
  const node* b = chain_block(n, i / kNodeSlots);
  return b ? b->child[i % kNodeSlots] : nullptr;
}

// Every child of n appended to `out` in order, one block after the other: a loop over
// child_at would walk the chain again for each child of a long list.
inline void append_children(const node* n, std::vector<node*>& out) {
  const int32_t count = nchildren(n);
  const node* b = n;
  for (int32_t i = 0; i < count && b; ++i) {
    if (i > 0 && i % 15 == 0) {
      b = b->continuation;
      if (b == nullptr) break;
    }
    out.push_back(b->child[i % 15]);
  }
}

// Leaf values (the node header's views do the layout; these add the rules).
inline double lit_number(const node* n) { return as_litn(n)->value; }
inline const char* lit_text(const node* n, int32_t* length) {
  *length = as_text(n)->length;
  return as_text(n)->text;
}
inline const char* name_text(const node* n, int32_t* length) {
  const int16_t l = as_name(n)->length;
  *length = l < 0 ? 0 : (l > 32 ? 32 : l);
  return as_name(n)->name;
}
inline const sql_symbol* leaf_symbol(const node* n) { return as_sym(n)->symbol; }
inline void set_lit_number(node* n, double v) { as_litn(n)->value = v; }
// Text inside the node when it fits (with its NUL), else in `gcb` storage (sqlsvc.h);
// false when there is no room.
bool set_lit_text(node* n, const char* text, int32_t length, void* gcb);

// What the evaluator hands back in a result node: LITN of type -8, or LITC.
struct eval_result;
int32_t store_literal(node* work, const eval_result& r);

// Private copies: the node fields a copy takes (children and payload aside), the
// payload copy, and the release of the storage a private leaf owns beyond itself.
void copy_node_fields(const node* from, node* to);
bool clone_leaf_payload(const node* from, node* to);
void free_leaf_storage(node* n);
inline void clear_leaf_payload(node* n) { std::memset(leaf_payload(n), 0, kLeafPayloadBytes); }

qen::host_pool* statement_pool(void* gcb);

}  // namespace qen::host::sqlsvc
