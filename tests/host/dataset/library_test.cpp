// Library services: information for the planner, the engine name, assignments made by a
// stored view's USING LIBNAME and their removal with the environment.
#include "tests/host/dataset/ds_fixture.h"

namespace dstest {
namespace {

class Library : public DataSet {};

TEST_F(Library, InformationAndEngine) {
  library_info info{};
  ASSERT_EQ(xhlinf2(nullptr, "t       ", &info), 0);
  EXPECT_EQ(std::string(info.libref, 8), "T       ");
  EXPECT_EQ(std::string(info.engine_name, 8), "QENDSV  ");
  ASSERT_NE(info.engine, nullptr);
  EXPECT_EQ(info.engine->flags & 0x2, 0);  // not a DBMS engine
  char engine[8];
  ASSERT_EQ(xyhlenm("T", engine), 0);
  EXPECT_EQ(std::string(engine, 8), "QENDSV  ");
  EXPECT_EQ(xhlinf2(nullptr, "NOPE", &info), kNoLibrary);
  EXPECT_EQ(xhlinf2(nullptr, "../X", &info), kBadName);
  EXPECT_EQ(xyhlenm("NOPE", engine), kNoLibrary);
}

TEST_F(Library, UsingLibnameLastsAsLongAsItsEnvironment) {
  std::string other = dir + "/sub";
  std::filesystem::create_directory(other);
  int environment = 0;
  ASSERT_EQ(xhlasn2(&environment, "VLIB", "", other.c_str(), static_cast<int32_t>(other.size()), nullptr), 0);
  handle* h = nullptr;
  ASSERT_EQ(open("X", 0x2000002, &h, "VLIB"), 0);
  ASSERT_EQ(xoclose(h, 0), 0);
  EXPECT_EQ(rows("X", "VLIB"), std::vector<std::string>{});
  // The session's own libref cannot be pointed elsewhere by a view.
  EXPECT_EQ(xhlasn2(&environment, "T", "", other.c_str(), static_cast<int32_t>(other.size()), nullptr),
            kLockRefused);
  EXPECT_EQ(xhlasn2(&environment, "T", "", dir.c_str(), static_cast<int32_t>(dir.size()), nullptr), 0);
  EXPECT_EQ(xhlasn2(&environment, "V2", "ORACLE", other.c_str(), static_cast<int32_t>(other.size()), nullptr),
            kNotAvailable);
  EXPECT_EQ(xhlasn2(&environment, "V3", "", "/no/such/dir", 12, nullptr), kNoLibrary);
  qen::host::lib::remove_environment(&environment);
  EXPECT_EQ(open("X", 0x2000001, &h, "VLIB"), kNoLibrary);
}

TEST_F(Library, UsingLibnameFoldersAreConfined) {
  // A view names only an absolute, plain path of a library folder or of an empty folder:
  // it never makes the host write a store into a folder that holds anything else.
  const std::string busy = dir + "/busy";
  std::filesystem::create_directory(busy);
  std::FILE* f = std::fopen((busy + "/notes.txt").c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  const std::string empty = dir + "/empty";
  std::filesystem::create_directory(empty);
  struct folder_case {
    std::string path;
    int32_t rc;
  };
  const folder_case cases[] = {
      {busy, kFolderRefused},
      {"relative/sub", kFolderRefused},
      {dir + "/empty/../busy", kFolderRefused},
      {dir + "/./empty", kFolderRefused},
      {empty, 0},
      {dir, 0},  // the fixture's own library folder
  };
  int environment = 0;
  int n = 0;
  for (const folder_case& c : cases) {
    const std::string libref = "VC" + std::to_string(n++);
    EXPECT_EQ(xhlasn2(&environment, libref.c_str(), "", c.path.c_str(), static_cast<int32_t>(c.path.size()), nullptr),
              c.rc)
        << c.path;
  }
  EXPECT_FALSE(std::filesystem::exists(busy + "/data.mdb"));
  qen::host::lib::remove_environment(&environment);
  EXPECT_NE(qen::host::lib::find("T"), nullptr);  // not the environment's
}

TEST_F(Library, DescriptionsRewrittenInPlace) {
  create("P", {{"ID", 1, 8}, {"NAME", 2, 8}}, {{1.0, "a"}});
  handle* h = nullptr;
  ASSERT_EQ(open("P", 0x18000008, &h), 0);
  var_desc d;
  ASSERT_EQ(xvname(h, 2, &d), 0);
  d.label = "The name";
  d.label_length = 8;
  d.format = "$UPCASE";
  d.format_length = 7;
  d.format_width = 8;
  ASSERT_EQ(xvnameu(h, 2, &d), 0);
  d.length = 20;
  EXPECT_EQ(xvnameu(h, 2, &d), kNotAvailable);  // a length change needs a rebuild
  ASSERT_EQ(xvname(h, 1, &d), 0);
  d.name = "NAME";
  d.name_length = 4;
  EXPECT_EQ(xvnameu(h, 1, &d), kNameDefined);
  xoclose(h, 0);
  ASSERT_EQ(open("P", 0x2000001, &h), 0);
  ASSERT_EQ(xvname(h, 2, &d), 0);
  EXPECT_EQ(std::string(d.label, d.label_length), "The name");
  EXPECT_EQ(std::string(d.format, d.format_length), "$UPCASE");
  EXPECT_EQ(d.format_width, 8);
  EXPECT_EQ(d.length, 8);
  EXPECT_EQ(d.offset, 8);
  xoclose(h, 0);
}

}  // namespace
}  // namespace dstest
