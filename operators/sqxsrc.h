// The table scan's state record: its head is the record request handed to the host's
// read services, so the scan reads by passing the state itself.
#pragma once
#include <cstdint>

#include "records/qxst.h"
#include "host/abi/m203_dataset.h"
#include "host/abi/m205_index.h"

struct SQLGCB;
struct ds_ref;
struct sql_node;

// One table column a view opened for update delivers: where its value lies in the view's
// row, in the table's record and in the scan's produced row.
struct scan_put {
  int32_t variable;                  // the table column, from 1
  int32_t view_offset;               // in the view's row
  uint8_t* slot;                     // its place in the update buffer
  int32_t record_offset;             // in the table's record
  int32_t scan_offset;               // in the scan's produced row
  int16_t view_length;               // the value's length in each of the three
  int16_t record_length;
  int16_t scan_length;
  int16_t type;                      // 1 numeric, 2 character
};

struct scan_state {
  qen::ds::record_request request;   // handle, record-id pointer, buffer, number, flags, kind
  qen::ds::handle* opened;           // the handle as opened (closed by close)
  qen::ds::handle* where_handle;     // the handle whose WHERE is changed
  int32_t rid_column;                // offset of the record-id column, -1 when absent
  uint32_t no_rows;
  uint32_t second_where;
  SQLGCB* gcb;
  ds_ref* table;
  qen::ds::vector* read_vector;
  limit_counter input_rows;          // rows counted and the armed input-row limit
  void* saved_where_tree;            // the data set's own WHERE= tree at open
  void* saved_where_installed;       // and its installed WHERE
  int32_t where_installed;           // 1 while our WHERE is installed in the handle
  int32_t attach_pending;
  uint32_t constant_false;
  int32_t last_code;                 // last host code kept for the view engine
  // Validation of the order the table claims.
  char* previous_row;                // copy of the last row; null: no validation
  int32_t first_row;                 // 1: the next row is the first since open or reopen
  int32_t key_count;
  int32_t* key_offsets;              // offset in the produced row of each sort key
  int32_t* key_directions;           // 1 ascending, 2 descending
  step_column** key_columns;
  // Keyed access (iopen): the index entry handed to the host's keyed services.
  qen::ds::index_entry* index;
  // A point lookup: the next of its key values to read, and whether one is being read.
  int32_t lookup_next;
  int32_t lookup_active;
  // A keyed read in a correlated subquery: the conditions on the outer row (slot 3) with
  // the current outer values, which the scan tests itself on each record read.
  sql_node* outer_where;
  // Copies of child 2 and child 3 with the outer values, installed for each outer row of
  // a correlated subquery and refreshed in place from one row to the next.
  sql_node* kept_where[2];
  // The WHERE installed last (the host's tree) and the five parts it was made of; child 2
  // among them means the read tests it, and keyed reads need not test it again.
  void* installed_tree;
  sql_node* installed_parts[5];
  int32_t child2_installed;
  // The update side under a view opened for update through the view engine.
  qen::ds::vector* put_vector;       // the view's row into the table's record
  uint8_t* update_buffer;            // one record of the table: the row being checked
  int32_t put_count;
  scan_put* puts;
  uint32_t view_mode;                // the mode the table was last reopened with
};

// Installer of the table scan (SRC steps).
void sqxsrc(sql_node* node);

// Builds and installs the combined WHERE of the scan's table; 0 or an error.
int32_t sqxsrc_attach_wheres(sql_node* node);
// The update side of the scan (`sqxsrcu.cpp`): fills the update-side slots.
void sqxsrc_update_side(qx_methods& m);
// Under a view opened for update: what get_next does before reading (a candidate row
// being checked is delivered once, then end of data). True when `*result` is the answer.
bool sqxsrc_view_before_read(sql_node* node, int32_t status, int32_t* result);
// Under a view opened for update: the record just read becomes the update buffer.
void sqxsrc_view_after_read(sql_node* node);
