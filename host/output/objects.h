// Output objects inside the host: every object starts with its class; text handles are
// objects of the text class. Shared by the object services, the text services and the
// embedded-submission listing.
#pragma once
#include <cstdint>
#include <string>

#include "host/abi/m326_objects.h"

namespace qen::host {

struct host_object;
using object_method = int32_t (*)(host_object* self, int32_t method, int32_t count, object_attribute* attrs);

struct object_class {
  const char* name;
  const object_class* parent;
  object_method method;  // kObjectNoMethod when the class does not have the method
};

struct host_object {
  const object_class* cls;
  virtual ~host_object() = default;
};

struct text_object : host_object {
  std::string text;
};

// The text of a handle made by prztxt / przmsg; empty for anything else.
std::string text_of(const void* handle);
// A text handle for the host's own use (kept until the process ends).
text_object* make_text(std::string text);

// A collection object by its lower-cased class name ("associativearray", "bag").
host_object* make_collection(const std::string& class_name);

// The object factory (one per process).
host_object* object_factory();

}  // namespace qen::host
