// The four modules loaded through the host: export tables, calls through the vector,
// the signal callback, withdrawal, and calls nobody registered.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "host/abi/image.h"
#include "host/kernel/kernel.h"

namespace {

// Shared by the tests through the capture sink; SetUp empties it so that a test sees its own
// messages only.
std::vector<std::string> g_log;
void capture(void*, std::string_view text) { g_log.emplace_back(text); }

struct loaded {
  qen::host::module_image* image = nullptr;
  const qen::image_info* info = nullptr;
};

class Binding : public ::testing::Test {
 protected:
  void SetUp() override {
    qen::host::start({QEN_MODULE_DIR});
    qen::host::set_log_sink(&capture, nullptr);
    g_log.clear();
  }
  void TearDown() override { qen::host::set_log_sink(nullptr, nullptr); }

  // A failed load is recorded but does not stop the test, so callers that need the image
  // information assert on it themselves. The caller also unloads the image.
  loaded load(const char* name) {
    loaded l;
    EXPECT_EQ(qen::host::load_module(name, &l.image), 0) << name;
    l.info = qen::host::image_of(l.image);
    return l;
  }
};

// Slot s is word s + 3 of the module's table, so slot 1 is word 4, after the four words 0 to 3
// that the export test expects to be null.
template <class F>
F slot(int module, int s) {
  return reinterpret_cast<F>(qen::host::global()->vector[module][s + 3]);
}

struct table_case {
  const char* module;
  int number;
  int words;
  std::vector<int> empty_slots;
};

TEST_F(Binding, ExportTablesHaveTheirSlotsAndEmptyWords) {
  const table_case cases[] = {
      {"qensqx", 477, 91, {}},
      {"qensqlp", 54, 32, {2, 3}},
      {"qensqlu", 53, 19, {}},
  };
  for (const auto& c : cases) {
    loaded l = load(c.module);
    ASSERT_NE(l.info, nullptr);
    EXPECT_EQ(l.info->module_number, c.number);
    EXPECT_EQ(l.info->table_words, c.words);
    void** table = qen::host::global()->vector[c.number];
    for (int w = 0; w < 4; ++w) EXPECT_EQ(table[w], nullptr) << c.module << " word " << w;
    // With 32 words the slots run from 1 to 28, since slot 28 is word 31, the last one.
    for (int s = 1; s + 3 < c.words; ++s) {
      bool empty = std::find(c.empty_slots.begin(), c.empty_slots.end(), s) != c.empty_slots.end();
      EXPECT_EQ(table[s + 3] == nullptr, empty) << c.module << " slot " << s;
    }
    EXPECT_EQ(qen::host::unload_module(l.image), 0);
  }
}

TEST_F(Binding, DriverSignalCallbackResumesOnlyItsCodes) {
  loaded l = load("qensqx");
  auto sqxsig = slot<void* (*)()>(477, 87);
  auto gotsig = reinterpret_cast<int32_t (*)(const int32_t*)>(sqxsig());
  ASSERT_NE(gotsig, nullptr);
  // Resumes are compared with this starting count, so earlier ones do not matter. Codes 3, 4 and
  // 14 add one each; the refused codes around them must add none.
  const int before = qen::host::task()->resumes;
  for (int32_t code : {3, 4, 14}) EXPECT_EQ(gotsig(&code), 0) << code;
  EXPECT_EQ(qen::host::task()->resumes, before + 3);
  for (int32_t code : {0, 1, 5, 13, 15}) EXPECT_EQ(gotsig(&code), 12302) << code;
  EXPECT_EQ(qen::host::task()->resumes, before + 3);
  qen::host::unload_module(l.image);
}

TEST_F(Binding, TermEntryWithdrawsTheTable) {
  for (auto [name, number] : {std::pair{"qensqlp", 54}, std::pair{"qensqlu", 53}, std::pair{"qensqx", 477}}) {
    loaded l = load(name);
    EXPECT_NE(qen::host::lookup(number, 1), nullptr);
    // The term entry is slot 1 of the table it withdraws, so its address is fetched before the
    // call. Unloading must still succeed after the table is gone.
    auto term = slot<int32_t (*)()>(number, 1);
    EXPECT_EQ(term(), 0) << name;
    EXPECT_EQ(qen::host::lookup(number, 1), nullptr) << name;
    EXPECT_EQ(qen::host::unload_module(l.image), 0);
  }
}

TEST_F(Binding, ViewEngineConnectsWithoutATable) {
  loaded l = load("qenesql");
  ASSERT_NE(l.info, nullptr);
  EXPECT_EQ(l.info->module_number, 0);
  qen::host::unload_module(l.image);
}

TEST_F(Binding, UnregisteredSlotAnswersNegativeAndNamesItself) {
  auto call = slot<int32_t (*)()>(300, 7);
  // The module and slot numbers are put in the global block by hand before the call, because the
  // call passes no arguments that could tell which slot was meant.
  qen::host::global()->call_module = 300;
  qen::host::global()->call_slot = 7;
  EXPECT_EQ(call(), qen::host::kAbsentSlot);
  ASSERT_FALSE(g_log.empty());
}

}  // namespace
