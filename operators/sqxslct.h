// The select result (the root operator of a query) and its SELECT INTO targets: the
// records the two share, and the INTO routines the select result calls.
#pragma once
#include <cstdint>

#include "records/qxst.h"

struct SQLGCB;
struct sql_node;

// One output column of the query.
struct output_column {
  int32_t type;              // 1 numeric, 2 character
  const void* value;         // where the value is read (the converted double of a short numeric)
  int32_t length;            // stored length in the input row
  const char* row_address;   // the column in the input row
  char* text;                // formatted text for INTO, the value itself, or the blank
  int32_t text_width;
  void* format;              // host format handle; null when no formatting is needed
  int32_t format_type;       // 1 numeric, 2 character
  int32_t width;             // display width
  int32_t decimals;
  int16_t format_name_length;
  char format_name[34];
  int32_t explicit_format;   // 1 when the column has its own format
  int32_t short_numeric;     // 1: numeric stored in fewer than 8 bytes
  double converted;
};

// One target of the INTO list.
enum : int32_t { INTO_NONE = 0, INTO_PLAIN = 1, INTO_LIST = 2, INTO_RANGE = 3, INTO_DONE = 4 };
struct into_target {
  int32_t kind;
  const char* value;
  int32_t value_length;
  const char* name;
  int32_t name_length;
  char name_buffer[32];
  int32_t first;
  int32_t last;
  int32_t current;
  int32_t digits;
  char* list;
  int32_t used;
  int32_t capacity;
  const char* separator;
  int32_t separator_length;
  int32_t trim;
};

struct select_state {
  limit_counter output_rows;   // rows counted and the armed output-row limit
  int32_t column_count;
  output_column* columns;
  int32_t short_numerics;
  int32_t into_active;
  int32_t into_count;
  into_target* into;
  char blank;
  int32_t row_numbers;
  double row_number;
  void* table;                 // the output table of this query
  int32_t listing_state;       // embedded submissions: 0 unused, 1 to open, 2 open
};

// The longest list a SEPARATED BY target gathers.
inline constexpr int32_t kIntoListLimit = 65540;

// INTO: set-up at open, per row, and the lists stored at close.
int32_t sqxinto_setup(SQLGCB* gcb, select_state* state, sql_node* into_list);
void sqxinto_row(SQLGCB* gcb, select_state* state);
void sqxinto_close(SQLGCB* gcb, select_state* state);

// Installer of the select result.
void sqxslct(sql_node* node);
