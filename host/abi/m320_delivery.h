// Module 320, output delivery: the text handles that output objects take as attribute
// values of type 66. A handle lives until the process ends.
#pragma once
#include "host/abi/binding.h"

#define QEN_M320_DELIVERY(X)                                                            \
  X(320, 16, void*, przmsg, (int32_t catalog, int32_t number), (catalog, number))       \
  X(320, 18, void*, prztxt, (const char* text, int32_t length), (text, length))

QEN_DECLARE_STUBS(QEN_M320_DELIVERY)
