// Missing values: the test, the missing order, the field comparator, minimum and
// maximum, and array fills.
#pragma once
#include <cstddef>
#include <cstdint>

// 1 when the upper 16 bits of the double are all ones.
int32_t wzmis(double value);
// Minus the signed code byte below the upper 16 bits: ._ 1, . 2, .A 3 ... .Z 28; 0 for numbers.
int32_t wzmisord(double value);
// Compare the fields at offset of two records: length < 0 doubles in missing order,
// 0 signed 32-bit integers, > 0 bytes unsigned; -1, 0 or 1.
int32_t wzbcoff(const void* a, const void* b, int32_t length, int32_t offset);
int32_t min(int32_t a, int32_t b);
int32_t max(int32_t a, int32_t b);
// The C library owns the global fmax (with another rule for unordered values).
namespace qen::runtime {
double fmax(double a, double b);
}
void vzfdl(double value, double* array, int32_t count);
void vzfol(const void* value, int32_t element_length, void* destination, int32_t count);
