// Module 197, the debug service: internal inconsistencies go to the log through it.
#pragma once
#include <cstdarg>
#include "host/abi/binding.h"

using xebug_fn = void (*)(const char* format, va_list args);
inline constexpr int xebug_module = 197;
inline constexpr int xebug_slot = 1;

// printf-style text, written to the log as one debug line.
inline void xebug(const char* format, ...) {
  va_list args;
  va_start(args, format);
  ::qen::abi::target<xebug_fn>(xebug_module, xebug_slot)(format, args);
  va_end(args);
}

// A message of catalog 375, by number, written to the log as an internal inconsistency.
#define QEN_M197_SERVICES(X) X(197, 2, void, xebugm, (int32_t number), (number))
QEN_DECLARE_STUBS(QEN_M197_SERVICES)
