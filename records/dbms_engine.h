// The pass-through engine of an external database as push-down and the DBMS SQL text
// generator reach it: the module record ("SQPMODUL") that `yhlload` hands out with the
// engine's methods, and the connection record ("SQPCONN!") that a run of push-down makes
// over it. The host's pass-through module writes both; the planner (push-down) and the
// utility module (text generator, DBKEY key lists) read them and call the methods.
//
// Methods (all return 0 or a positive note code on success, negative on failure):
//   prepare (connection, text, length, &result, &description)  the text is prepared in the
//       database; result is a pass-through statement (host/abi/m281_passthru.h) whose
//       fetch delivers its rows, description its column count and columns
//   release (result)                       ends a prepared result
//   execute (connection, text, length)     runs a statement that returns no rows
//   control (code, descriptor)             9: the text kept in the descriptor is handed
//       over; 11: the descriptor's use ends
//   connect (connection, library references, descriptor, count)  fills the descriptor's
//       capabilities (dialect flags and function map) and its connection
//   name (mode, descriptor)                the database's spelling of a name or literal
//       (dbms_caps.h lists the modes): 0 with name_out filled, nonzero when there is none
//   execute_with (connection, text, length, parameters, count, &rows)  runs a statement
//       whose values are bound to its parameter markers (?) in order; rows receives the
//       count of rows it changed (-1 when the database does not say)
//   prepare_with (connection, text, length, parameters, count, &result, &description)
//       as prepare, for a query whose parameter markers take the values (which stay
//       valid until the result is released)
#pragma once
#include <cstdint>

#include "records/dbms_caps.h"

struct dbms_module;

struct dbms_engine_methods {
  // Fills the module record's methods; negative when the engine cannot serve.
  int32_t (*init)(dbms_module* module);
};

struct dbms_description {
  int32_t column_count;
  void* columns;  // qen::passthru::column array of the prepared result
};

// One value bound to a parameter marker of execute_with.
enum : int32_t {
  DBPARM_NULL = 0, DBPARM_NUMBER = 1, DBPARM_TEXT = 2, DBPARM_DATE = 3, DBPARM_TIME = 4, DBPARM_DATETIME = 5,
};
struct dbms_parameter {
  int32_t kind;
  double number;       // numbers; dates in days, times and datetimes in seconds (from 1960)
  const char* text;    // text, `length` bytes
  int32_t length;
};

struct dbms_module {
  char tag[8];                 // "SQPMODUL"
  int16_t dbms_name_length;
  char dbms_name[32];          // the database product as its driver names it
  char record_name[8];         // the engine name, blank padded ("ODBC    ", "MYSQL   ")
  const dbms_engine_methods* methods;
  int32_t (*prepare)(dbms_connection* c, const char* text, int32_t length, void** result,
                     dbms_description** description);
  int32_t (*release)(void* result);
  int32_t (*execute)(dbms_connection* c, const char* text, int32_t length);
  void* issl_gate;             // the pass-through module's sqpissl and sqpisex
  void* isex_gate;
  int32_t (*control)(int32_t code, dbms_caps* descriptor);
  int32_t (*connect)(dbms_connection* c, void** library_refs, dbms_caps* descriptor, int32_t count);
  int32_t (*name)(int32_t mode, dbms_caps* descriptor);
  char connection_name[34];    // the explicit connection the engine serves (NUL ended)
  int32_t (*execute_with)(dbms_connection* c, const char* text, int32_t length, const dbms_parameter* parameters,
                          int32_t count, int64_t* rows);
  int32_t (*prepare_with)(dbms_connection* c, const char* text, int32_t length, const dbms_parameter* parameters,
                          int32_t count, void** result, dbms_description** description);
};

// Connection flags: a statement other than a plain query, and which.
enum : uint32_t {
  DBCONN_STATEMENT = 0x4, DBCONN_CREATE_VIEW = 0x10, DBCONN_DELETE = 0x20, DBCONN_INSERT = 0x40,
  DBCONN_UPDATE = 0x80, DBCONN_CREATE_TABLE = 0x100,
  DBCONN_QUIET = 0x1000,  // a text the host wrote itself: a refusal is not reported (the host does the work)
};

struct dbms_connection {
  char tag[8];                 // "SQPCONN!"
  dbms_module* module;
  int16_t dbms_name_length;
  char dbms_name[32];
  uint32_t flags;
  void* environment;           // the library handle or the host task word
  dbms_caps* descriptor;       // the descriptor connect filled
};
