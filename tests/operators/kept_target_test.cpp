// The kept target's record as the driver gives it back: forgetting a handle its user
// closed, and closing the kept target, leave nothing a later statement could take for an
// open table, whether or not a handle was open.
#include <cstring>

#include "records/sqlgcb.h"
#include "operators/sqxkept.h"
#include "tests/driver/exec_support.h"

namespace exec_test {
namespace {

class KeptRecord : public ExecFixture {
 protected:
  // A recorded table, as resolution leaves it, with copies in the procedure pool.
  void record_table(void* handle) {
    kept_target& k = gcb->kept;
    std::memcpy(k.libref, "WORK    ", 8);
    std::memset(k.name, ' ', 32);
    k.name[0] = 'T';
    k.name_length = 1;
    k.open_flags = 0x11000008;
    k.options_text = static_cast<char*>(sqsmem(gcb, 9, 0));
    std::memcpy(k.options_text, "cntllev=", 8);
    k.options_length = 8;
    k.column_numbers = static_cast<int32_t*>(sqsmem(gcb, 8, 0));
    k.column_count = 2;
    k.insert_type = 668;
    k.names = static_cast<char*>(sqsmem(gcb, 34, 0));
    k.name_capacity = k.name_count = 1;
    k.fresh_open = 1;
    k.handle = handle;
  }
  bool cleared() const {
    const kept_target& k = gcb->kept;
    return k.handle == nullptr && k.name_length == 0 && k.open_flags == 0 && k.options_text == nullptr &&
           k.options_length == 0 && k.column_numbers == nullptr && k.column_count == 0 && k.insert_type == 0 &&
           k.names == nullptr && k.name_count == 0 && k.fresh_open == 0;
  }
};

TEST_F(KeptRecord, ForgettingClearsOnlyForTheKeptHandle) {
  int32_t kept_handle = 0, other_handle = 0;
  record_table(&kept_handle);
  sqxkept_forget(gcb, &other_handle);
  EXPECT_EQ(gcb->kept.handle, &kept_handle) << "another table's handle leaves the record alone";
  sqxkept_forget(gcb, nullptr);
  EXPECT_EQ(gcb->kept.handle, &kept_handle);
  sqxkept_forget(gcb, &kept_handle);
  EXPECT_TRUE(cleared());
}

TEST_F(KeptRecord, ClosingWithoutAHandleStillClearsTheRecord) {
  // A table recorded without a handle (its engine is not cached, or its open failed):
  // a later statement must not find it as the kept target.
  record_table(nullptr);
  sqlclof(gcb, 0x20000);
  EXPECT_EQ(gcb->kept.name_length, 1) << "the view engine's call closes nothing";
  sqlclof(gcb, 0);
  EXPECT_TRUE(cleared());
  sqlclof(gcb, 0);  // twice is harmless
  EXPECT_TRUE(cleared());
}

}  // namespace
}  // namespace exec_test
