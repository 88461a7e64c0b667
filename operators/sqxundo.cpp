// Deciding the undo level and the direct-write flag of an INSERT or UPDATE target before
// its first row, and the failure summary of a statement whose changes stay.
#include "operators/sqxundo.h"

#include <cstring>

#include "driver/sqxdrv.h"
#include "driver/sqxhost.h"
#include "records/ds_ref.h"

namespace {

constexpr uint32_t kLockRefused = 0x80003818u;
constexpr uint32_t kUpdateLockedCapable = 0x11000008u;
constexpr uint32_t kUpdateLocked = 0x14000008u;
// Characters of summary text; the buffer in sqxunms has one more for the closing zero.
constexpr int32_t kSummaryRoom = 500;

qen::ds::handle* handle_of(ds_ref* r) { return static_cast<qen::ds::handle*>(r->handle); }
uint32_t masked(int32_t rc) { return static_cast<uint32_t>(rc) & kCodeMask; }

// Looks for the seven letters anywhere in the options, in either case, since clearing bit 0x20
// folds lower case to upper. The length bounds the scan, so the text needs no closing zero.
bool options_say_cntllev(const ds_ref* r) {
  if (r->options_text == nullptr) return false;
  const char* t = r->options_text;
  const int32_t n = r->options_length;
  for (int32_t i = 0; i + 7 <= n; ++i) {
    int32_t k = 0;
    while (k < 7 && (t[i + k] & ~0x20) == "CNTLLEV"[k]) ++k;
    if (k == 7) return true;
  }
  return false;
}

// A query that fails counts as not locked, so the caller goes on to try for a lock.
bool member_locked(qen::ds::handle* h) {
  uint8_t state[8] = {};
  if (xoinfo(h, 26, state) != 0) return false;
  return (state[0] & 0x3) != 0;
}

int32_t fail(SQLGCB* gcb) {
  gcb->status_flags |= SQ_ERROR;
  return 1;
}

// Another use of the target in the statement: a reference to the same member, or, for a
// view target, any other table at all (what the view reads is not known here).
bool other_use(SQLGCB* gcb, ds_ref* target, bool view) {
  for (ds_ref* r = gcb->ds_list_head; r != nullptr; r = r->next) {
    if (r == target) continue;
    if (view) return true;
    if (std::memcmp(r->libref, target->libref, 8) == 0 && std::memcmp(r->name.name, target->name.name, 8) == 0)
      return true;
  }
  return false;
}

}  // namespace

// A level of -1 means undecided, and each test below runs only while it stays so; their order is
// therefore the precedence. The target must already be open. After a return of 1, level and direct
// may be unset.
int32_t sqxundo(SQLGCB* gcb, ds_ref* target, const char* stmt_name, int32_t* level, int32_t* direct) {
  qen::ds::handle* h = handle_of(target);
  const int32_t policy = gcb->opts.undo_policy;
  const bool optional = policy == kUndoPolicyOptional;
  bool engine_cannot = false;
  int32_t reopen_rc = 0;
  *level = -1;
  if (policy == kUndoPolicyNone) {
    *level = UNDO_NONE;
  } else {
    int32_t capability = 0;
    // This settles on no undo even when the policy requires it: the statement goes on with a note
    // instead of failing.
    if (xoinfo(h, 86, &capability) == 0 && (capability & 0x4)) {
      *level = UNDO_NONE;
      engine_cannot = true;
    }
  }
  if (*level < 0) {
    int32_t ask = 1;
    if (xoinfo(h, 61, &ask) == 0 && ask != 0) *level = UNDO_ENGINE;
  }
  if (*level < 0 && member_locked(h)) *level = UNDO_OPERATOR;
  // A CNTLLEV among the target's options stands: no other level is then tried here.
  if (*level < 0 && !options_say_cntllev(target)) {
    uint8_t saved[8] = {};
    xoinfo(h, 26, saved);
    int16_t member_level[4] = {2, 0, 0, 0};
    xoinfo(h, 27, member_level);
    reopen_rc = xoreopn(h, target->open_flags);
    // A refused lock ends the statement under the optional policy too.
    if (masked(reopen_rc) == kLockRefused) {
      xprrlog(0, reopen_rc);
      return fail(gcb);
    }
    // Any other failure only puts the old level back; the code is kept, to be printed if no undo
    // can be had and the policy insists.
    if (reopen_rc < 0) {
      int16_t back[4];
      std::memcpy(back, saved, sizeof back);
      xoinfo(h, 27, back);
    } else if (member_locked(h)) {
      *level = UNDO_OPERATOR;
    }
  }
  if (*level < 0) {
    if (!optional) {
      if (reopen_rc < 0) xprrlog(0, reopen_rc);
      xpmlog(759);
      return fail(gcb);
    }
    *level = UNDO_NONE;
  }

  char engine[8];
  bool other = false;
  if (xoinfo(h, 16, engine) != 0) {
    *direct = 0;
    other = true;  // nothing is known of the engine: stage
  } else {
    // Direct writing needs a target used nowhere else and no undo by the operator. With undo by
    // the engine, a second reference to the member turns direct from 1 to 0.
    other = other_use(gcb, target, std::memcmp(engine, "SQLVIEW ", 8) == 0);
    *direct = (*level != UNDO_OPERATOR && !other) ? 1 : 0;
  }
  if (*direct == 0) {
    const uint32_t mode = (h->engine_flag & 0x40) ? kUpdateLockedCapable : kUpdateLocked;
    int32_t rc = xoreopn(h, mode);
    if (masked(rc) == kLockRefused) {
      xprrlog(0, rc);
      return fail(gcb);
    }
    // Falling back to direct writes gives up undo, so the policy must be optional; with another
    // use, rows could be read again after their change.
    if (rc < 0) {
      if (optional && !other) {
        *level = UNDO_NONE;
        *direct = 1;
      } else {
        xprrlog(0, rc);
        xpmlog(761, stmt_name);
        return fail(gcb);
      }
    } else {
      target->open_flags = mode;
    }
  }

  if (*level == UNDO_NONE) {
    // The status bit is set even when the option silences the messages.
    gcb->status_flags |= SQ_NOTE;
    if (!(gcb->opts.option_bits & OPT_NO_LOOP_NOTE)) {
      xpmlog(760, stmt_name);
      if (engine_cannot) xpmlog(701, optional ? "OPTIONAL" : "REQUIRED");
    }
    if (std::strcmp(stmt_name, "INSERT") == 0 && sqlnrao(target->open_flags, h)) {
      int32_t word = 0x40000000;
      xoinfo(h, 33, &word);
    }
  }
  return 0;
}

void sqxunms(SQLGCB* gcb, int32_t kind, int16_t name_length, const char* name, int64_t attempted, int64_t failed) {
  char text[kSummaryRoom + 1];
  int32_t n = 0;
  auto put = [&](int32_t number, auto... args) {
    if (n >= kSummaryRoom) return;
    int32_t got = xpmstr(text + n, kSummaryRoom + 1 - n, number, args...);
    // The length is capped at the room left: at n = 480 a piece of 35 adds 20, and later pieces
    // are skipped.
    if (got > 0) n += got < kSummaryRoom - n ? got : kSummaryRoom - n;
  };
  // Attempted includes the failures: 10 attempted with 3 failed gives 7 done, and plural messages
  // throughout.
  const long long done = static_cast<long long>(attempted - failed);
  put(attempted == 1 ? 745 : 746, static_cast<long long>(attempted));
  put(kind == kUndoKindInsert ? 742 : 744);
  put(747, static_cast<int>(name_length), name);
  put(failed == 1 ? 748 : 749, static_cast<long long>(failed));
  put(750);
  put(done == 1 ? 751 : 752, done);
  // The kind is itself a message number, 741 or 743.
  put(kind);
  put(753);
  text[n] = 0;
  xpmlog(740, text);
  gcb->status_flags |= SQ_ERROR;
}
