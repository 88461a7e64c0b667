// Table handles over views of a library marked "views not expanded": opened like a table
// through the host's open, the handle's variables are the view's columns, its rows come
// from the engine's row requests with the engine's 12-byte record ids, and a WHERE the
// scan installs goes into the engine when it can (the host then applies nothing) and
// stays with the host when it cannot.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "host/abi/m037_services.h"
#include "host/abi/m039_members.h"
#include "host/abi/m203_dataset.h"
#include "host/library/view_library.h"
#include "records/sql_node.h"
#include "tests/viewengine/engine_client.h"

namespace {

using namespace qen;
using engine_client::Clause;

class ViewHandle : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    host::start({QEN_MODULE_DIR});
    ASSERT_EQ(host::make_work_library(), 0);
    ASSERT_EQ(host::load_all_modules(), 0);
    char tmpl[] = "/tmp/qenvhandle.XXXXXX";
    const char* dir = mkdtemp(tmpl);
    ASSERT_NE(dir, nullptr);
    folder_ = dir;
    ASSERT_EQ(host::lib::assign_view_library("NX", "views:" + folder_), 0);
    ASSERT_EQ(engine_client::submit("create table nx.e (id num, sal num, dept char(1));\n"
                                    "insert into nx.e values (1, 10, 'A') values (2, 20, 'A') values (3, 30, 'B')\n"
                                    "  values (4, 40, 'A') values (5, 50, 'B');\n"
                                    "create view nx.va as select id, sal * 2 as dbl, dept from nx.e where dept = 'A';\n"),
              0);
  }
  static void TearDownTestSuite() {
    host::deassign_library("NX");
    std::system(("rm -rf '" + folder_ + "'").c_str());
    host::stop();
    host::remove_work_library();
  }
  void TearDown() override {
    if (h_ != nullptr) {
      EXPECT_EQ(xoclose(h_, 0), 0);
    }
  }

  int32_t open(const char* name, uint32_t mode = ds::kOpenInput) {
    ds::open_request r{};
    std::memcpy(r.libref, "NX      ", 8);
    r.name_length = static_cast<int16_t>(std::strlen(name));
    std::memset(r.name, ' ', 32);
    std::memcpy(r.name, name, std::strlen(name));
    r.open_flags = mode;
    return xoopen(&r, &h_);
  }
  // Reads from the first row as a scan does (the read filter after each read): the
  // first column of each row.
  std::vector<double> read_all() {
    ds::record_request p{h_, nullptr, nullptr, 0, 0, 1};
    EXPECT_EQ(xopnt(&p), 0);
    std::vector<double> ids;
    for (;;) {
      ds::record_request r{h_, nullptr, nullptr, 0, 0x40, 11};
      int32_t rc = h_->read(&r);
      if (rc != 0 || (h_->flags & ds::kFlagFilter) != 0) rc = xofprc(&r, rc, 1);
      if (rc != 0) {
        EXPECT_EQ(rc, ds::kEnd);
        break;
      }
      double id = 0;
      std::memcpy(&id, h_->record + offset("id"), 8);
      ids.push_back(id);
    }
    std::sort(ids.begin(), ids.end());
    return ids;
  }
  int32_t offset(const char* column) {
    int32_t number = 0;
    EXPECT_EQ(xvfind(h_, column, static_cast<int32_t>(std::strlen(column)), &number, 0), 0);
    ds::var_desc d{};
    EXPECT_EQ(xvname(h_, number, &d), 0);
    return d.offset;
  }

  static inline std::string folder_;
  ds::handle* h_ = nullptr;
};

TEST_F(ViewHandle, TheHandleDescribesTheViewAndItsRecordIds) {
  ASSERT_EQ(open("VA", ds::kOpenInput | ds::kOpenRandom), 0);
  ASSERT_NE(h_, nullptr);
  ds::var_list* vars = nullptr;
  ASSERT_GE(xvallvr(h_, &vars), 0);
  ASSERT_EQ(vars->count, 3);
  const char* names[] = {"id", "dbl", "dept"};
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(std::string(vars->vars[i].name, static_cast<size_t>(vars->vars[i].name_length)), names[i]);
  EXPECT_EQ(vars->vars[2].type, 2);
  EXPECT_EQ(vars->vars[2].length, 1);
  EXPECT_NE(vars->vars[1].flags & 0x4, 0u);  // a calculated column cannot be changed
  int32_t rid_length = 0;
  ASSERT_EQ(xoinfo(h_, 9, &rid_length), 0);
  EXPECT_EQ(rid_length, 12);
  char engine[8];
  ASSERT_EQ(xoinfo(h_, 16, engine), 0);
  EXPECT_EQ(std::string(engine, 8), "QENESQL ");
  int64_t rows = 0;
  ASSERT_EQ(xoinfo(h_, 2, &rows), 0);
  EXPECT_EQ(rows, -1);
  EXPECT_EQ(read_all(), (std::vector<double>{1, 2, 4}));

  // Opened for random access: the second row again by its record id, then the row
  // before it.
  ds::record_request first{h_, nullptr, nullptr, 0, 0, 1};
  ASSERT_EQ(xopnt(&first), 0);
  ds::record_request r{h_, nullptr, nullptr, 0, 0x40, 11};
  ASSERT_EQ(h_->read(&r), 0);
  ASSERT_EQ(h_->read(&r), 0);
  uint8_t second[12];
  ds::record_request note{h_, second, nullptr, 0, 0, 0};
  ASSERT_EQ(xonote(&note), 0);
  double sal2 = 0;
  std::memcpy(&sal2, h_->record + offset("dbl"), 8);
  ASSERT_EQ(h_->read(&r), 0);
  ds::record_request by_id{h_, second, nullptr, 0, 0, 2};
  ASSERT_EQ(xopnt(&by_id), 0);
  ASSERT_EQ(h_->read(&r), 0);
  double again = 0;
  std::memcpy(&again, h_->record + offset("dbl"), 8);
  EXPECT_EQ(again, sal2);
  EXPECT_EQ(again, 40);
  ds::record_request back{h_, nullptr, nullptr, 0, 0, 5};
  ASSERT_EQ(xopnt(&back), 0);
  ASSERT_EQ(h_->read(&r), 0);
  double id = 0;
  std::memcpy(&id, h_->record + offset("id"), 8);
  EXPECT_EQ(id, 1);
}

TEST_F(ViewHandle, AnInstalledWhereGoesIntoTheEngineWhenItCan) {
  struct where_case {
    const char* what;
    int shape;              // 0 id > 1; 1 dbl > 20 (a calculated column); 2 both, ANDed
    bool host_applies;      // the read filter stays on
    std::vector<double> ids;
  };
  const where_case cases[] = {
      {"a plain column", 0, false, {2, 4}},
      {"a calculated column", 1, true, {2, 4}},
      {"one conjunct of two", 2, true, {2, 4}},
  };
  for (const where_case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(open("VA"), 0);
    Clause w;
    sql_node* tree = nullptr;
    switch (c.shape) {
      case 0: tree = w.op(NK_CGT, w.name("id"), w.number(1)); break;
      case 1: tree = w.op(NK_CGT, w.name("dbl"), w.number(20)); break;
      default:
        tree = w.op(NK_LAND, w.op(NK_CGT, w.name("id"), w.number(1)), w.op(NK_CGT, w.name("dbl"), w.number(20)));
        break;
    }
    ASSERT_EQ(sqwnew(nullptr, h_, tree), 0);
    EXPECT_EQ((h_->flags & ds::kFlagFilter) != 0, c.host_applies);
    EXPECT_EQ(read_all(), c.ids);
    // The clause taken away: every row again.
    sqwfree(h_->where_installed);
    h_->where_installed = nullptr;
    h_->flags &= ~ds::kFlagFilter;
    EXPECT_EQ(read_all(), (std::vector<double>{1, 2, 4}));
    EXPECT_EQ(xoclose(h_, 0), 0);
    h_ = nullptr;
  }
}

TEST_F(ViewHandle, OpensThatTheEngineRefusesNameTheView) {
  ASSERT_EQ(engine_client::submit("create view nx.vj as select a.id from nx.e a, nx.e b where a.id = b.id;\n"), 0);
  engine_client::g_log.clear();
  const int32_t rc = open("VJ", ds::kOpenUpdate);
  EXPECT_LT(rc, 0);
  EXPECT_EQ(h_, nullptr);
  ASSERT_EQ(open("NOSUCH"), ds::kNoMember);
  ASSERT_EQ(open("VJ"), 0);
  EXPECT_EQ(read_all(), (std::vector<double>{1, 2, 3, 4, 5}));
}

}  // namespace
