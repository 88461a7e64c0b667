// What the host-side clients of the view engine share: the host started with every
// module loaded and a WORK library, statements run through embedded submission to make
// the tables and views, and the engine's vector built by its named entry for each test.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "host/abi/esql_engine.h"
#include "host/abi/image.h"
#include "host/abi/m031_scanner.h"
#include "host/kernel/kernel.h"
#include "host/library/library.h"
#include "records/global.h"
#include "records/sql_node.h"
#include "tools/host_client/host_client.h"

extern "C" const qen::image_info* qenesql_connect(qen::host_global* global, void* anchor);
extern "C" void qenesql(void* ignored, qen::esql::entry_out* out);

namespace engine_client {

inline std::vector<std::string> g_log;
inline void capture(void*, std::string_view text) { g_log.emplace_back(text); }

using qen::host_client::submit;

inline void start_host(const std::string& program) {
  qen::host::start({QEN_MODULE_DIR});
  ASSERT_EQ(qen::host::make_work_library(), 0);
  ASSERT_EQ(qen::host::load_all_modules(), 0);
  qen::host::set_log_sink(&capture, nullptr);
  ASSERT_EQ(submit(program), 0);
}

inline void stop_host() {
  qen::host::set_log_sink(nullptr, nullptr);
  qen::host::remove_work_library();
}

// A WHERE clause as a tree of nodes the client owns: column names, numbers and
// operators of one or two operands.
class Clause {
 public:
  sql_node* name(const char* column) {
    sql_node* n = make(NK_NAME);
    leaf_set_name(n, column, static_cast<int32_t>(std::strlen(column)));
    return n;
  }
  sql_node* number(double v) {
    sql_node* n = make(NK_LITN);
    n->type = -8;
    as_litn(n)->value = v;
    return n;
  }
  sql_node* op(int32_t kind, sql_node* a, sql_node* b = nullptr) {
    sql_node* n = make(static_cast<uint16_t>(kind));
    n->child[0] = a;
    n->child[1] = b;
    n->count = b != nullptr ? 2 : 1;
    return n;
  }

 private:
  sql_node* make(uint16_t kind) {
    nodes_.emplace_back();
    sql_node* n = &nodes_.back();
    std::memset(static_cast<void*>(n), 0, sizeof *n);
    n->kind = kind;
    return n;
  }
  std::deque<sql_node> nodes_;
};

// The engine as the host's engine loader sets it up.
class EngineClient : public ::testing::Test {
 protected:
  void SetUp() override {
    qenesql_connect(qen::host::global(), nullptr);
    out_.result = &result_;
    qenesql(nullptr, &out_);
    ASSERT_EQ(result_, 0);
    vector_ = out_.vector;
    g_log.clear();
  }
  void TearDown() override { reinterpret_cast<qen::esql::eshterm_fn>(vector_->words[qen::esql::kEshterm])(vector_); }
  template <class F>
  F at(int32_t word) {
    return reinterpret_cast<F>(vector_->words[word]);
  }
  static bool logged(const std::string& part) {
    for (const std::string& line : g_log)
      if (line.find(part) != std::string::npos) return true;
    return false;
  }

  int32_t result_ = -1;
  qen::esql::entry_out out_{};
  qen::esql::engine_vector* vector_ = nullptr;
};

// A client that opens one view through the engine and reads it with row requests; the
// view is closed after each test.
class ViewClient : public EngineClient {
 protected:
  void TearDown() override {
    if (record_.esdcb != nullptr) {
      EXPECT_GE(at<qen::esql::esoclos_fn>(qen::esql::kEsoclos)(&record_, 0), 0);
    }
    EngineClient::TearDown();
  }

  int32_t open(const char* name, uint32_t mode = 0x1 | 0x5800000) {
    std::memset(&request_, 0, sizeof request_);
    std::memcpy(request_.libref, "WORK    ", 8);
    request_.name_length = static_cast<int16_t>(std::strlen(name));
    std::memset(request_.name, ' ', 32);
    std::memcpy(request_.name, name, std::strlen(name));
    request_.open_mode = mode;
    request_.task = qen::host::task();
    record_ = qen::esql::open_record{};
    return at<qen::esql::esoopen_fn>(qen::esql::kEsoopen)(vector_, &record_, &request_);
  }
  // One row request; the row's first column (a number) in `id`, the whole row in `row_`.
  int32_t row(int32_t kind, double* id, int64_t number = 0, uint8_t flags = 0) {
    using namespace qen::esql;
    row_request r{};
    r.open = &record_;
    r.kind = kind;
    r.number = number;
    r.flags = flags;
    r.record_id_record = kind == kReqById || kind == kReqByIdPlain ? record_id_ : nullptr;
    const int32_t rc = at<esorow_fn>(kEsoget)(&r);
    if (rc == 0 && r.row != nullptr) {
      std::memcpy(id, r.row, sizeof *id);
      row_.assign(static_cast<const char*>(r.row), static_cast<const char*>(r.row) + record_.row_length);
      delivered_ = r.row;
      last_number_ = r.number;
      if (r.record_id_record != nullptr) std::memcpy(record_id_, r.record_id_record, 12);
    }
    return rc;
  }
  int32_t point(int32_t kind) {
    qen::esql::row_request r{};
    r.open = &record_;
    r.kind = kind;
    return at<qen::esql::esorow_fn>(qen::esql::kEsopnt)(&r);
  }
  // Every row from the first on, by next requests: the first column of each.
  std::vector<double> read_all() {
    std::vector<double> ids;
    double id = 0;
    for (int32_t rc = row(qen::esql::kReqFirst, &id); rc == 0; rc = row(qen::esql::kReqNext, &id)) ids.push_back(id);
    return ids;
  }

  qen::esql::open_request request_{};
  qen::esql::open_record record_{};
  char record_id_[12] = {};
  int64_t last_number_ = 0;
  std::vector<char> row_;
  const void* delivered_ = nullptr;  // where the engine handed the last row
};

}  // namespace engine_client
