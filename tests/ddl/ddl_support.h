// Test support for the utility module: the host started with the driver module loaded
// (memory, child access and blotting are the driver's), a control block with a
// statement pool, nodes from the host's node services and the log captured line by line.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "records/sqlgcb.h"
#include "host/abi/m037_nodes.h"
#include "host/kernel/kernel.h"
#include "records/sql_node.h"

namespace ddl_test {

inline void capture(void* context, std::string_view text) {
  static_cast<std::vector<std::string>*>(context)->emplace_back(text);
}

class DdlTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    qen::host::start_options o;
    o.module_dir = QEN_MODULE_DIR;
    qen::host::start(o);
    static bool loaded = false;
    if (!loaded) {
      qen::host::module_image* image = nullptr;
      ASSERT_EQ(qen::host::load_module("qensqx", &image), 0);
      loaded = true;
    }
  }
  void SetUp() override {
    gcb = static_cast<SQLGCB*>(std::calloc(1, sizeof(SQLGCB)));
    std::memcpy(gcb->tag, "SQLGCB", 6);
    gcb->host_task = qen::host::task();
    gcb->proc_pool = qen::host::pool_create(0, 1024, 258);
    gcb->stmt_pool = qen::host::pool_create(0, 4096, 258);
    gcb->aux_stmt_pool = gcb->stmt_pool;
    std::memset(gcb->opts.sortseq_name, ' ', 8);
    qen::host::set_log_sink(&capture, &log);
  }
  void TearDown() override {
    qen::host::set_log_sink(nullptr, nullptr);
    qen::host::pool_delete(gcb->stmt_pool);
    qen::host::pool_delete(gcb->proc_pool);
    std::free(gcb);
  }

  sql_node* node(uint16_t kind, std::vector<sql_node*> children = {}) {
    sql_node* n = sqlaloc(gcb, kind);
    for (sql_node* c : children) sqlset(gcb, n, -1, c);
    return n;
  }
  sql_node* name_leaf(const char* name) {
    sql_node* n = sqlaloc(gcb, NK_NAME);
    leaf_set_name(n, name, static_cast<int32_t>(std::strlen(name)));
    return n;
  }
  sql_node* text_leaf(uint16_t kind, const char* text) {
    sql_node* n = sqlaloc(gcb, kind);
    sqlstxt(gcb, n, text, static_cast<int32_t>(std::strlen(text)));
    return n;
  }
  std::string joined() const {
    std::string all;
    for (const auto& l : log) all += l + "\n";
    return all;
  }

  std::vector<std::string> log;
  SQLGCB* gcb = nullptr;
};

}  // namespace ddl_test
