// The statement interface's records: the connection, the control block of a prepared
// query or of a connection's executed statements (an ESPT), the log capture of its
// ERROR and NOTE lines, and the root operator that drives a prepared query.
#pragma once
#include <cstdint>

#include "host/abi/esql_engine.h"
#include "records/global.h"
#include "records/qxst.h"
#include "records/sqlgcb.h"

// Lines of the log kept while a statement of the interface runs.
struct log_capture {
  char tag[8];                   // "ESPTGstr"
  qen::log_hook previous;
  char text[201];
  int32_t length;
  int32_t hooked;
};

struct ESPT;

struct espt_connection {
  qen::host_pool* pool;          // every block of the connection comes from here
  ESPT* embedded;                // the control block of execute
  int32_t initialised;           // procedure initialisation ran on it
  int32_t options_saved;
  char saved_debug_text[201];
  sql_options saved_options;
  int32_t rc_length;
  char rc_text[21];
  int32_t message_length;
  char message[201];
};

struct ESPT {
  SQLGCB common;
  qen::esql::espt_vector* caller;
  espt_connection* connection;
  int32_t stmt_initialised;
  int32_t query_open;
  QxSt* driver_step;
  QxSt* column_step;
  limit_counter output_rows;
  qen::esql::column_descriptor* described;
  int32_t interface_mode;        // 1
  log_capture capture;
  int32_t proc_initialised;
  int32_t last_host_code;        // 0x801 once the prepared query's rows ended
  char debug_room[201];          // the debug text
};

// The root operator of a prepared query.
void esptdrv(sql_node* node);
