// The host's description of a built-in format or informat, and the helpers the
// writers and readers share. Internal to the format services.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "host/abi/m030_formats.h"
#include "records/date_languages.h"

namespace qen::host::fmt {

struct format_def;
using num_writer = int32_t (*)(const format_def& f, double v, int32_t w, int32_t d, char* out);
using char_writer = int32_t (*)(const format_def& f, const char* t, int32_t len, int32_t w, char* out);
using num_reader = int32_t (*)(const format_def& f, const char* t, int32_t len, int32_t d, double* v);
using char_reader = int32_t (*)(const format_def& f, const char* t, int32_t len, char* out, int32_t w);

struct picture_row {
  int16_t min_width, max_width;
  const char* picture;
};

struct format_def {
  const char* name;
  int32_t kind;  // 70 format, 73 informat
  format_info info;
  num_writer write_number = nullptr;
  char_writer write_text = nullptr;
  num_reader read_number = nullptr;
  char_reader read_text = nullptr;
  const picture_row* rows = nullptr;  // date and time formats: pictures by width
  int32_t row_count = 0;
  int32_t variant = 0;                // writer-specific
  const date_language* language = nullptr;  // language date formats: the names they write
};

// The built-in formats and informats (tables in builtin.cpp and dates.cpp).
const format_def* find_builtin(std::string_view upper_name, int32_t kind);
void for_each_date_format(void (*visit)(const format_def&));

// Writes `text` right-aligned in w (blank-filled); '*' over w and kFormatStars when it
// does not fit.
int32_t put_right(std::string_view text, int32_t w, char* out);
int32_t put_left(std::string_view text, int32_t w, char* out);
int32_t stars(int32_t w, char* out);
// A missing value as "." or its letter, right-aligned.
int32_t put_missing(double v, int32_t w, char* out);
char missing_char();

// Number texts.
std::string fixed_text(double v, int32_t d);
bool best_text(double v, int32_t w, std::string* out);
int32_t write_fixed(double v, int32_t w, int32_t d, char* out);
int32_t write_best(double v, int32_t w, char* out);

// Date and time writing through a picture, and date reading (dates.cpp).
int32_t write_picture(const format_def& f, double v, int32_t w, int32_t d, char* out);
int32_t read_date_like(const format_def& f, const char* t, int32_t len, double* v);
// The YEARCUTOFF option: the first year of the window of two-digit years.
int32_t year_cutoff();

std::string upper(std::string_view s);

// Joins texts by appending (a literal on the left of + trips a false warning of GCC 12).
template <class... T>
std::string cat(std::string_view first, const T&... rest) {
  std::string r(first);
  (r.append(std::string_view(rest)), ...);
  return r;
}

}  // namespace qen::host::fmt
