// Module 46, the listing of embedded submissions: opened before the first printed row of
// a block tagged "SQESUB" and closed at its end.
#pragma once
#include "host/abi/binding.h"

#define QEN_M046_OUTPUT(X)                                                                 \
  X(46, 1, int32_t, xnboint, (void* task, const char* name, int32_t length), (task, name, length)) \
  X(46, 2, int32_t, xnbotrm, (void* task, int32_t how), (task, how))

QEN_DECLARE_STUBS(QEN_M046_OUTPUT)
