// The undo policy: the undo level and the direct-write flag under each policy, with the
// table's engine able or unable to undo, locked or lockable or not, read again by the
// same statement, and the failure summary of a statement whose changes stay.
#include <string>

#include "host/abi/m203_dataset.h"
#include "operators/sqxundo.h"
#include "records/ds_ref.h"
#include "tests/driver/exec_support.h"

namespace exec_test {
namespace {

// What the fake table answers and what was asked of it.
struct fake_table {
  int32_t capability86 = 0;
  int32_t engine_undo = 0;
  // Answer to item 26, rewritten by item 27. A table that starts at 3 passes even with lock_takes
  // false, while one that starts at 0 is then refused.
  int64_t lock = 0;
  bool lock_takes = true;        // item 27 with 2 locks the member
  int32_t lock_reopen_rc = 0;    // the reopen in the current mode
  int32_t update_reopen_rc = 0;  // the reopen for update under a lock
  // Exactly eight bytes are copied for item 16, so a shorter name must be padded with blanks.
  const char* engine = "QENLMDB ";
  std::vector<uint32_t> reopens;
  int32_t item33 = 0;
};
// The hooks are plain functions with no pointer to the fixture, so they reach its table and
// summary through these globals, which are valid only between SetUp and TearDown.
fake_table* g_table = nullptr;
std::string* g_summary = nullptr;

int32_t fake_xoinfo(qen::ds::handle*, int32_t item, void* area) {
  fake_table& t = *g_table;
  switch (item) {
    case 86: std::memcpy(area, &t.capability86, 4); return 0;
    case 61: std::memcpy(area, &t.engine_undo, 4); return 0;
    case 26: std::memcpy(area, &t.lock, 8); return 0;
    case 27: {
      int16_t level;
      std::memcpy(&level, area, 2);
      // The result is stored rather than returned: the call answers 0 even when the lock is not
      // taken, and only a later item 26 shows it. A request for any level but 2 leaves the table
      // unlocked.
      t.lock = (level == 2 && t.lock_takes) ? 2 : 0;
      return 0;
    }
    case 16: std::memcpy(area, t.engine, 8); return 0;
    case 33: std::memcpy(&t.item33, area, 4); return 0;
    default: return -1;
  }
}
int32_t fake_xoreopn(qen::ds::handle*, uint32_t mode) {
  g_table->reopens.push_back(mode);
  // The two update modes share one result and every other mode gets the other, so a test can let
  // the lock succeed and still fail the reopen for update.
  return mode == 0x14000008u || mode == 0x11000008u ? g_table->update_reopen_rc : g_table->lock_reopen_rc;
}
int32_t record_xpmlog(int32_t number, va_list args) {
  g_record->messages.push_back(number);
  // Only message 740 is known here to carry a string first, so no other message's arguments are
  // touched. The text is copied so that it can be compared after the call.
  if (number == 740) *g_summary = va_arg(args, const char*);
  return 0;
}

class Undo : public ExecFixture {
 protected:
  void SetUp() override {
    ExecFixture::SetUp();
    hook(203, 4, reinterpret_cast<void*>(&fake_xoinfo));
    hook(203, 3, reinterpret_cast<void*>(&fake_xoreopn));
    hook(30, xpmlog_slot, reinterpret_cast<void*>(static_cast<xpm_fn>(&record_xpmlog)));
    g_table = &table;
    g_summary = &summary;
    target = make_ref("WORK    ", "T");
    target.open_flags = 0x1000001;
  }
  void TearDown() override {
    // The list points at members of this fixture, so it is emptied before the base teardown runs.
    gcb->ds_list_head = nullptr;
    ExecFixture::TearDown();
    g_table = nullptr;
    g_summary = nullptr;
  }
  // libref must supply eight characters, blanks included, because eight are copied whatever its
  // length; name is padded here to 32.
  ds_ref make_ref(const char* libref, const char* name) {
    ds_ref r{};
    std::memcpy(r.libref, libref, 8);
    std::memset(r.name.name, ' ', 32);
    std::memcpy(r.name.name, name, std::strlen(name));
    r.name.name_length = static_cast<int16_t>(std::strlen(name));
    // Every reference shares one handle, so tables T and U differ by name alone. The case with U
    // still expects a direct write, which shows that a shared handle does not count as a second
    // use.
    r.handle = &h;
    return r;
  }
  fake_table table;
  std::string summary;
  qen::ds::handle h{};
  ds_ref target{};
  ds_ref other{};
};

struct undo_case {
  const char* what;
  // 1 is NONE, 2 OPTIONAL and 3 REQUIRED, as the case names say.
  int32_t policy;
  int32_t capability86, engine_undo;
  int64_t lock;
  bool lock_takes;
  const char* options;       // the target's data set options
  const char* second;        // another table of the statement, or null
  const char* engine;
  int32_t update_reopen_rc;
  // Expected.
  int32_t rc, level, direct;
  // The full list in order: an extra, absent or swapped message fails the case.
  std::vector<int32_t> messages;
  uint32_t status;
};

// Each row sets the fake's answers and the policy, then checks the result. With REQUIRED,
// engine_undo 1 gives level 2 and a direct write; with engine_undo 0 and a lock that takes, the
// level is 1 and direct is 0. If the lock is refused too, REQUIRED fails with 759.
TEST_F(Undo, LevelAndDirectFlag) {
  const int32_t refused = static_cast<int32_t>(0x80001000u);
  const undo_case cases[] = {
      {"NONE: no undo and a note", 1, 0, 1, 0, true, "", nullptr, "QENLMDB ", 0, 0, 0, 1, {760}, SQ_NOTE},
      {"REQUIRED, the engine undoes", 3, 0, 1, 0, true, "", nullptr, "QENLMDB ", 0, 0, 2, 1, {}, 0},
      {"REQUIRED, lockable: the operator undoes and stages", 3, 0, 0, 0, true, "", nullptr, "QENLMDB ", 0, 0, 1, 0, {}, 0},
      {"REQUIRED, already locked", 3, 0, 0, 3, false, "", nullptr, "QENLMDB ", 0, 0, 1, 0, {}, 0},
      {"REQUIRED, CNTLLEV and no engine undo", 3, 0, 0, 0, true, "cntllev=rec", nullptr, "QENLMDB ", 0, 1, 0, 0, {759}, SQ_ERROR},
      {"OPTIONAL, CNTLLEV: goes on without undo", 2, 0, 0, 0, true, "CNTLLEV=REC", nullptr, "QENLMDB ", 0, 0, 0, 1, {760}, SQ_NOTE},
      {"REQUIRED, the lock cannot be had", 3, 0, 0, 0, false, "", nullptr, "QENLMDB ", 0, 1, 0, 0, {759}, SQ_ERROR},
      {"the engine cannot undo (REQUIRED)", 3, 4, 1, 0, true, "", nullptr, "QENLMDB ", 0, 0, 0, 1, {760, 701}, SQ_NOTE},
      {"the engine cannot undo (OPTIONAL)", 2, 4, 1, 0, true, "", nullptr, "QENLMDB ", 0, 0, 0, 1, {760, 701}, SQ_NOTE},
      {"the statement reads its target", 3, 0, 1, 0, true, "", "T", "QENLMDB ", 0, 0, 2, 0, {}, 0},
      {"another table is no other use", 3, 0, 1, 0, true, "", "U", "QENLMDB ", 0, 0, 2, 1, {}, 0},
      {"a view read with another table", 3, 0, 1, 0, true, "", "U", "SQLVIEW ", 0, 0, 2, 0, {}, 0},
      {"OPTIONAL, the update reopen fails, no other use", 2, 0, 0, 0, true, "", nullptr, "QENLMDB ", refused, 0, 0, 1, {760}, SQ_NOTE},
      {"REQUIRED, the update reopen fails", 3, 0, 0, 0, true, "", nullptr, "QENLMDB ", refused, 1, 1, 0, {761}, SQ_ERROR},
      {"OPTIONAL, the update reopen fails, target read too", 2, 0, 1, 0, true, "", "T", "QENLMDB ", refused, 1, 2, 0, {761}, SQ_ERROR},
  };
  for (const undo_case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh fake per case, since item 27 and the reopens change it.
    table = fake_table{};
    table.capability86 = c.capability86;
    table.engine_undo = c.engine_undo;
    table.lock = c.lock;
    table.lock_takes = c.lock_takes;
    table.engine = c.engine;
    table.update_reopen_rc = c.update_reopen_rc;
    target.options_text = c.options;
    target.options_length = static_cast<uint16_t>(std::strlen(c.options));
    // A staged case leaves 0x14000008 here, so the starting mode has to be put back each time.
    target.open_flags = 0x1000001;
    target.next = nullptr;
    gcb->ds_list_head = &target;
    if (c.second != nullptr) {
      other = make_ref("WORK    ", c.second);
      target.next = &other;
    }
    gcb->opts.undo_policy = c.policy;
    gcb->status_flags = 0;
    record.messages.clear();
    // -9 is no valid answer, so an output that was never set fails the comparison.
    int32_t level = -9, direct = -9;
    EXPECT_EQ(sqxundo(gcb, &target, "INSERT", &level, &direct), c.rc);
    // Level and direct are compared only on success; the numbers in the failing rows are not
    // checked.
    if (c.rc == 0) {
      EXPECT_EQ(level, c.level);
      EXPECT_EQ(direct, c.direct);
      // Without a direct write the target must have been reopened for update, and its reference
      // must carry the new mode.
      if (direct == 0) {
        EXPECT_EQ(target.open_flags, 0x14000008u);
      }
    }
    EXPECT_EQ(record.messages, c.messages);
    EXPECT_EQ(gcb->status_flags, c.status);
  }
}

// The option bit silences the note but not its effect: SQ_NOTE is still set. Policy NONE also
// needs no lock, hence no reopen.
TEST_F(Undo, NotesSuppressedStillSetTheStatus) {
  gcb->ds_list_head = &target;
  gcb->opts.undo_policy = 1;
  gcb->opts.option_bits |= OPT_NO_LOOP_NOTE;
  int32_t level = -1, direct = -1;
  EXPECT_EQ(sqxundo(gcb, &target, "UPDATE", &level, &direct), 0);
  EXPECT_EQ(level, 0);
  EXPECT_TRUE(record.messages.empty());
  EXPECT_EQ(gcb->status_flags, SQ_NOTE);
  EXPECT_TRUE(table.reopens.empty());
}

// Item 33 is sent for INSERT only. The field is zeroed between the calls so that the UPDATE cannot
// pass or fail on the earlier value.
TEST_F(Undo, AnInsertWithoutUndoMarksTheTable) {
  gcb->ds_list_head = &target;
  gcb->opts.undo_policy = 1;
  int32_t level = -1, direct = -1;
  sqxundo(gcb, &target, "INSERT", &level, &direct);
  EXPECT_EQ(table.item33, 0x40000000);
  table.item33 = 0;
  sqxundo(gcb, &target, "UPDATE", &level, &direct);
  EXPECT_EQ(table.item33, 0);
}

TEST_F(Undo, ACapableEngineIsReopenedInItsOwnMode) {
  gcb->ds_list_head = &target;
  gcb->opts.undo_policy = 3;
  // The fake's other answers are those of the lockable case above, so this flag alone changes the
  // final mode from 0x14000008 to 0x11000008.
  h.engine_flag = 0x40;
  int32_t level = -1, direct = -1;
  ASSERT_EQ(sqxundo(gcb, &target, "INSERT", &level, &direct), 0);
  EXPECT_EQ(level, 1);
  EXPECT_EQ(direct, 0);
  EXPECT_EQ(target.open_flags, 0x11000008u);
}

// Here the reopen in the current mode fails, unlike the table case where the reopen works but the
// lock is not granted.
TEST_F(Undo, ARefusedLockFailsTheStatement) {
  gcb->ds_list_head = &target;
  gcb->opts.undo_policy = 3;
  table.lock_reopen_rc = static_cast<int32_t>(0x80003818u);
  int32_t level = -1, direct = -1;
  EXPECT_EQ(sqxundo(gcb, &target, "INSERT", &level, &direct), 1);
  EXPECT_NE(gcb->status_flags & SQ_ERROR, 0u);
}

struct summary_case {
  int32_t kind;
  // Rows kept are attempted less failed: 3 and 1 give 2 kept, 5 and 4 give 1. The cases cover 0, 1
  // and several, since noun and verb must agree with each count.
  int64_t attempted, failed;
  const char* text;
};

TEST_F(Undo, FailureSummary) {
  const summary_case cases[] = {
      {741, 3, 1, "3 rows were to be added in WORK.T; 1 row failed and 2 rows were kept by INSERT. The changes made cannot be undone."},
      {743, 1, 1, "1 row was to be updated in WORK.T; 1 row failed and 0 rows were kept by UPDATE. The changes made cannot be undone."},
      {741, 5, 4, "5 rows were to be added in WORK.T; 4 rows failed and 1 row was kept by INSERT. The changes made cannot be undone."},
  };
  for (const summary_case& c : cases) {
    gcb->status_flags = 0;
    record.messages.clear();
    // kind picks the wording, 741 for INSERT and 743 for UPDATE, while the message issued is 740
    // for both. The 6 is the length of WORK.T.
    sqxunms(gcb, c.kind, 6, "WORK.T", c.attempted, c.failed);
    EXPECT_EQ(record.messages, std::vector<int32_t>{740});
    EXPECT_EQ(summary, c.text);
    EXPECT_EQ(gcb->status_flags, SQ_ERROR);
  }
}

}  // namespace
}  // namespace exec_test
