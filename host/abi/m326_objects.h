// Module 326, output objects: every operation on the object factory, the output manager,
// a table or a published output is a method called by number through `wobmth`, with an
// array of attribute records.
#pragma once
#include <cstdint>

#include "host/abi/binding.h"

// The 16-byte attribute record. On this host the value is one 8-byte word at byte 8 for
// every type; a counted string (type 20) keeps its length in the half-word at byte 4.
struct object_attribute {
  uint16_t id;
  uint16_t type;
  uint16_t length;  // type 20: length of the text
  uint16_t unused;
  union {
    int64_t number;      // type 3 integer, type 13 flag
    void* object;        // type 12, in or out (the method stores an out object here)
    const void* address; // type 17: address of the datum (a double, or a text-pointer cell)
    void* text;          // type 66: handle from prztxt / przmsg
    const char* chars;   // type 20: the text
  } value;
};
static_assert(sizeof(object_attribute) == 16, "object_attribute is 16 bytes");

enum object_attribute_type : uint16_t {
  OA_INTEGER = 3,
  OA_OBJECT = 12,
  OA_FLAG = 13,
  OA_ADDRESS = 17,
  OA_STRING = 20,
  OA_TEXT = 66,
};

inline object_attribute oa_integer(uint16_t id, int64_t v) {
  object_attribute a{id, OA_INTEGER, 0, 0, {}};
  a.value.number = v;
  return a;
}
inline object_attribute oa_flag(uint16_t id, int64_t v) {
  object_attribute a{id, OA_FLAG, 0, 0, {}};
  a.value.number = v;
  return a;
}
inline object_attribute oa_object(uint16_t id, void* object) {
  object_attribute a{id, OA_OBJECT, 0, 0, {}};
  a.value.object = object;
  return a;
}
inline object_attribute oa_address(uint16_t id, const void* address) {
  object_attribute a{id, OA_ADDRESS, 0, 0, {}};
  a.value.address = address;
  return a;
}
inline object_attribute oa_string(uint16_t id, const char* text, uint16_t length) {
  object_attribute a{id, OA_STRING, length, 0, {}};
  a.value.chars = text;
  return a;
}
inline object_attribute oa_text(uint16_t id, void* handle) {
  object_attribute a{id, OA_TEXT, 0, 0, {}};
  a.value.text = handle;
  return a;
}

// Codes of the object services.
inline constexpr int32_t kObjectNoMethod = static_cast<int32_t>(0x80008001u);  // no class has it
inline constexpr int32_t kObjectQuiet = static_cast<int32_t>(0x8000801Fu);     // reported already
inline constexpr int32_t kObjectBadAttribute = static_cast<int32_t>(0x80008002u);

#define QEN_M326_OBJECTS(X)                                                                    \
  X(326, 1, int32_t, wobmth,                                                                   \
    (void* object, void* object_class, int32_t method, int32_t count, object_attribute* attributes), \
    (object, object_class, method, count, attributes))

QEN_DECLARE_STUBS(QEN_M326_OBJECTS)
