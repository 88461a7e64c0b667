// The label reduction: which values of a column a format displays as labels that satisfy
// a comparison with literals, written as condition text on the column. Shared by the
// user-defined format path (zfmlbsm.cpp), the date and time path (zfmdtmp.cpp) and the
// value tables (zfmtval.cpp).
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace qen {
struct format_handle;
struct udf_format;
}

// Flags of a request: set by the caller ...
enum : uint32_t {
  RF_UPCASE = 1,        // an UPCASE wrapper was peeled
  RF_STRIP = 2,         // a STRIP (or TRIM(LEFT(...))) wrapper was peeled
  RF_CONTAINS = 4,      // CONTAINS or NOT CONTAINS
  RF_LIKE = 8,          // LIKE or NOT LIKE
  RF_BETWEEN = 16,      // BETWEEN or NOT BETWEEN
  RF_NATIVE = 128,      // the column's table is not a DBMS table
  // ... and by the label reduction:
  RF_MISSING_DECIDED = 0x100,  // the text already decides missing values
};

// Answers of zfmlbsm / zfmlbsr.
enum : int32_t {
  LR_DONE = 0,
  LR_NOT_FOUND = 1,
  LR_NOT_SUPPORTED = 2,
  LR_NO_MATCH = 3,
  LR_NO_MEMORY = 4,
  LR_BAD_WIDTH = 5,
  LR_PARTIAL = 6,
  LR_TOO_MANY = 7,
  LR_NOT_REDUCIBLE = 8,
  LR_TRIAL_FAILED = 9,
  LR_UPCASE_LOWER = 10,
};

struct fmt_reduce_request {
  void* environment = nullptr;
  std::string format;              // NAME, width digits, ".", decimals digits: DATE9., GRADE.
  std::string subject;             // the name standing for the column in the text
  int32_t subject_length = -1;     // the column's length; -1 for an expression
  bool subject_numeric = true;
  uint32_t flags = 0;
  std::vector<std::string> literals;  // in operand order
  int64_t value_limit = 100;
  std::string result;              // out: the condition text
  std::string list;                // out: the same as subject IN(...), or empty
  int32_t list_count = 0;
  // The expression pass: no literals; a label satisfies the condition when this trial
  // evaluation of it answers 1 (0 false, 2 the evaluation failed).
  std::function<int32_t(const std::string& label)> trial;
  mutable bool trial_failed = false;
};

int32_t zfmlbsm(fmt_reduce_request* request);

// Comparison of one displayed label (the format's output, width characters) with the
// literals of the request, as the unreduced comparison would see it.
bool label_satisfies(const fmt_reduce_request& r, const std::string& label);
// A number as text that the predicate parser reads back as the same double; missing
// values as "." or ".A".
std::string number_text(double v);
bool is_missing_number(double v);
// The host's missing value written as "." followed by c (c '.' for the ordinary one).
double missing_number(char c);

// The date and time path: 0 with r->result written, or an answer above.
int32_t reduce_date_label(fmt_reduce_request* r, const std::string& name, int32_t width, int32_t decimals,
                          void* handle);
// Whether a format of that name (upper case) reads back through a date or time picture.
bool is_date_format_name(const std::string& name);

// A flat value table of a user-defined format (one entry per range and label, then OTHER).
struct fmt_value_entry {
  double start = 0, end = 0;        // numeric tables
  std::string start_text, end_text; // character tables
  bool start_excluded = false, end_excluded = false, low = false, high = false;
  bool other = false;
  int32_t other_state = 0;          // OTHER: 1 its gaps are loaded, 2 that failed
  bool first_label = true;          // false for the further labels of a multilabel range
  std::string label;
  int32_t label_kind = 2;           // 1 value, 2 text, 3 picture, 4 another format
};
struct fmt_value_table {
  int32_t kind = 0;                 // 1 numeric, 11 character
  double fuzz = 0;
  bool multilabel = false;
  std::vector<fmt_value_entry> entries;
};
// 0 built; 2 the handle is not a user-defined format; 4 its kind is not in the mask
// (1 numeric, 2 character, 64 any).
int32_t zfmtval(const qen::format_handle* handle, int32_t mask, fmt_value_table* table);
// Entry i's label into a blank-padded field: 0, or 4 unless the table's kind is 1 or 11.
int32_t zfmtval_label(const fmt_value_table& table, int32_t i, char* field, int32_t field_length);
// The lowest / highest value entry i covers, stepping over excluded bounds: 8 bytes (a
// double) for numeric tables, width bytes for character ones. 0; 4 unless kind 1 or 11;
// 5 when an excluded bound cannot be stepped; 6 when OTHER has no gap, or its gaps
// failed before. OTHER's bounds span every gap at once: they describe no predicate.
int32_t zfmtval_low(fmt_value_table& table, int32_t i, void* out, int32_t width);
int32_t zfmtval_high(fmt_value_table& table, int32_t i, void* out, int32_t width);
// The next value up / down: numbers by the fuzz and one unit in the last place, missing
// values through ._ . .A ... .Z; texts as big-endian numbers. 0, or 5 at the end.
int32_t incrDbl(double value, double fuzz, double* out);
int32_t decrDbl(double value, double fuzz, double* out);
int32_t incrCharA(uint8_t* text, int32_t n);
int32_t decrCharA(uint8_t* text, int32_t n);
