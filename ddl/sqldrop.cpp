// `sqldrop`: DROP TABLE and DROP VIEW delete the named members in statement order; a
// name that cannot be dropped is reported and the next name follows. DROP INDEX clauses
// go to the index statements.
//
// Every name is a change of its own: inside the front end's statement bracket a deletion
// is committed before it is reported, and what a failed name may have left is rolled
// back, so that the failure status of one name never undoes another name's deletion.
#include "ddl/sqldrop.h"

#include <climits>
#include <cstring>

#include "ddl/name_subject.h"
#include "ddl/sqlcrea.h"
#include "ddl/sqlindex.h"
#include "ddl/sqltrep.h"
#include "records/sqlgcb.h"
#include "host/abi/m030_supervisor.h"
#include "host/abi/m039_members.h"
#include "host/abi/m197_debug.h"
#include "host/abi/m203_dataset.h"
#include "host/abi/m477_sqx.h"
#include "records/global.h"
#include "records/sql_node.h"

namespace {

constexpr int32_t kOneGeneration = -1003;
constexpr int32_t kAllGenerations = -1001;

bool notes_wanted(const SQLGCB* gcb) { return !(gcb->opts.option_bits & OPT_NO_LOOP_NOTE); }

void print_name(SQLGCB* gcb, const qen::ds::name_block& b) {
  char libref[8];
  std::memcpy(libref, b.libref, 8);
  if (libref[0] == ' ' || libref[0] == 0) std::memcpy(libref, "WORK    ", 8);
  sqlplm(gcb, libref, b.name_length, b.name, nullptr, 0);
}

// Ends the change of one name inside the statement bracket and opens the next: kept
// (committed) or undone. The code of a commit that failed, else 0.
int32_t settle(SQLGCB* gcb, bool keep) {
  if (!gcb->stmt_bracket) return 0;
  int32_t code = xostmt(keep ? 2 : 3);
  xostmt(1);
  return code < 0 ? code : 0;
}

struct dropper {
  SQLGCB* gcb;
  const char* type;  // member type, 8 characters
  const char* kind;  // "Table" or "View"

  void failed(const qen::ds::name_block& b, int32_t code) {
    settle(gcb, false);
    if (code != 0) {
      name_subject(code, b.libref, b.name_length, b.name, kind);
      xprrlog(0, code);
    }
    if (notes_wanted(gcb)) {
      xpselec(0, -1);
      xpm(168, kind);
      xpsn(" ");
      print_name(gcb, b);
      xpsn(" ");
      xpm(169);
      xpselec(0, 0);
    }
    gcb->status_flags |= code < 0 ? SQ_ERROR : SQ_NOTE;
  }

  void one(sql_node* name) {
    if (name == nullptr || name->kind != NK_TABL) {
      xebug("drop expects TABL.");
      return;
    }
    const leaf_tabl* t = as_tabl(name);
    if (name->flags & NF_TARGET_REFUSED) {
      // A read-only name (a dictionary table): refused, the other names go on.
      xpselec(0, -1);
      xpm(183);
      sqlpma(gcb, 0, t->member_length, t->member);
      xpsn(" ");
      xpm(184);
      xpselec(0, 0);
      gcb->status_flags |= SQ_ERROR;
      return;
    }
    qen::ds::name_block b;
    std::memset(&b, 0, sizeof b);
    std::memcpy(b.member_type, type, 8);
    if (t->ref2 != 0) {
      qen::ds::open_request request;
      std::memset(&request, 0, sizeof request);
      request.open_flags = qen::ds::kOpenResolveOnly;
      request.words[0] = t->ref1;
      request.words[1] = t->ref2;
      qen::ds::handle* h = nullptr;
      int32_t code = xoopen(&request, &h);
      if (h != nullptr) xoclose(h, 0);
      std::memcpy(b.libref, request.libref, 8);
      b.name_length = request.name_length;
      std::memcpy(b.name, request.name, sizeof b.name);
      if (b.name_length <= 0) {
        gcb->status_flags |= SQ_ERROR;
        failed(b, code);
        return;
      }
    } else {
      std::memcpy(b.libref, t->libref, 8);
      b.name_length = t->member_length;
      std::memcpy(b.name, t->member, sizeof b.name);
    }
    // The option block from its seventh word on (the alter entry) goes to the deletion.
    uint8_t options[36];
    const void* rest = nullptr;
    if (t->passwords != nullptr) {
      std::memcpy(options, t->passwords, sizeof options);
      rest = options + 6 * 4;
    }
    if (name->flags & NF_NAME_REFUSED) {
      xpselec(0, -1);
      xpm(199);
      print_name(gcb, b);
      xpm(758);
      xpselec(0, 0);
      gcb->status_flags |= SQ_ERROR;
      failed(b, static_cast<int32_t>(0x80000000u));
      return;
    }
    bool generation = (name->flags & NF_GENERATION) != 0;
    int32_t code_for = kOneGeneration;
    if (generation) {
      if (t->generation == INT_MIN || t->generation == INT_MIN + 1) {
        if (notes_wanted(gcb)) {
          xpselec(0, -1);
          xpm(185);
          print_name(gcb, b);
          xpm(758);
          xpselec(0, 0);
        }
        gcb->status_flags |= SQ_NOTE;
        failed(b, 0);
        return;
      }
      if (t->generation != 0) code_for = t->generation;
    }
    int32_t code = xddel2(qen::binding::g_global->environment, &b, rest, 0, 0, code_for);
    if (code == 0) code = settle(gcb, true);
    if (code != 0) {
      failed(b, code);
      return;
    }
    xpselec(0, -1);
    if (generation && code_for == kAllGenerations) {
      xpm(188, std::strcmp(kind, "Table") == 0 ? "table" : "view");
      xpsn(" ");
      print_name(gcb, b);
      xpsn(" ");
      xpm(189);
    } else {
      xpm(170, kind);
      xpsn(" ");
      print_name(gcb, b);
      xpsn(" ");
      xpm(171);
    }
    xpselec(0, 0);
  }
};

}  // namespace

int32_t sqldrop(SQLGCB* gcb) {
  sql_node* stmt = gcb->current_stmt;
  if (gcb->opts.debug_bits & DBG_STEPS) {
    xpmlog(151);
    sqltrep(gcb, stmt);
  }
  if (stmt == nullptr) return -1;
  for (int32_t i = 0; i < stmt->count; ++i) {
    sql_node* clause = def_child(stmt, i);
    if (clause == nullptr) continue;
    if (clause->kind == NK_DIND) {
      dr_index(gcb, clause);
      continue;
    }
    if (clause->kind != NK_DTBL && clause->kind != NK_DVEW) continue;
    bool view = clause->kind == NK_DVEW;
    dropper d{gcb, view ? "VIEW    " : "DATA    ", view ? "View" : "Table"};
    for (int32_t j = 0; j < clause->count; ++j) d.one(def_child(clause, j));
  }
  return 0;
}
