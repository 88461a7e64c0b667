// The drivers the view engine installs as the operator of an open view's statement step:
// the read driver (`eszdrvr`), which keeps the view's rows in a stash so that the host can
// position in a plan that only reads forward, and the update driver (`esudrvr`), which
// keeps the record ids of the table under an updatable view and changes the table
// through the plan's update side.
#pragma once
#include <cstdint>

#include "host/abi/esql_engine.h"

struct sql_node;
struct ESDCB;

void eszdrvr(sql_node* node);
void esudrvr(sql_node* node);

namespace qen::esql {

// Open modes that ask for random access: the stash keeps what was read.
inline constexpr uint32_t kRandomAccess = 0x5800000u;
// Request marks: sequential kinds, positioned kinds.
inline constexpr uint32_t kSequential = 11111;
inline constexpr uint32_t kPositioned = 22222;

// The record number a row request asks for, and its mark; false with the engine code
// set when the request is refused. `pointing` decodes as a point request does.
bool es_decode(ESDCB* es, const row_request* req, bool pointing, int64_t* target, uint32_t* mark);

// The request being served receives record r: its row, its number from 1 and the view's
// record id (a zero word, then r), which also becomes the current record.
void es_hand_over(ESDCB* es, int64_t r, void* row);
// The request being served; none sets "not available".
const row_request* es_served(ESDCB* es);
// The note slot of both drivers: the current record's view record id into the request's
// buffer, and its number from 1.
int32_t es_note(sql_node* node, int32_t status);
// Points the open view at its first row (a point request of kind 1): 0, or the code of
// the failure.
int32_t es_point_first(ESDCB* es, open_record* record);

}  // namespace qen::esql
