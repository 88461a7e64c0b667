// ESDCB, the control block of one view opened through the view engine: a statement
// control block (tag "ESDCB ") followed by the engine's fields. The view engine (module
// `qenesql`) makes it at open and frees it at close; planning (planner module) writes the
// updatability answer into it when it plans the view's statement (kind SVW 608); the read
// and update drivers keep their stash and positions in it.
#pragma once
#include <cstdint>
#include <cstring>

#include "records/ds_ref.h"
#include "records/sqlgcb.h"

struct QxSt;

// Codes the engine hands to the host.
inline constexpr int32_t kEsNotUpdatable = static_cast<int32_t>(0x8041F806u);
// A row added or rewritten through the view does not satisfy the view.
inline constexpr int32_t kEsRejected = static_cast<int32_t>(0x8002E005u);
// A row was changed through a view that computes columns: the host should recalculate it.
inline constexpr int32_t kEsRecalculate = 0x42E004;
// The row was deleted through the view (or no longer exists in the table).
inline constexpr int32_t kEsDeleted = static_cast<int32_t>(0x8041F831u);
// Set while the update side checks a candidate row against the view's filters.
inline constexpr int32_t kEsCheckRow = 0x801;

// One column whose stored length differs from its length in the plan.
struct es_conversion {
  int16_t type;            // 1 numeric, 2 character
  int16_t length;          // in the plan's row
  int32_t stored_length;   // in the host's row
  int32_t offset;          // in the plan's row
  int32_t host_offset;     // in the host's row
};

struct ESDCB {
  SQLGCB common;
  void* host_request;              // the row request being served, or null
  void* info_block;                // the view's information block (616 bytes handed whole)
  void* descriptions;              // column descriptions (column list)
  int32_t descriptions_size;
  QxSt* plan_root;                 // the step of the view's query
  es_conversion* conversions;
  int32_t conversion_count;
  void* stash;                     // the driver's stash record
  int32_t stash_size;
  char record_id[12];              // a zero word and the current record number (i64): the view's record id
  int64_t current_number;          // the current record number, from 0; -1 none
  void* current_row;
  void* conversion_row;            // the row handed to the host when conversions apply
  int32_t row_length;              // the plan's row length
  int32_t host_row_length;         // the host's row length (stored lengths)
  void* added_record_id;
  void* record_id_buffers[2];
  int32_t request_kind;
  int32_t engine_code;
  uint32_t view_updatable;
  uint32_t calculated_columns;
  uint32_t all_variables_asked;
  void* view_row;
  int32_t read_direction;          // 1 forward, 2 toward the end
  int32_t filters_above;
  int32_t repositioned;
  int32_t check_in_progress;
  int32_t row_qualifies;
  sql_node* pushed_where;
  int32_t pushed_flag;
  int64_t saved_next;              // the record number request kind 11 continues from, -1 none
  int16_t sort_info_at_open;
  uint32_t open_mode;
  int32_t last_host_code;
  ds_ref view_ref;                 // names the view for the view reader
  sql_node* label;                 // LABEL= of the view, detached from the planned tree
  int32_t own_scanner;             // 1 when the engine made the statement's scanner itself
};

// The view's control block when this statement is a view opened through the engine.
inline ESDCB* esdcb_of_gcb(SQLGCB* gcb) {
  return gcb != nullptr && std::memcmp(gcb->tag, "ESDCB ", 6) == 0 ? reinterpret_cast<ESDCB*>(gcb) : nullptr;
}
// The same, only while the view is opened for update (driver mode 2).
inline ESDCB* esdcb_updating(SQLGCB* gcb) {
  return gcb != nullptr && gcb->driver_mode == 2 ? esdcb_of_gcb(gcb) : nullptr;
}
