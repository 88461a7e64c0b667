// Libraries whose views the view engine reads ("views:DIR"): the host hands the libref to
// the engine's assign hook once the engine is loaded, and the library information then
// reports the attribute "views not expanded" (bit 0x20), which SQL obeys. A plain library,
// a libref deassigned, or one assigned again as a plain folder has no such attribute.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <string>

#include "host/abi/esql_engine.h"
#include "host/abi/m039_members.h"
#include "host/kernel/kernel.h"
#include "host/library/library.h"
#include "host/library/view_library.h"

namespace {

using namespace qen;

std::string make_folder() {
  char tmpl[] = "/tmp/qenvlib.XXXXXX";
  const char* dir = mkdtemp(tmpl);
  return dir != nullptr ? dir : "";
}

uint8_t attribute_of(const char* libref) {
  ds::library_info info{};
  EXPECT_EQ(xhlinf2(nullptr, libref, &info), 0) << libref;
  return info.attribute_block;
}

// Whether the engine's list of library nodes holds the libref.
bool engine_has(const char* libref) {
  esql::engine_vector* vector = host::lib::view_engine();
  if (vector == nullptr) return false;
  char ref[8];
  std::memset(ref, ' ', 8);
  std::memcpy(ref, libref, std::strlen(libref));
  for (auto* n = static_cast<esql::eng_lib_node*>(vector->words[esql::kLibraryList]); n != nullptr; n = n->next)
    if (std::memcmp(n->libref, ref, 8) == 0) return true;
  return false;
}

class ViewLibrary : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    host::start({QEN_MODULE_DIR});
    ASSERT_EQ(host::make_work_library(), 0);
    ASSERT_EQ(host::load_all_modules(), 0);
  }
  static void TearDownTestSuite() {
    host::stop();
    host::remove_work_library();
  }
  void TearDown() override {
    for (const char* name : {"NX", "PL"}) host::deassign_library(name);
    for (const std::string& dir : folders_) std::system(("rm -rf '" + dir + "'").c_str());
  }
  std::string folder() { return folders_.emplace_back(make_folder()); }
  std::vector<std::string> folders_;
};

TEST_F(ViewLibrary, SpecsThatNameAViewLibrary) {
  struct Case { const char* spec; bool views; const char* folder; };
  const Case cases[] = {
      {"views:/tmp/a", true, "/tmp/a"}, {"VIEWS:/tmp/a", true, "/tmp/a"}, {"Views:", true, ""},
      {"view:/tmp/a", false, "view:/tmp/a"}, {"/tmp/views:a", false, "/tmp/views:a"}, {"views", false, "views"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(host::lib::is_view_spec(c.spec), c.views) << c.spec;
    EXPECT_EQ(host::lib::view_folder(c.spec), c.folder) << c.spec;
  }
}

TEST_F(ViewLibrary, TheEnginesAnswerMarksTheLibrary) {
  ASSERT_EQ(host::lib::assign_view_library("nx", "views:" + folder()), 0);
  ASSERT_EQ(host::assign_library("PL", folder()), 0);
  EXPECT_EQ(attribute_of("NX      "), 0x20);
  EXPECT_EQ(attribute_of("nx"), 0x20);
  EXPECT_EQ(attribute_of("PL"), 0);
  EXPECT_EQ(attribute_of("WORK"), 0);
  EXPECT_TRUE(engine_has("NX"));
  EXPECT_FALSE(engine_has("PL"));
}

TEST_F(ViewLibrary, TheMarkGoesWithTheLibref) {
  const std::string dir = folder();
  ASSERT_EQ(host::lib::assign_view_library("NX", "views:" + dir), 0);
  EXPECT_EQ(attribute_of("NX"), 0x20);
  ASSERT_EQ(host::deassign_library("NX"), 0);
  EXPECT_FALSE(engine_has("NX"));  // the engine's deassign hook blanked its node
  ASSERT_EQ(host::assign_library("NX", dir), 0);
  EXPECT_EQ(attribute_of("NX"), 0);
  // Marked again: the engine is asked again.
  ASSERT_EQ(host::lib::assign_view_library("NX", "views:" + dir), 0);
  EXPECT_EQ(attribute_of("NX"), 0x20);
}

TEST_F(ViewLibrary, AFolderThatCannotBeAssignedIsNotMarked) {
  EXPECT_LT(host::lib::assign_view_library("NX", "views:/nonexistent/qen/folder"), 0);
  EXPECT_FALSE(engine_has("NX"));
  EXPECT_LT(host::lib::assign_view_library("9BAD", "views:" + folder()), 0);
}

}  // namespace
