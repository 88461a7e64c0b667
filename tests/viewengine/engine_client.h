// What the host-side clients of the view engine share: the host started with every
// module loaded and a WORK library, statements run through embedded submission to make
// the tables and views, and the engine's vector built by its named entry for each test.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "host/abi/esql_engine.h"
#include "host/abi/image.h"
#include "host/abi/m031_scanner.h"
#include "host/kernel/kernel.h"
#include "host/library/library.h"
#include "records/global.h"

extern "C" const qen::image_info* qenesql_connect(qen::host_global* global, void* anchor);
extern "C" void qenesql(void* ignored, qen::esql::entry_out* out);

namespace engine_client {

inline std::vector<std::string> g_log;
inline void capture(void*, std::string_view text) { g_log.emplace_back(text); }

template <class F>
F driver_entry(int slot) {
  constexpr int kDriver = 477;
  qen::host_global* g = qen::host::global();
  g->call_module = kDriver;
  g->call_slot = slot;
  return reinterpret_cast<F>(g->vector[kDriver][slot + 3]);
}

// Runs the program's statements through embedded submission; the loop's result.
inline int32_t submit(const std::string& text) {
  using sqesubi_fn = void* (*)(qen::host_task*);
  using sqesub_fn = int32_t (*)(void*, void*);
  using sqesubt_fn = void (*)(void*);
  void* block = driver_entry<sqesubi_fn>(52)(nullptr);
  if (block == nullptr) return -1;
  void* file = xnelines(text.data(), static_cast<int32_t>(text.size()));
  const int32_t rc = driver_entry<sqesub_fn>(51)(block, file);
  xneclose(file);
  driver_entry<sqesubt_fn>(53)(block);
  return rc;
}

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

}  // namespace engine_client
