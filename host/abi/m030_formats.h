// Module 30, slots 40..79: formats, informats and names. A format or informat is
// looked up by name with `xfrname` and applied through the handle it returns; the same
// lookup with kind 85 answers a library function's descriptor (host/abi/m038_functions.h).
//
// Texts are blank-padded (pointer, length). A format writes exactly its width; numbers
// are right-aligned, missing values written as "." or the letter of a special missing
// value. Return codes: 0 done, 2 done with less precision than asked (the value was
// fitted into the width), other positive codes: the output was filled with '*';
// negative codes are failures.
#pragma once
#include "host/abi/binding.h"

namespace qen {

inline constexpr int32_t kFormatKind = 70;
inline constexpr int32_t kInformatKind = 73;
inline constexpr int32_t kFunctionKind = 85;

inline constexpr int32_t kFormatNotFound = static_cast<int32_t>(0x80002006u);
inline constexpr int32_t kInformatNotFound = static_cast<int32_t>(0x80002022u);
inline constexpr int32_t kFormatBadArgument = static_cast<int32_t>(0x80002011u);
inline constexpr int32_t kFormatStars = 1;          // the value did not fit: '*' written
inline constexpr int32_t kFormatFitted = 2;         // written with fewer decimals or in E notation
inline constexpr int32_t kInvalidData = 0x1D801;    // informat: text is no value; the result is missing

// Format information answered by `xfrname` kinds 70 and 73.
struct format_info {
  int16_t min_width, max_width, default_width;
  int16_t min_decimals, max_decimals, default_decimals;
  uint8_t flags;          // 0x1: the width defaults to the argument's length
  uint8_t user_defined;   // 1: a user-defined (value) format
  uint8_t character;      // 1: a $ format or informat (text in)
  uint8_t datetime_kind;  // 0 none, 1 date, 2 time, 3 datetime
};

struct udf_format;

// What a handle points at; handles stay valid for the life of the process.
struct format_handle {
  char tag[8];                   // "QENFMT\0\0"
  int32_t kind;                  // 70 format, 73 informat
  int32_t user_defined;          // 1: `compiled` is the user-defined format
  const udf_format* compiled;
  const void* builtin;           // the host's own description of a built-in format
  format_info info;
  char name[33];                 // upper case, NUL-terminated
};

// Request of `xffmt`: a format reads an 8-byte number (or a text for a $ format) and
// writes target_length characters; an informat reads the text and writes a double (or
// a text of target_length for a $ informat). `produced` receives the length written.
// `width` 0 means target_length for a format and the source length for an informat.
struct format_request {
  const void* source;
  int32_t source_length;
  void* target;
  int32_t target_length;
  int32_t produced;
  int32_t decimals;
  int32_t width;
};

// The application routine of a format (`xfxfa`): writes `width` characters per label
// and returns the length written (a multilabel format writes each of its labels one
// after another), or a negative code.
using format_apply_fn = int32_t (*)(const format_handle* handle, const void* value, int32_t value_length,
                                    int32_t width, int32_t decimals, char* out);
struct format_attributes {
  format_apply_fn apply;
  format_info info;
};

// The compiled user-defined format behind a handle whose `user_defined` is 1.
// Numeric bounds are kept byte-comparable (`wzcsdbl`); read them back with `wzrsdbl`.
enum : uint8_t {
  kUdfNumericRange = 1,
  kUdfNumericValue = 2,
  kUdfCharValue = 3,
  kUdfCharRange = 4,
  kUdfShortChar = 5,  // value or range held in the two 16-character fields
};
enum : uint8_t {
  kUdfLow = 0x1,            // no lower bound
  kUdfHigh = 0x2,           // no upper bound
  kUdfStartExcluded = 0x4,
  kUdfEndExcluded = 0x8,
};
struct udf_label {
  int32_t kind;       // 1 an 8-byte value, 2 text, 3 picture descriptor, 4 another format
  int32_t length;
  const void* data;
  uint8_t options;    // two option bits (label marker 1 or 2)
};
struct udf_range {
  uint8_t type;       // kUdf... record type
  uint8_t flags;      // kUdfLow ... kUdfEndExcluded
  int16_t label_count;  // labels of this range (more than 1 only for multilabel formats)
  int32_t first_label;  // index into labels
  uint8_t start_key[8];
  uint8_t end_key[8];
  const char* start_text;
  int32_t start_length;
  const char* end_text;
  int32_t end_length;
  char short_start[16];
  char short_end[16];
};
struct udf_format {
  char tag[8];                 // "QENUDF\0\0"
  int32_t attributes[8];       // [0] default width, [1] min width, [2] max width
  int32_t kind;                // 1 numeric value format, 11 character value format
  int32_t range_counts[2];     // ranges = range_counts[0] + range_counts[1]
  const udf_range* ranges;
  const udf_label* labels;
  int32_t label_count;
  int32_t other_label;         // index of the OTHER label, -1 when none
  double fuzz;
  char options[3];             // '0' / '1'; [2] multilabel
  int16_t values[3];
  char name[33];
};

}  // namespace qen

#define QEN_M030_FORMATS(X)                                                                       \
  X(30, 40, int32_t, xfrname, (void* environment, const char* name, int32_t length, int32_t kind,   \
                               void* information, void** handle),                                \
    (environment, name, length, kind, information, handle))                                        \
  X(30, 41, int32_t, xfxpn, (double value, int32_t width, int32_t decimals, void* handle, char* out),\
    (value, width, decimals, handle, out))                                                          \
  X(30, 42, int32_t, xfxpc, (const char* text, int32_t length, void* handle, char* out,             \
                             int32_t width), (text, length, handle, out, width))                   \
  X(30, 43, int32_t, xfxin, (const char* text, int32_t length, int32_t decimals, void* handle,      \
                             double* value), (text, length, decimals, handle, value))              \
  X(30, 44, int32_t, xfxic, (const char* text, int32_t length, void* handle, char* out,             \
                             int32_t width), (text, length, handle, out, width))                   \
  X(30, 45, int32_t, xffmt, (::qen::format_request* request, void* handle), (request, handle))      \
  X(30, 46, int32_t, xfxfa, (void* handle, ::qen::format_attributes* attributes),                   \
    (handle, attributes))                                                                            \
  X(30, 47, int32_t, zfmb, (double value, char* out12), (value, out12))                             \
  X(30, 48, int32_t, xpfs, (double value, int32_t width, int32_t mode, char* out),                  \
    (value, width, mode, out))                                                                      \
  X(30, 49, int32_t, znamsuf, (int32_t mode, const char* name, int32_t length, char* field,         \
                               int32_t field_length, int32_t* number),                             \
    (mode, name, length, field, field_length, number))                                             \
  X(30, 50, int32_t, znamver, (int32_t mode, const char* name, int32_t length), (mode, name, length))\
  X(30, 51, int32_t, xfrnamet, (const char* name, int32_t length, void** handle),                   \
    (name, length, handle))                                                                          \
  X(30, 52, int32_t, xfrfree, (void* handle), (handle))

QEN_DECLARE_STUBS(QEN_M030_FORMATS)
