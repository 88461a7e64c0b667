// Shared inner routines of the common SQL services: node storage as the services use
// it, and the entry points that one service calls in another.
//
// Node storage comes in two kinds. With a control block, nodes are the statement's
// own, made and freed by the node routines of module 37 (sqlaloc, sqlset, sqlcpy,
// sqlfret). Without one (gcb null), nodes are private copies that outlive statements
// (installed WHEREs, CHECK conditions): made here, freed by free_clone. The two are
// never mixed in one tree. The `gcb` argument of the routines below names the storage:
// null for private copies, else statement_store(gcb) of the caller's control block
// (which stands for statement storage even when the control block itself is null).
#pragma once
#include <cstdint>
#include <vector>

#include "host/abi/m037_services.h"
#include "host/sqlsvc/node_access.h"

namespace qen::host::sqlsvc {

inline constexpr int32_t kTreeDamaged = qen::sqlsvc::kTreeDamaged;
inline constexpr int32_t kTreeNoMemory = qen::sqlsvc::kTreeNoMemory;
inline constexpr int32_t kTreeBadNode = static_cast<int32_t>(0x8001D010u);
inline constexpr int32_t kTreeTooDeep = static_cast<int32_t>(0x8001D011u);

// Statement storage of a control block (null allowed); never null itself.
void* statement_store(SQLGCB* gcb);

node* new_node(void* gcb, uint16_t kind);
void set_child(void* gcb, node* parent, int32_t index, node* child);
void set_count(void* gcb, node* n, int32_t count);  // raise the count past empty slots
node* copy_tree(void* gcb, const node* n);
void free_tree(void* gcb, node* n);
void* alloc_bytes(void* gcb, size_t size);      // zeroed; lives as long as the tree
bool set_text(void* gcb, node* leaf, const char* text, int32_t length);  // text leaves
void clear_children(node* n);                   // every slot empty, count 0 (blocks kept)
void release_children(void* gcb, node* n);      // frees the children, n back to empty

// Private copies (gcb null storage).
node* clone_tree(const node* n);
void free_clone(node* n);

// Service entry points shared between files.
int32_t range_chain(void* gcb, node* comparison);                 // sqwrnge
int32_t tree_transform(void* gcb, node* stmt, int32_t trace);     // sqltran
int32_t serialise_tree(const node* root, std::vector<uint8_t>* out);  // length + body
node* read_tree_clone(const uint8_t* body, int32_t length, int32_t* rc);
bool literal_kind_pair(const node* a, const node* b);

}  // namespace qen::host::sqlsvc
