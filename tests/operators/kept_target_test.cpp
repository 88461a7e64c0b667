// Recognising the kept INSERT target again: a reference is the kept table only when it
// names it the same way and opens it with the same flags, options and open attributes.
#include <cstring>

#include "operators/sqxkept.h"
#include "semantic/ds_ref.h"
#include "tests/driver/exec_support.h"

namespace exec_test {
namespace {

ds_ref member(const char* libref, const char* name) {
  ds_ref r{};
  std::memset(r.libref, ' ', 8);
  std::memcpy(r.libref, libref, std::strlen(libref));
  std::memset(r.name.name, ' ', 32);
  std::memcpy(r.name.name, name, std::strlen(name));
  r.name.name_length = static_cast<int16_t>(std::strlen(name));
  return r;
}

class KeptTarget : public ExecFixture {};

TEST_F(KeptTarget, SameOnlyWhenNamedAndOpenedTheSameWay) {
  uint8_t attrs[36] = {};
  int32_t kind = 1;
  std::memcpy(attrs, &kind, 4);
  std::memcpy(attrs + 4, "ABCD", 4);
  ds_ref kept = member("WORK", "T");
  kept.options_text = "keep=(a)";
  kept.options_length = 8;
  kept.open_attributes = attrs;
  record_target_info(gcb, &kept, 0x11000008);

  uint8_t other_attrs[36] = {};
  std::memcpy(other_attrs, attrs, 36);
  std::memcpy(other_attrs + 4, "WXYZ", 4);
  struct {
    const char* what;
    void (*change)(ds_ref&, uint32_t&, uint8_t*);
    int32_t same;
  } cases[] = {
      {"the same reference", [](ds_ref&, uint32_t&, uint8_t*) {}, 1},
      {"another member", [](ds_ref& r, uint32_t&, uint8_t*) { r = member("WORK", "U"); }, 0},
      {"another library", [](ds_ref& r, uint32_t&, uint8_t*) { std::memcpy(r.libref, "OTHER   ", 8); }, 0},
      {"a longer name", [](ds_ref& r, uint32_t&, uint8_t*) { r = member("WORK", "TX"); }, 0},
      {"other open flags", [](ds_ref&, uint32_t& f, uint8_t*) { f = 0x2000001; }, 0},
      {"other options", [](ds_ref& r, uint32_t&, uint8_t*) { r.options_text = "keep=(b)"; }, 0},
      {"no options", [](ds_ref& r, uint32_t&, uint8_t*) { r.options_length = 0; }, 0},
      {"no open attributes", [](ds_ref& r, uint32_t&, uint8_t*) { r.open_attributes = nullptr; }, 0},
      {"other attribute values", [](ds_ref& r, uint32_t&, uint8_t* o) { r.open_attributes = o; }, 0},
      {"the member by a physical name",
       [](ds_ref& r, uint32_t&, uint8_t*) {
         r.physical_name = "/data/t.tbl";
         r.physical_length = 11;
       },
       0},
  };
  for (const auto& c : cases) {
    ds_ref r = member("WORK", "T");
    r.options_text = "keep=(a)";
    r.options_length = 8;
    r.open_attributes = attrs;
    uint32_t flags = 0x11000008;
    c.change(r, flags, other_attrs);
    EXPECT_EQ(same_target_info(gcb, &r, flags), c.same) << c.what;
  }
}

TEST_F(KeptTarget, PhysicalNamesCompareAsNames) {
  ds_ref kept = member("WORK", "T");
  kept.physical_name = "/data/t.tbl";
  kept.physical_length = 11;
  record_target_info(gcb, &kept, 3);
  ds_ref same = member("WORK", "T");
  same.physical_name = "/data/t.tbl";
  same.physical_length = 11;
  EXPECT_EQ(same_target_info(gcb, &same, 3), 1);
  EXPECT_EQ(same_target_info(gcb, &kept, 3), 1);
  ds_ref by_member = member("WORK", "T");
  EXPECT_EQ(same_target_info(gcb, &by_member, 3), 0);
  same.physical_name = "/data/u.tbl";
  EXPECT_EQ(same_target_info(gcb, &same, 3), 0);
}

}  // namespace
}  // namespace exec_test
