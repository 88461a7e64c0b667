// Module 39, DBMS engines: the pass-through engine of an external database.
//
//   yhlload (name, flag, &module)  the engine behind an open explicit connection of that
//       name (8 characters, blank padded): its module record (records/dbms_engine.h), the
//       engine's methods filled when flag is 1 (0 only loads it). A name that is no
//       connection answers kDbmsSkip; "USER    " answers kDbmsNoUser
//   yhlunld (module)               releases the module record
#pragma once
#include <cstdint>

#include "host/abi/binding.h"

struct dbms_module;

inline constexpr int32_t kDbmsSkip = 0x1F870;
inline constexpr int32_t kDbmsNoUser = static_cast<int32_t>(0x80003806u);

#define QEN_M039_DBMS(X)                                                                      \
  X(39, 120, int32_t, yhlload, (const char* name, int32_t flag, dbms_module** module),        \
    (name, flag, module))                                                                     \
  X(39, 121, int32_t, yhlunld, (dbms_module * module), (module))

QEN_DECLARE_STUBS(QEN_M039_DBMS)
