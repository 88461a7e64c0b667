// Module 47, the output-object factory: made once per procedure into the caller's word.
#pragma once
#include "host/abi/binding.h"

#define QEN_M047_OBJFACTORY(X) \
  X(47, 1, int32_t, xobinit, (void** factory, int32_t flags), (factory, flags))

QEN_DECLARE_STUBS(QEN_M047_OBJFACTORY)
