// The summary library shared by the grouped and ungrouped summary operators: the
// accumulators of the summary arguments, the requests that turn them into statistics,
// the dictionaries of distinct values, the group keys, and the operators' common state.
#pragma once
#include <cstdint>

#include "driver/sqxzsrt.h"
#include "records/qxst.h"
#include "records/sqlgcb.h"

struct sql_node;
struct keyed_dict;
struct paged_buffer;

// Statistic codes.
enum : int32_t {
  STAT_COUNT_ALL = 0, STAT_N = 1, STAT_NMISS = 2, STAT_MEAN = 3, STAT_STD = 4, STAT_MAX = 5, STAT_MIN = 6,
  STAT_RANGE = 7, STAT_SUM = 8, STAT_VAR = 9, STAT_USS = 10, STAT_CSS = 11, STAT_CV = 12, STAT_STDERR = 13,
  STAT_T = 14, STAT_PRT = 15, STAT_SUMWGT = 16,
};

// Statistic mask bits of an argument.
enum : int32_t {
  SM_COUNT = 0x1, SM_N = 0x2, SM_NMISS = 0x4, SM_MAX = 0x8, SM_MIN = 0x10, SM_MOMENTS = 0x20,
  SM_ORIGIN = 0x40, SM_SHIFTED = 0x80, SM_SQUARES = 0x100, SM_SUM = 0x200,
  SM_FIRST_ALL = 0x3F8,
};

struct stat_accumulator {
  int32_t offset;
  int16_t row;
  int16_t length;
  int16_t type;          // 1 numeric, 2 character (0: COUNT(*), no value)
  int32_t mask;
  int32_t overflow;      // SM_SHIFTED, SM_SQUARES, SM_SUM: that sum left the double range
  int32_t first;         // mask bits still waiting for their first non-missing value
  int32_t missing_seen;  // SM_MAX, SM_MIN: the extreme holds a missing value
  double count;
  double n;
  double nmiss;
  double maximum;
  double minimum;
  double moments;
  double origin;
  double shifted_sum;
  double shifted_squares;
  double sum;
  char* char_max;
  char* char_min;
};

struct stat_request {
  int32_t offset;
  int16_t row;
  int16_t length;
  int16_t type;
  int32_t accumulator;
  int32_t code;      // statistic word: the code in the low byte, the table row above it
  int32_t distinct;
};

struct distinct_key {
  int32_t key_length;
  char* key;
  keyed_dict* dict;
};

struct group_key {
  int32_t offset;
  int16_t length;
  int16_t type;
  int32_t one;
};

// Planner flags of a summary step.
enum : uint32_t {
  SUMF_REMERGE = 0x1,
  SUMF_GROUP_IN_KEY = 0x2,  // distinct keys start with the group key values
  SUMF_EMPTY_ROW = 0x10,    // an empty input still gives one row
};

struct summary_state {
  // phase counters and flags
  int64_t rows_read;
  int64_t group_rows;
  int64_t replayed;
  int64_t to_replay;
  int32_t replaying;
  int32_t end_of_input;
  int32_t done;
  int32_t first_call;
  int32_t status;
  // results and arguments
  int32_t request_count;
  stat_request* requests;
  sql_node* simple_list;
  int32_t simple_count;
  stat_accumulator* simple;
  sql_node* distinct_list;
  int32_t distinct_count;
  stat_accumulator* distinct;
  distinct_key* keys;
  uint32_t planner_flags;
  // grouping
  int32_t group_count;
  group_key* groups;
  int32_t group_length;
  char* first_row[2];  // the current group's first row and the next group's
  int32_t current;     // which of them is the current group's
  int32_t row_length;
  // remerge
  void* utility_file;
  paged_buffer* xbuf;
  char* page;
  int32_t page_size;
  int32_t rows_per_page;
  int32_t page_rows;   // rows in the current page
  int32_t page_slot;   // replay: next slot in the page
  int32_t pages_read;
  int32_t row_size;
  // remerge by repositioning the input sort's result: the sort's control (null when the
  // rows are kept in the paged buffer), 1 while the next read goes through the sort
  // step, and the positions after the group's first row and after the break row
  sqxzsrt* sort;
  int32_t through_sort;
  sqxz_position after_first;
  sqxz_position after_break;
  // without remerge: the input sort whose result is read straight from its pages (its
  // produced row would be a copy of the record), or null
  sqxzsrt* read_sort;
  // COUNT(*) from the table's row count
  int32_t fast_path;
  int64_t table_rows;
};

// Requests from the result list: one per item, in list order.
void sqxsisf(sql_node* result_list, stat_request* requests, int32_t count, sql_node* simple_list,
             sql_node* distinct_list);
// Builds (set_up 1) or resets (0) the requests, accumulators and dictionaries of the
// step's summary state; returns `status`, -4 or -3.
int32_t sqxscin(summary_state* s, sql_node* step, int32_t set_up, int32_t status);
void sqxsiss(SQLGCB* gcb, sql_node* list, stat_accumulator* acc, int32_t count, int32_t set_up);
void sqxsids(sql_node* list, distinct_key* keys, stat_accumulator* acc, int32_t count, int32_t set_up,
             summary_state* s, QxSt* step, int32_t* status);
// Accumulates the step's current row into every accumulator. Takes the whole state:
// distinct keys need the group keys and the dictionaries beside the accumulators.
void sqxsacc(summary_state* s, QxSt* step, int32_t* status);
// Writes every requested statistic into its destination: 0, or -1 after an internal
// message.
int32_t sqxsred(const stat_request* requests, int32_t count, const stat_accumulator* simple, int32_t simple_count,
                const stat_accumulator* distinct, int32_t distinct_count, QxSt* step);
int32_t sqxplov(SQLGCB* gcb, summary_state* s, int32_t status);
int32_t sqxscds(SQLGCB* gcb, int32_t count, distinct_key* keys);
int32_t sqxscbb(const void* a, const void* b, const group_key* keys, int32_t count);
void sqxspgk(const summary_state* s, char* destination, const QxSt* step);

// Accumulates one value (the row address is that of the value's row).
void accum_work(stat_accumulator* acc, const char* row);
// The statistic of one request from its accumulator; 1 when it is missing or an
// exception (message given), -1 after an internal message, else 0.
int32_t stat_value(SQLGCB* gcb, const stat_request& request, const stat_accumulator& acc, double* value);
// The installers of the two operators.
void sqxsumg(sql_node* node);
void sqxsumn(sql_node* node);

// The evaluation steps both summary operators run for a result row.
namespace summary {
// HAVING (absent: true), an assignment list (absent: nothing), the produced row.
int32_t having(QxSt* step, sql_node* condition);
int32_t assign(QxSt* step, sql_node* list);
int32_t build(QxSt* step);
// The input's produced row with its columns set missing or blank; -3 on failure.
int32_t clear_input_row(QxSt* input);
}  // namespace summary
