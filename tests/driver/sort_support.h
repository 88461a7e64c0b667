// Test support for the sort driver and the sort operators: a row source that delivers
// fixed records from a list, a watch on the host's sort that records how each sort was
// asked for (and can lose a record on the way back), and record builders.
#pragma once
#include <cstring>
#include <string>
#include <vector>

#include "driver/sqxzsrt.h"
#include "host/abi/m472_sort.h"
#include "host/kernel/kernel.h"
#include "tests/driver/exec_support.h"

namespace exec_test {

// A row of a number and a text, as the records of the tests lie: [number 8][text].
inline std::string num_text(double v, const std::string& text, size_t text_length) {
  std::string r(8 + text_length, ' ');
  std::memcpy(r.data(), &v, 8);
  std::memcpy(r.data() + 8, text.data(), text.size() < text_length ? text.size() : text_length);
  return r;
}
inline double number_of(const void* record) {
  double v;
  std::memcpy(&v, record, 8);
  return v;
}
inline double missing_code(char which) {
  // The code byte is minus the position in " _.ABC...Z".
  static const char kOrder[] = " _.ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  const int pos = static_cast<int>(std::strchr(kOrder, which) - kOrder);
  uint64_t bits = 0xFFFF000000000000ull | (static_cast<uint64_t>(static_cast<uint8_t>(-pos)) << 40);
  double d;
  std::memcpy(&d, &bits, 8);
  return d;
}

// Rows from a list; get_next copies the next one into the produced row.
struct list_state {
  std::vector<std::string> rows;
  size_t next = 0;
  int32_t fail_at = -1;  // get_next of this row (from 1) returns fail_with
  int32_t fail_with = QX_ERROR;
  int32_t reads = 0;
};
inline list_state* g_list = nullptr;
inline int32_t list_open(sql_node* n, int32_t s) {
  static_cast<list_state*>(qx_step(n)->op_state)->next = 0;
  return s;
}
inline int32_t list_get_next(sql_node* n, int32_t) {
  QxSt* st = qx_step(n);
  auto* l = static_cast<list_state*>(st->op_state);
  ++l->reads;
  if (l->fail_at == static_cast<int32_t>(l->next) + 1) return l->fail_with;
  if (l->next == l->rows.size()) {
    st->end_of_data = 1;
    return QX_EOF;
  }
  const std::string& r = l->rows[l->next++];
  if (st->produced_row != nullptr) std::memcpy(st->produced_row, r.data(), r.size());
  return QX_ROW;
}
inline int32_t list_reopen(sql_node* n, int32_t s) {
  qx_step(n)->end_of_data = 0;
  return list_open(n, s);
}
inline int32_t list_status(sql_node*, int32_t s) { return s; }

// How the host's sort was asked, sort by sort.
struct sort_call {
  bool blocks = false;
  bool host_read = false;
  int32_t key_count = 0;
  int64_t expected = 0;
  int64_t memory_limit = 0;
};
struct sort_watch {
  std::vector<sort_call> calls;
  int32_t lose = 0;  // records to drop on the way back, from the first
  void* real = nullptr;
  qen::sort_put_record_fn put_record = nullptr;
  qen::sort_put_block_fn put_block = nullptr;
  qen::sort_init_fn init = nullptr;
};
inline sort_watch* g_sort = nullptr;

inline int32_t watch_init(qen::sort_request* r) {
  int32_t rc = g_sort->init(r);
  g_sort->calls.back().key_count = r->key_count;
  return rc;
}
inline int32_t losing_put_record(qen::sort_request* r, void* record) {
  if (g_sort->lose > 0) return --g_sort->lose, 0;
  return g_sort->put_record(r, record);
}
inline int32_t losing_put_block(qen::sort_request* r, void* block, int32_t count) {
  while (g_sort->lose > 0 && count > 0) {
    --g_sort->lose;
    --count;
    block = static_cast<char*>(block) + r->record_length;
  }
  return count > 0 ? g_sort->put_block(r, block, count) : 0;
}
inline int32_t watch_zsortap(qen::sort_request* r) {
  sort_call c;
  c.blocks = (r->block_flags & qen::kSortBlocks) != 0;
  c.host_read = r->host_read_init != nullptr;
  c.expected = r->expected_count;
  c.memory_limit = r->memory_limit;
  g_sort->calls.push_back(c);
  g_sort->init = r->init;
  r->init = &watch_init;
  g_sort->put_record = r->put_record;
  g_sort->put_block = r->put_block;
  if (r->put_record != nullptr) r->put_record = &losing_put_record;
  if (r->put_block != nullptr) r->put_block = &losing_put_block;
  return reinterpret_cast<int32_t (*)(qen::sort_request*)>(g_sort->real)(r);
}

class SortFixture : public ExecFixture {
 protected:
  void SetUp() override {
    ExecFixture::SetUp();
    watch.real = qen::host::global()->vector[472][1 + 3];
    g_sort = &watch;
    hook(472, 1, reinterpret_cast<void*>(&watch_zsortap));
  }
  void TearDown() override {
    g_sort = nullptr;
    ExecFixture::TearDown();
  }

  // A step that delivers `rows` as records of `length` bytes.
  sql_node* list_source(const std::vector<std::string>& rows, int32_t length, int32_t kind = 123) {
    sql_node* n = step_node(kind, "listsrc");
    qx_methods& m = qx_step(n)->m;
    m.init = &list_status;
    m.open = &list_open;
    m.reopen = &list_reopen;
    m.get_next = &list_get_next;
    m.close = &list_status;
    m.term = &list_status;
    QxSt* st = qx_step(n);
    st->row_length = length;
    auto* l = new list_state;
    lists.push_back(l);
    l->rows = rows;
    st->op_state = l;
    return n;
  }
  list_state* list_of(sql_node* n) { return static_cast<list_state*>(qx_step(n)->op_state); }
  void TearDownLists() {
    for (list_state* l : lists) delete l;
    lists.clear();
  }
  ~SortFixture() override { TearDownLists(); }

  sort_watch watch;
  std::vector<list_state*> lists;
};

}  // namespace exec_test
