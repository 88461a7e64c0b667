// The resumable tree walk every pass uses: a request record owned by the caller, the
// walk's state on the control block's explicit stack. No pass recurses over a tree.
#pragma once
#include <cstdint>

struct SQLGCB;
struct sql_node;

// Visit reasons returned in trav_request::mode, and the mode bits a walk is started with.
enum : int32_t {
  TRAV_PRE = 1,
  TRAV_POST = 2,
  TRAV_BETWEEN = 4,   // effective with 1 and 2 (mode 7)
  TRAV_STEP_SWAP = 16 // step nodes with two or more children: child 1 before child 0
};

struct trav_request {
  SQLGCB* gcb;
  sql_node* root;
  int32_t mode;   // in: minus the wanted mode bits; out: 1 pre, 2 post, 7 between
  int32_t index;  // out: 0 pre; the child count post; the next child's position between
};

sql_node* sqltrav(trav_request* request);
void sqlhold(SQLGCB* gcb);
void sqltrst(SQLGCB* gcb, sql_node* node);
void sqlup(SQLGCB* gcb, sql_node** parent, int32_t* index);
void sqlupn(SQLGCB* gcb, int32_t n, sql_node** node, int32_t* index);
int32_t sqltlvl(SQLGCB* gcb);
void sqltxit(SQLGCB* gcb);
void sqlpup(trav_request* request, sql_node* node);

// A walk in C++ form over the same entries:
//   for (tree_walk w(gcb, root, TRAV_PRE); sql_node* n = w.next();) { ... }
// Leaving the loop early abandons the walk (sqltxit) when the walk object goes away.
class tree_walk {
 public:
  tree_walk(SQLGCB* gcb, sql_node* root, int32_t mode_bits) : req_{gcb, root, -mode_bits, 0} {}
  ~tree_walk() {
    if (active_) sqltxit(req_.gcb);
  }
  tree_walk(const tree_walk&) = delete;
  tree_walk& operator=(const tree_walk&) = delete;

  sql_node* next() {
    sql_node* n = sqltrav(&req_);
    active_ = n != nullptr;
    return n;
  }
  int32_t visit() const { return req_.mode; }
  int32_t index() const { return req_.index; }
  trav_request* request() { return &req_; }

 private:
  trav_request req_;
  bool active_ = false;
};
