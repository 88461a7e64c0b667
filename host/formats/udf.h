// User-defined value formats: definition from the host side (and tests), and their
// application. A defined format is compiled into the record of host/abi/m030_formats.h
// that the format value tables read.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/abi/m030_formats.h"

namespace qen::host::fmt {

struct udf_value_range {
  // Numeric formats: start and end (equal for a single value; missing values allowed).
  double start = 0, end = 0;
  // Character formats: start and end texts.
  std::string start_text, end_text;
  uint8_t flags = 0;                 // kUdfLow, kUdfHigh, kUdfStartExcluded, kUdfEndExcluded
  std::vector<std::string> labels;   // more than one only for a multilabel format
};

struct udf_definition {
  std::string name;                  // "$" first for a character format
  std::vector<udf_value_range> ranges;
  std::optional<std::string> other;  // the OTHER label
  double fuzz = 1e-12;
  bool multilabel = false;
  int32_t default_width = 0;         // 0: the longest label
  std::string library;               // where the catalog entry is written; blank: WORK
};

// Defines (or replaces) the format and writes its catalog entry; 0, kFormatBadArgument
// for a bad name or range, or the catalog's code when the entry cannot be written. With
// no library given and no WORK library assigned the format lives in this process only.
int32_t define_user_format(const udf_definition& definition);
// The compiled format and its handle by upper-case name, or null: the catalog entry of
// WORK, then LIBRARY, then the libraries formats were written to, then a format held in
// this process only.
const format_handle* find_user_format(const std::string& upper_name);
// Writes the label of value (numeric) into w characters.
int32_t apply_user_number(const udf_format& f, double v, int32_t w, char* out);
// A multilabel format: every label of the matching range, each in w characters; the
// number of labels written.
int32_t apply_user_number_all(const udf_format& f, double v, int32_t w, char* out);
int32_t apply_user_text(const udf_format& f, const char* t, int32_t len, int32_t w, char* out);

}  // namespace qen::host::fmt
