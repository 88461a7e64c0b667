// Objects of the family "Collection": an associative array keyed by address and a bag of
// values, with an iterator over the bag. Made by the object factory (method 147 with
// family "Collection" and class "AssociativeArray" or "Bag"); their methods:
//   164 add          array: (0, 12, key) (0, 12, value); bag: (0, 12, value)
//   175 look up      array: (0, 12, key) (0, 12, out value); absent: 0x80008026
//   178 iterator     bag: (0, 12, out iterator)
//   195 advance      iterator: (0, 12, out value); 0x80000801 at the end
//   196 at end       iterator: (0, 13, out flag 1 when there are no more values)
//   197 current      iterator: (0, 12, out value of the last advance)
//   4   release      every collection object
#include <memory>
#include <unordered_map>
#include <vector>

#include "host/output/objects.h"

namespace qen::host {
namespace {

constexpr int32_t kAbsent = static_cast<int32_t>(0x80008026u);
constexpr int32_t kEnd = static_cast<int32_t>(0x80000801u);

std::vector<std::unique_ptr<host_object>>& live() {
  static std::vector<std::unique_ptr<host_object>> v;
  return v;
}

struct array_object : host_object {
  std::unordered_map<void*, void*> map;
};
struct bag_object : host_object {
  std::vector<void*> values;
};
struct iterator_object : host_object {
  const bag_object* bag = nullptr;
  size_t next = 0;
  void* current = nullptr;
};

object_attribute* nth_object(int32_t count, object_attribute* attrs, int which) {
  for (int32_t i = 0; i < count; ++i)
    if (attrs[i].type == OA_OBJECT && which-- == 0) return &attrs[i];
  return nullptr;
}

int32_t release(host_object* self) {
  auto& v = live();
  for (auto it = v.begin(); it != v.end(); ++it)
    if (it->get() == self) {
      v.erase(it);
      return 0;
    }
  return 0;
}

int32_t array_method(host_object* self, int32_t method, int32_t count, object_attribute* attrs) {
  auto* a = static_cast<array_object*>(self);
  object_attribute* key = nth_object(count, attrs, 0);
  object_attribute* value = nth_object(count, attrs, 1);
  switch (method) {
    case 164:
      if (!key || !value) return kObjectBadAttribute;
      a->map[key->value.object] = value->value.object;
      return 0;
    case 175: {
      if (!key || !value) return kObjectBadAttribute;
      auto it = a->map.find(key->value.object);
      if (it == a->map.end()) return kAbsent;
      value->value.object = it->second;
      return 0;
    }
    case 4: return release(self);
    default: return kObjectNoMethod;
  }
}

const object_class kArrayClass{"AssociativeArray", nullptr, &array_method};
int32_t bag_method(host_object* self, int32_t method, int32_t count, object_attribute* attrs);
const object_class kBagClass{"Bag", nullptr, &bag_method};
int32_t iterator_method(host_object* self, int32_t method, int32_t count, object_attribute* attrs);
const object_class kIteratorClass{"Iterator", nullptr, &iterator_method};

int32_t bag_method(host_object* self, int32_t method, int32_t count, object_attribute* attrs) {
  auto* b = static_cast<bag_object*>(self);
  object_attribute* first = nth_object(count, attrs, 0);
  switch (method) {
    case 164:
      if (!first) return kObjectBadAttribute;
      b->values.push_back(first->value.object);
      return 0;
    case 178: {
      if (!first) return kObjectBadAttribute;
      auto it = std::make_unique<iterator_object>();
      it->cls = &kIteratorClass;
      it->bag = b;
      first->value.object = it.get();
      live().push_back(std::move(it));
      return 0;
    }
    case 4:
      // Iterators over the bag end with it.
      for (auto& o : live())
        if (o->cls == &kIteratorClass && static_cast<iterator_object*>(o.get())->bag == b)
          static_cast<iterator_object*>(o.get())->bag = nullptr;
      return release(self);
    default: return kObjectNoMethod;
  }
}

int32_t iterator_method(host_object* self, int32_t method, int32_t count, object_attribute* attrs) {
  auto* it = static_cast<iterator_object*>(self);
  bool at_end = it->bag == nullptr || it->next >= it->bag->values.size();
  switch (method) {
    case 195: {
      if (at_end) return kEnd;
      it->current = it->bag->values[it->next++];
      if (object_attribute* out = nth_object(count, attrs, 0)) out->value.object = it->current;
      return 0;
    }
    case 196:
      for (int32_t i = 0; i < count; ++i)
        if (attrs[i].type == OA_FLAG) attrs[i].value.number = at_end ? 1 : 0;
      return 0;
    case 197:
      if (object_attribute* out = nth_object(count, attrs, 0)) out->value.object = it->current;
      return 0;
    case 4: return release(self);
    default: return kObjectNoMethod;
  }
}

}  // namespace

host_object* make_collection(const std::string& class_name) {
  std::unique_ptr<host_object> o;
  if (class_name == "associativearray") {
    o = std::make_unique<array_object>();
    o->cls = &kArrayClass;
  } else if (class_name == "bag") {
    o = std::make_unique<bag_object>();
    o->cls = &kBagClass;
  } else {
    return nullptr;
  }
  host_object* p = o.get();
  live().push_back(std::move(o));
  return p;
}

}  // namespace qen::host
