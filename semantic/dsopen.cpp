// Opening one table of a statement (`dsopen`): read mode for a table a query reads,
// update mode for the target of UPDATE, DELETE and INSERT; the reference gets the next
// table number and joins the statement's list of open tables, with the facts planning
// needs (engine, sort order, index counts, name case).
#include <cstring>

#include "records/sqlgcb.h"
#include "host/abi/m030_supervisor.h"
#include "host/abi/m037_services.h"
#include "host/abi/m039_members.h"
#include "host/abi/m203_dataset.h"
#include "host/abi/m477_sqx.h"
#include "semantic/kept_target.h"
#include "records/sql_node.h"
#include "semantic/sqlrslv.h"

namespace {

constexpr uint8_t kEngineIsDbms = 0x2;  // engine record byte 24

constexpr uint32_t kReadFlags = 0x2000001;
constexpr uint32_t kUpdateFlags = 0x11000008;
constexpr int32_t kMaxTables = 256;
constexpr uint32_t kNoSuchMember = 0x8000382Du;

bool engine_is(const char* engine, const char* name8) { return std::memcmp(engine, name8, 8) == 0; }

void table_limit(SQLGCB* gcb) {
  if ((gcb->status_flags & SQ_RESOLVE) == 0) xpmlog(366, kMaxTables);
  gcb->status_flags |= SQ_RESOLVE;
}

void name_block(SQLGCB* gcb, int32_t first, const ds_ref* ref, int32_t last) {
  xpselec(0, -1);
  xpm(first);
  xpsn(" ");
  sqlplm(gcb, ref->libref, ref->name.name_length, ref->name.name, ref->physical_name, ref->physical_length);
  xpsn(" ");
  xpmout(last);
  xpselec(0, 0);
}

// Prints the host's message for `code` with the table of the open as its subject.
void named_failure(SQLGCB* gcb, const ds_ref* ref, const qen::ds::open_request& request, int32_t code) {
  if (ref->physical_length > 0) {
    wrmksub(1, ref->physical_name, ref->physical_length);
  } else {
    // Named as the statement's other messages name a table: libref.NAME, a one-level
    // name in WORK.
    char libref[8];
    const bool lib_given = request.libref[0] != ' ' && request.libref[0] != '\0';
    const char* given = lib_given ? request.libref : ref->libref;
    if (given[0] == ' ' || given[0] == '\0') std::memcpy(libref, "WORK    ", 8);
    else std::memcpy(libref, given, 8);
    char block[64] = {};
    sqlpfn3(gcb, libref, ref->name.name, ref->name.name_length, block);
    wrmksub(1, block, 64);
  }
  xprrlog(0, code);
  wrmksub(1, nullptr, 0);
}

void no_member(SQLGCB* gcb, const ds_ref* ref, const qen::ds::open_request& request) {
  named_failure(gcb, ref, request, static_cast<int32_t>(kNoSuchMember));
}

}  // namespace

void dsopen(SQLGCB* gcb, ds_ref* ref, int32_t role, uint32_t table_flags) {
  const bool target = role >= NK_SUPD && role <= NK_SINS;
  const bool create = role == NK_SCRE;
  int32_t mode = 1;
  uint32_t flags = kReadFlags;
  // Every table of a view opened for update through the engine is marked, whatever the
  // query around it (an inline view's table too): the plan may reduce to its scan.
  if (target || (table_flags & NF_UPDATE_VIEW) != 0) {
    mode = 3;
    flags = kUpdateFlags;
  }
  if (role == NK_SINS && gcb->opts.keep_insert_open == 1) ref->keep_insert = 1;
  if (role == NK_SUPD && gcb->opts.keep_update_open == 1) ref->keep_update = 1;
  bool offer = false;
  if (kept_target_enter(gcb, ref, role, flags, &offer) == 1) {
    // The library the host resolved the name to, as an open would have put it back.
    char libref[8];
    if (xoinfo(static_cast<qen::ds::handle*>(ref->handle), 11, libref) >= 0) std::memcpy(ref->libref, libref, 8);
    // An UPDATE also reads its target: without a table number its columns could not be
    // found in the plan. A reused INSERT target stays unnumbered.
    if (role == NK_SUPD) {
      if (gcb->table_count + 1 > kMaxTables) {
        table_limit(gcb);
      } else {
        ref->table_number = ++gcb->table_count;
        xowxtgs(&ref->tags, ref->table_number);
      }
    }
    return;
  }

  if (gcb->table_count >= kMaxTables) {
    table_limit(gcb);
    return;
  }

  qen::ds::open_request request{};
  if (ref->physical_length > 0) {
    request.physical = ref->physical_name;
    request.physical_length = ref->physical_length;
  } else {
    std::memcpy(request.libref, ref->libref, 8);
    request.name_length = ref->name.name_length;
    std::memcpy(request.name, ref->name.name, 32);
  }
  request.open_flags = flags;
  ref->open_flags = flags;
  std::memset(request.blanks196, ' ', 8);
  request.zero204 = 0;
  request.words68[0] = -1;
  request.words68[1] = -1;
  request.words68[2] = 1;
  request.words68[3] = 3;
  request.half464 = 8;
  request.half466 = 0;
  request.library = ref->library_context;
  qen::ds::library_info info{};
  const int32_t info_rc = xhlinf2(gcb->host_task, ref->libref, &info);

  qen::ds::handle* h = nullptr;
  int32_t rc = 0;
  bool failed = false;
  char engine[8];
  std::memset(engine, ' ', 8);

  if (ref->options_length > 0 && !create) {
    auto* text = static_cast<char*>(rslv_alloc(gcb, ref->options_length + 1));
    std::memcpy(text, ref->options_text, ref->options_length);
    text[ref->options_length] = '\0';
    rc = xhopt(mode, text, &request, 1);
    rslv_release(gcb, text);
    if (sqlxvmm(gcb, rc) != 0) failed = true;
    if (!failed && std::memcmp(request.member_type, "VIEW    ", 8) != 0 &&
        (request.index_name_length > 0 || request.index_use != 0)) {
      int32_t n = request.index_name_length > 32 ? 32 : request.index_name_length;
      ref->index_name_length = static_cast<int16_t>(n);
      std::memcpy(ref->index_name, request.index_name, static_cast<size_t>(n < 0 ? 0 : n));
      ref->index_where = static_cast<uint8_t>(request.index_use);
    }
  }
  if (!failed && ref->open_attributes != nullptr) std::memcpy(request.attributes, ref->open_attributes, 36);

  if (!failed) {
    rc = xoopen(&request, &h);
    if ((static_cast<uint32_t>(rc) & qen::ds::kMask) == static_cast<uint32_t>(qen::ds::kNoMember)) {
      // The host's code for a missing member has no text of its own: name the table. The
      // table a CREATE is about to make is expected not to exist yet: that is no error.
      h = nullptr;
      if (!create) {
        no_member(gcb, ref, request);
        failed = true;
      }
    } else if ((static_cast<uint32_t>(rc) & qen::ds::kMask) == (static_cast<uint32_t>(qen::ds::kBadName) & qen::ds::kMask)) {
      // A name the library cannot hold (a name literal with blanks or other characters):
      // say which one.
      h = nullptr;
      named_failure(gcb, ref, request, rc);
      failed = true;
    } else if ((static_cast<uint32_t>(rc) & qen::ds::kMask) == static_cast<uint32_t>(qen::ds::kNoLibrary)) {
      // Nor for a libref that is not assigned: name the library (for the table of a CREATE,
      // the statement's normal road says so).
      h = nullptr;
      if (!create) {
        int32_t n = 0;
        while (n < 8 && request.libref[n] != ' ' && request.libref[n] != '\0') ++n;
        wrmksub(1, request.libref, n);
        xprrlog(0, rc);
        wrmksub(1, nullptr, 0);
      }
      failed = true;
    }
    if (h != nullptr) {
      int32_t item = 0;
      int32_t irc = xoinfo(h, 40, &item);
      if (irc >= 0 && item != 0) {
        ref->info38 = 0;
      } else if (irc >= 0) {
        int32_t indexes = 0;
        irc = xoinfo(h, 34, &indexes);
        if (irc >= 0 && indexes != 0) irc = xoinfo(h, 38, &ref->info38);
      }
      if (irc < 0) failed = true;
    }
    if (info_rc >= 0) std::memcpy(engine, info.engine_name, 8);
    std::memcpy(ref->engine, engine, 8);
  }
  if (!failed && create) {
    // Planned for a database: only a table the database itself creates goes on.
    const bool dbms = engine_is(engine, "DB2     ") || engine_is(engine, "MYSQL   ") ||
                      engine_is(engine, "ORACLE  ") || engine_is(engine, "TERADATA") ||
                      engine_is(engine, "QENPLOV ") ||
                      (info_rc >= 0 && info.engine != nullptr && (info.engine->flags & kEngineIsDbms) != 0);
    if ((h != nullptr && !engine_is(engine, "QENPLOV ")) || !dbms) failed = true;
  }
  if (!failed && ref->physical_length > 0) {
    std::memcpy(ref->libref, request.libref, 8);
    std::memcpy(ref->name.name, request.name, 32);
    ref->name.name_length = request.name_length;
  }
  if (!failed && !create && (sqlxvmm(gcb, rc) != 0 || h == nullptr)) failed = true;

  if (!failed) {
    ref->handle = h;
    if (gcb->table_count + 1 > kMaxTables) {
      table_limit(gcb);
    } else {
      ref->table_number = ++gcb->table_count;
      xowxtgs(&ref->tags, ref->table_number);
    }
    if (gcb->ds_list_tail != nullptr) gcb->ds_list_tail->next = ref;
    else gcb->ds_list_head = ref;
    gcb->ds_list_tail = ref;
    if (offer) kept_target_offer(gcb, ref, role);
  }
  const bool index_settings = ref->index_name_length > 0 || ref->index_where != 0;
  if (!failed && !create && index_settings && validate_index_opts(gcb, ref) == 0) failed = true;
  if (!failed && h != nullptr) {
    if (!target && sqlnrao(ref->open_flags, h) != 0) {
      int32_t value = 0x40000000;
      if (xoinfo(h, 33, &value) < 0) failed = true;
    }
  }
  if (!failed && h != nullptr) {
    sqldquo(gcb, h, ref->open_flags);
    std::memcpy(ref->libref, request.libref, 8);
    if (info_rc < 0 || (info.attributes & 0x200) != 0) ref->flags |= DSREF_KEEP_CASE;
    int32_t columns = 0;
    if (!create && (xoinfo(h, 97, &columns) < 0 || columns <= 0)) {
      name_block(gcb, 379, ref, 380);
      gcb->status_flags |= SQ_ERROR;
    }
    auto* sort = static_cast<sort_info*>(rslv_alloc(gcb, sizeof(sort_info)));
    qen::ds::sort_info item56{};
    if (xoinfo(h, 56, &item56) < 0) {
      failed = true;
    } else {
      std::memcpy(sort->sortseq, item56.sequence, 8);
      bool empty = true;
      for (char c : sort->sortseq) empty = empty && (c == ' ' || c == '\0');
      if (empty) std::memset(sort->sortseq, ' ', 8);
      sort->flags = item56.flags;
      sort->key_count = item56.count;
      // Which columns the table is sorted by (the first eight keys) is in its
      // information block; a table whose block cannot be read has no usable order.
      if (sort->key_count > 0) {
        qen::ds::info_block block{};
        if (xoinfo(h, 1, &block) < 0 || block.sort_count < 1) {
          sort->key_count = 0;
        } else {
          if (sort->key_count > block.sort_count) sort->key_count = block.sort_count;
          std::memcpy(sort->key_columns, block.sort_keys, sizeof block.sort_keys);
        }
      }
      ref->sort = sort;
      if (sort->key_count >= 1 && (sort->flags & 0x04) == 0)
        ref->flags |= DSREF_SORTED | ((sort->flags & 0x02) ? DSREF_ORDER_VALIDATED : DSREF_ORDER_ASSERTED);
    }
  }
  if (!failed) return;

  // Failure path. The statement-interface code of the view engine has no word in the
  // common control block yet; the view engine reads the status bits instead.
  if (!create) {
    if (h != nullptr && ref->handle == nullptr) xoclose(h, 0);  // never listed: nobody else closes it
    gcb->status_flags |= SQ_ERROR | SQ_OPEN_FAILED;
    return;
  }
  if (engine_is(engine, "DB2     ") || engine_is(engine, "ORACLE  ") || engine_is(engine, "TERADATA")) {
    xpmlog(414);
    gcb->status_flags |= SQ_ERROR | SQ_CREATE_DBMS;
  } else {
    if (h != nullptr) xoclose(h, 0);
    ref->handle = nullptr;
    gcb->status_flags |= SQ_CREATE_OTHER;
  }
}
