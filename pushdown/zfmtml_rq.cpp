// The format model's kernel variants (zfmtml_initRQ, zfmtml_getRQ, zfmtml_termRQ): a
// format found by name and applied through the kernel's format extension "rqefmt" in the
// locale en_US, with the model's memory from the caller's allocator and every label
// converted into the session's characters.
#include <cstring>
#include <new>

#include "host/abi/m000_kernel.h"
#include "host/abi/m004_charset.h"
#include "pushdown/zfmtml.h"
#include "records/global.h"

namespace {

qen::format_extension* format_extension() {
  qen::kernel_methods* kernel = qen::binding::g_global ? qen::binding::g_global->kernel : nullptr;
  if (kernel == nullptr || kernel->load_extension == nullptr) return nullptr;
  static const char16_t kName[] = u"rqefmt";
  return static_cast<qen::format_extension*>(kernel->load_extension(kName, 6, 0));
}

// Moves `length` characters of the extension's text into the session's characters; from
// the first character that does not convert, the rest of the field is "*".
void convert_label(const char* from, char* to, int32_t length) {
  int32_t in = 0, out = 0;
  while (in < length && out < length) {
    uint32_t code_point = 0;
    const int32_t taken = wzsxoff(from + in, length - in, &code_point);
    const int32_t written = taken > 0 ? wzsxadd(code_point, to + out, length - out) : 0;
    if (written <= 0) break;
    in += taken;
    out += written;
  }
  if (out < length) std::memset(to + out, '*', static_cast<size_t>(length - out));
}

}  // namespace

int32_t zfmtml_initRQ(const qen::rq_allocator* allocator, const char* name, int32_t name_length, int32_t decimals,
                      int32_t width, fmt_model_rq** model) {
  *model = nullptr;
  qen::format_extension* extension = format_extension();
  if (allocator == nullptr || extension == nullptr || width <= 0) return kFmtModelUnknown;
  // The extension works in en_US, made when it formats in another locale.
  const qen::host_locale* en_us = wlocale("en_US");
  if (en_us == nullptr) return kFmtModelUnknown;
  if (extension->locale != en_us && extension->use_locale(extension, "en_US") < 0) return kFmtModelUnknown;
  void* handle = nullptr;
  qen::format_attributes attributes{};
  if (xfrnamet(name, name_length, &handle) < 0 || handle == nullptr || xfxfa(handle, &attributes) < 0)
    return kFmtModelUnknown;
  const int32_t length = width * zfmtml_label_room(static_cast<const qen::format_handle*>(handle));
  void* block = allocator->allocate(allocator->context, sizeof(fmt_model_rq));
  if (block == nullptr) return kFmtModelNoMemory;
  char* work = static_cast<char*>(allocator->allocate(allocator->context, static_cast<size_t>(length)));
  char* buffer = work ? static_cast<char*>(allocator->allocate(allocator->context, static_cast<size_t>(length))) : nullptr;
  if (buffer == nullptr) {
    if (work) allocator->release(allocator->context, work, static_cast<size_t>(length));
    allocator->release(allocator->context, block, sizeof(fmt_model_rq));
    return kFmtModelNoMemory;
  }
  *model = new (block)
      fmt_model_rq{extension, handle, attributes.info, decimals, width, allocator, work, buffer, length};
  return 0;
}

int32_t zfmtml_getRQ(fmt_model_rq* model, const void* value, int32_t* labels, const char** buffer) {
  *labels = 0;
  *buffer = model->buffer;
  std::memset(model->work, ' ', static_cast<size_t>(model->buffer_length));
  const int32_t value_length = model->info.character ? model->width : 8;
  const int32_t rc =
      model->extension->apply(model->extension, model->handle, value, value_length, model->width, model->decimals,
                              model->work);
  if (rc < 0) {
    std::memset(model->buffer, '*', static_cast<size_t>(model->buffer_length));
    return rc;
  }
  *labels = rc / model->width;
  for (int32_t k = 0; k < *labels; ++k)
    convert_label(model->work + k * model->width, model->buffer + k * model->width, model->width);
  return rc;
}

int32_t zfmtml_termRQ(fmt_model_rq* model) {
  if (model == nullptr) return 0;
  const qen::rq_allocator* allocator = model->allocator;
  allocator->release(allocator->context, model->buffer, static_cast<size_t>(model->buffer_length));
  allocator->release(allocator->context, model->work, static_cast<size_t>(model->buffer_length));
  model->~fmt_model_rq();
  allocator->release(allocator->context, model, sizeof(fmt_model_rq));
  return 0;
}
