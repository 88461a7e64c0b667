// The planner's shared tree routines: temporary names, unresolved names, the
// deterministic-function test and set-operator names.
#pragma once
#include <cstdint>

struct SQLGCB;
struct sql_node;

inline constexpr int32_t kTempNameSize = 16;
inline constexpr int32_t kUnresolvedNameMax = 34;

// One entry of an unresolved-name list (statement pool).
struct unresolved_name {
  unresolved_name* next;
  char name[kUnresolvedNameMax];
  int16_t length;
};

const char* sqltemp(SQLGCB* gcb, char letter);
void sqlursv(SQLGCB* gcb, const char* name, int32_t length, unresolved_name** head);

int32_t compare_vstr(const char* a, int32_t a_length, const char* b, int32_t b_length);
int32_t sqlsafe(SQLGCB* gcb, sql_node* node, int32_t* code);
const char* sqlsonm(int32_t code);
