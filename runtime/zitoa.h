// Integer writers for fixed-width fields and the integer parser.
#pragma once
#include <cstdint>

// Exactly width digits of a non-negative value, zero-filled, higher digits dropped.
void zitoa(int32_t value, int32_t width, char* buffer);
// Decimal digits with a leading '-' at the start of the buffer; returns the count.
int32_t wzcichr(int32_t value, char* buffer);
// Right-aligned in width, blank-filled; '*' over the whole field and 0x8000200D when it
// does not fit, else 0.
int32_t wzclchr(int32_t value, char* buffer, int32_t width);
int32_t wzcmchr(int64_t value, char* buffer, int32_t width);
// States: 0 digits read, 1 nothing read, 2 sign only, 3 overflow.
int32_t zatoi(const char* text, int32_t length, int32_t sign_flag, int32_t* end, int32_t* value);
