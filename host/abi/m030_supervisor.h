// Module 30, the supervisor: message printing to the log and the listing, the string
// forms of the formatter, the return-code messages, options and the prompt. Slots 1..9
// are the kernel's (host/abi/m000_kernel.h); the format services take slots 40..79.
//
// Last-used names travel as the 64-byte qualified name record: libref (8 characters) at
// 0, the member name's length (i16) at 20 and the name from 22.
//
// The formatter's directives (host/messages/formatter.h): %n, %*s, %*v, %*t, %Nb, %Nz,
// %*o, %' and C's. Message numbers are catalog 375's; arguments follow the message's
// text in order (host/messages/catalog_375.cpp). Printing services return 0, or a
// negative code.
//
// Destinations: text goes to the log unless a block is open; xpselec(0, nonzero) opens
// a block of message lines and xpselec(0, 0) ends it (the block's last line is put out).
// Blocks go to the log as well, so the listing holds only the published result tables.
#pragma once
#include <cstdarg>
#include <cstdint>

#include "host/abi/binding.h"

#define QEN_M030_SUPERVISOR(X)                                                                   \
  X(30, 20, int32_t, xpselec, (int32_t unused, int32_t which), (unused, which))                  \
  X(30, 21, int32_t, xppflsh, (int32_t unused), (unused))                                        \
  X(30, 22, int32_t, xpoflsh, (), ())                                                            \
  X(30, 23, int32_t, xplflsh, (), ())                                                            \
  X(30, 24, int32_t, xplogl, (int32_t unused, int32_t* column, const char** line),                \
    (unused, column, line))                                                                      \
  X(30, 25, int32_t, xprrlog, (int32_t unused, int32_t code), (unused, code))                    \
  X(30, 26, int32_t, xprlstr, (int32_t code, char* buffer, int32_t size), (code, buffer, size))  \
  X(30, 27, int32_t, wrmksub, (int32_t which, const void* block, int32_t length),                \
    (which, block, length))                                                                      \
  X(30, 28, int32_t, xnbflsh, (void* task), (task))                                              \
  X(30, 29, int32_t, wyrnget, (const char* name, int32_t length, int32_t a, int32_t b, int32_t c, \
                               double* value, int32_t d), (name, length, a, b, c, value, d))     \
  X(30, 30, int32_t, xyrngef, (const char* name, double* value), (name, value))                  \
  X(30, 31, int32_t, xyrn6gf, (int32_t option, int64_t* value), (option, value))                 \
  X(30, 32, const char*, xoptcgt, (const char* name, int32_t* rc), (name, rc))                   \
  X(30, 33, int32_t, xoptbgt, (const char* name, int32_t* value), (name, value))                 \
  X(30, 34, int32_t, xoptigt, (const char* name, int32_t* value), (name, value))                 \
  X(30, 35, int32_t, xwcgbit, (int32_t bit), (bit))                                              \
  X(30, 36, int32_t, wurrqst, (const char* prompt, const char* kind), (prompt, kind))          \
  X(30, 37, int32_t, xoglast, (void* task, void* name_record), (task, name_record))            \
  X(30, 38, int32_t, xoslast, (const void* name_record), (name_record))

QEN_DECLARE_STUBS(QEN_M030_SUPERVISOR)

// The printf-like services, slots 10..19: hand-written stubs passing a va_list.
//   xpm     (number, ...)                   message appended to the current line
//   xpmout  (number, ...)                   appended, then the line put out
//   xpmlog  (number, ...)                   a message on the log
//   xpmstr  (buffer, size, number, ...)     the message text into a buffer; its length
//   xpsn    (format, ...)                   formatted text appended to the current line
//   xpsnout (handle, format, ...)           appended, then the line put out
//   xpsnlog (handle, format, ...)           text on the log (a line is put out unless the
//                                           text ends with %n)
//   xpslog  (format, ...)                   the same without a handle
//   xpsnstr (handle, buffer, size, format, ...)  formatted into the buffer; its length
//   xpslstr (buffer, size, format, ...)     formatted into a fixed area; its length
using xpm_fn = int32_t (*)(int32_t number, va_list args);
using xpmstr_fn = int32_t (*)(char* buffer, int32_t size, int32_t number, va_list args);
using xpsn_fn = int32_t (*)(const char* format, va_list args);
using xpsnh_fn = int32_t (*)(void* handle, const char* format, va_list args);
using xpsnstr_fn = int32_t (*)(void* handle, char* buffer, int32_t size, const char* format, va_list args);
using xpslstr_fn = int32_t (*)(char* buffer, int32_t size, const char* format, va_list args);

inline constexpr int xpm_slot = 10, xpmout_slot = 11, xpmlog_slot = 12, xpmstr_slot = 13,
                     xpsn_slot = 14, xpsnout_slot = 15, xpsnlog_slot = 16, xpslog_slot = 17,
                     xpsnstr_slot = 18, xpslstr_slot = 19;

#define QEN_M030_MSG_STUB(NAME)                                              \
  inline int32_t NAME(int32_t number, ...) {                                 \
    va_list args;                                                            \
    va_start(args, number);                                                  \
    int32_t rc = ::qen::abi::target<xpm_fn>(30, NAME##_slot)(number, args);  \
    va_end(args);                                                            \
    return rc;                                                               \
  }
QEN_M030_MSG_STUB(xpm)
QEN_M030_MSG_STUB(xpmout)
QEN_M030_MSG_STUB(xpmlog)
#undef QEN_M030_MSG_STUB

inline int32_t xpmstr(char* buffer, int32_t size, int32_t number, ...) {
  va_list args;
  va_start(args, number);
  int32_t n = ::qen::abi::target<xpmstr_fn>(30, xpmstr_slot)(buffer, size, number, args);
  va_end(args);
  return n;
}
inline int32_t xpsn(const char* format, ...) {
  va_list args;
  va_start(args, format);
  int32_t rc = ::qen::abi::target<xpsn_fn>(30, xpsn_slot)(format, args);
  va_end(args);
  return rc;
}
inline int32_t xpslog(const char* format, ...) {
  va_list args;
  va_start(args, format);
  int32_t rc = ::qen::abi::target<xpsn_fn>(30, xpslog_slot)(format, args);
  va_end(args);
  return rc;
}
inline int32_t xpsnout(void* handle, const char* format, ...) {
  va_list args;
  va_start(args, format);
  int32_t rc = ::qen::abi::target<xpsnh_fn>(30, xpsnout_slot)(handle, format, args);
  va_end(args);
  return rc;
}
inline int32_t xpsnlog(void* handle, const char* format, ...) {
  va_list args;
  va_start(args, format);
  int32_t rc = ::qen::abi::target<xpsnh_fn>(30, xpsnlog_slot)(handle, format, args);
  va_end(args);
  return rc;
}
inline int32_t xpsnstr(void* handle, char* buffer, int32_t size, const char* format, ...) {
  va_list args;
  va_start(args, format);
  int32_t n = ::qen::abi::target<xpsnstr_fn>(30, xpsnstr_slot)(handle, buffer, size, format, args);
  va_end(args);
  return n;
}
// Formats into a fixed area (the generated alias "TXT_%d" into 32 bytes); the length.
inline int32_t xpslstr(char* buffer, int32_t size, const char* format, ...) {
  va_list args;
  va_start(args, format);
  int32_t n = ::qen::abi::target<xpslstr_fn>(30, xpslstr_slot)(buffer, size, format, args);
  va_end(args);
  return n;
}
