// Module 470, rename: a member takes a new name within its library.
#pragma once
#include "host/abi/m039_members.h"

#define QEN_M470_SERVICES(X)                                                                     \
  X(470, 1, int32_t, xdren2, (const ::qen::ds::name_block* old_name, const char* new_name,       \
                              int32_t new_length, int32_t generation, const void* password),     \
    (old_name, new_name, new_length, generation, password))

QEN_DECLARE_STUBS(QEN_M470_SERVICES)
