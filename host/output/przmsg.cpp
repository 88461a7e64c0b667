// Text handles for output objects: from a text and its length (prztxt) or from a
// catalog message (przmsg). Handles are kept until the process ends, so a handle made
// once per procedure stays valid for every query.
#include <deque>
#include <memory>

#include "host/abi/m320_delivery.h"
#include "host/kernel/kernel.h"
#include "host/messages/catalog.h"
#include "host/output/objects.h"

namespace qen::host {
namespace {

const object_class kTextClass{"Text", nullptr, [](host_object*, int32_t, int32_t, object_attribute*) {
                                return kObjectNoMethod;
                              }};

std::deque<std::unique_ptr<text_object>>& texts() {
  static std::deque<std::unique_ptr<text_object>> t;
  return t;
}

void* h_prztxt(const char* text, int32_t length) {
  return make_text(text && length > 0 ? std::string(text, static_cast<size_t>(length)) : std::string());
}

void* h_przmsg(int32_t catalog, int32_t number) {
  const char* t = message_text(catalog, number);
  return make_text(t ? t : "");
}

registrar r([] {
  QEN_PROVIDE(prztxt, &h_prztxt);
  QEN_PROVIDE(przmsg, &h_przmsg);
});

}  // namespace

text_object* make_text(std::string text) {
  auto t = std::make_unique<text_object>();
  t->cls = &kTextClass;
  t->text = std::move(text);
  texts().push_back(std::move(t));
  return texts().back().get();
}

std::string text_of(const void* handle) {
  if (handle == nullptr) return {};
  auto* o = static_cast<const host_object*>(handle);
  if (o->cls != &kTextClass) return {};
  return static_cast<const text_object*>(o)->text;
}

}  // namespace qen::host
