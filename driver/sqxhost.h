// The host services and neighbouring modules the driver calls, gathered in one place.
// Each service area's list comes from its own header; the few the driver calls at slots
// of its own choosing (the parser, the explicit pass-through) are listed here until the
// host area brings its header.
#pragma once
#include <cstdarg>
#include <cstdint>

#include "host/abi/binding.h"
#include "host/abi/m000_kernel.h"
#include "host/abi/m053_sqlu.h"
#include "host/abi/m054_sqlp.h"
#include "host/abi/m197_debug.h"

struct SQLGCB;
struct sql_node;

#include "host/abi/m010_lookup.h"
#include "host/abi/m030_supervisor.h"
#include "host/abi/m031_scanner.h"
#include "host/abi/m037_nodes.h"
#include "host/abi/m039_members.h"
#include "host/abi/m039_utilfile.h"
#include "host/abi/m040_macro.h"
#include "host/abi/m047_objfactory.h"
#include "host/abi/m203_dataset.h"
#include "host/abi/m338_keyed.h"
// Every area below has its list: driver code that once tested for them still may.
#define QEN_HAVE_M010 1
#define QEN_HAVE_M030 1
#define QEN_HAVE_M031 1
#define QEN_HAVE_M037 1
#define QEN_HAVE_M039_MEMBERS 1
#define QEN_HAVE_M039_UTIL 1
#define QEN_HAVE_M040 1
#define QEN_HAVE_M047 1
#define QEN_HAVE_M203 1
#define QEN_HAVE_M204 1

// Table handles travel through the driver's lists as plain words.
inline int32_t xoclose(void* handle, int32_t flags) { return xoclose(static_cast<::qen::ds::handle*>(handle), flags); }

// The parser's slot is fixed by the driver's call.
#if __has_include("host/abi/m052_parser.h")
#include "host/abi/m052_parser.h"
#else
#define QEN_M052_DRIVER_CALLS(X) \
  X(52, 5, int32_t, sqlstmt, (SQLGCB * gcb, int32_t* read, int32_t* syntax_error), (gcb, read, syntax_error))
QEN_DECLARE_STUBS(QEN_M052_DRIVER_CALLS)
#endif

// Module 281, the host's explicit pass-through: its slots are fixed by the driver's
// calls, so the list lives with the driver until the host area brings its own.
#if __has_include("host/abi/m281_passthru.h")
#include "host/abi/m281_passthru.h"
#else
#define QEN_M281_DRIVER_CALLS(X)                                      \
  X(281, 3, int32_t, sqpterm, (SQLGCB * gcb), (gcb))                  \
  X(281, 4, int32_t, sqpcon, (SQLGCB * gcb), (gcb))                   \
  X(281, 6, int32_t, sqpdis, (SQLGCB * gcb), (gcb))                   \
  X(281, 10, int32_t, sqpclos, (SQLGCB * gcb, void* handle), (gcb, handle)) \
  X(281, 11, int32_t, sqpexe, (SQLGCB * gcb), (gcb))
QEN_DECLARE_STUBS(QEN_M281_DRIVER_CALLS)
#endif
