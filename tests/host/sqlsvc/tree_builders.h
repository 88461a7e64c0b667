// Small builders of private trees (no control block) for the tests of the tree services.
#pragma once
#include <cstring>
#include <initializer_list>
#include <string>

#include "host/sqlsvc/sqlsvc.h"
#include "records/sql_node.h"

namespace tb {

using qen::host::sqlsvc::node;

inline double missing(uint8_t code = 0xFE) {
  // The top 16 bits make the value a NaN and the code sits in bits 40 to 47: 0xFD gives
  // 0xFFFFFD0000000000.
  const uint64_t bits = 0xFFFF000000000000ull | (static_cast<uint64_t>(code) << 40);
  double v;
  std::memcpy(&v, &bits, 8);
  return v;
}
// ".A" .. ".Z" have codes 0xFD down to 0xE4; "._" is 0xFF.
inline double special(char letter) { return missing(static_cast<uint8_t>(0xFD - (letter - 'A'))); }

inline node* num(double v) {
  node* n = qen::host::sqlsvc::new_node(nullptr, NK_LITN);
  n->type = -8;
  as_litn(n)->value = v;
  return n;
}

inline node* text(const std::string& s, uint16_t kind = NK_LITC) {
  node* n = qen::host::sqlsvc::new_node(nullptr, kind);
  // The type repeats the text length in 16 signed bits, so texts must stay within 32767
  // characters.
  n->type = static_cast<int16_t>(s.size());
  qen::host::sqlsvc::set_lit_text(n, s.data(), static_cast<int32_t>(s.size()), nullptr);
  return n;
}

inline node* name(const std::string& s, uint16_t kind = NK_NAME) {
  node* n = qen::host::sqlsvc::new_node(nullptr, kind);
  leaf_set_name(n, s.data(), static_cast<int32_t>(s.size()));
  return n;
}

inline node* op(uint16_t kind, std::initializer_list<node*> children) {
  node* n = qen::host::sqlsvc::new_node(nullptr, kind);
  int32_t i = 0;
  // A null child still uses up an index: {nullptr, t} puts t in slot 1. The new node takes over
  // its children.
  for (node* c : children) qen::host::sqlsvc::set_child(nullptr, n, i++, c);
  return n;
}

// Frees the whole tree, so a child must not be dropped separately.
inline void drop(node* n) { qen::host::sqlsvc::free_clone(n); }

}  // namespace tb
