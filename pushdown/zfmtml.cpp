// The format model: asks the host once for a format's application routine and
// attributes, keeps a label buffer, and applies the format to one value after another.
#include "pushdown/zfmtml.h"

#include <cstring>
#include <new>

#include "host/abi/m000_kernel.h"
#include "records/global.h"

namespace {

// Without a global block or a current task there is no pool; zfmtml_init reports that null as
// kFmtModelNoMemory.
qen::host_pool* task_pool() {
  qen::host_task* task = qen::binding::g_global ? qen::binding::g_global->current_task : nullptr;
  return task != nullptr ? task->pool : nullptr;
}

}  // namespace

int32_t zfmtml_label_room(const qen::format_handle* h) {
  if (h == nullptr || h->user_defined != 1 || h->compiled == nullptr || h->compiled->options[2] != '1') return 1;
  const qen::udf_format& f = *h->compiled;
  int32_t room = 16;
  // The two counts cover one array, so their sum walks every range. Ranges with 3 and 20 labels
  // give room for 20; with 3 and 5 the room stays 16.
  for (int32_t i = 0; i < f.range_counts[0] + f.range_counts[1]; ++i)
    if (f.ranges[i].label_count > room) room = f.ranges[i].label_count;
  return room;
}

int32_t zfmtml_init(void*, void* handle, int32_t decimals, int32_t width, fmt_model** model) {
  *model = nullptr;
  qen::format_attributes attributes{};
  // The width must be positive here because zfmtml_get later divides by it.
  if (handle == nullptr || width <= 0 || xfxfa(handle, &attributes) < 0 || attributes.apply == nullptr)
    return kFmtModelUnknown;
  qen::host_pool* pool = task_pool();
  if (pool == nullptr) return kFmtModelNoMemory;
  const auto* h = static_cast<const qen::format_handle*>(handle);
  const int32_t length = width * zfmtml_label_room(h);
  void* block = pool->methods->allocate(pool, sizeof(fmt_model), 0);
  if (block == nullptr) return kFmtModelNoMemory;
  char* buffer = static_cast<char*>(pool->methods->allocate(pool, static_cast<size_t>(length), 0));
  if (buffer == nullptr) {
    // No model owns the block yet, so it has to go back here or it would stay allocated.
    pool->methods->release(pool, block, sizeof(fmt_model), 0);
    return kFmtModelNoMemory;
  }
  *model = new (block) fmt_model{h, attributes.apply, attributes.info, decimals, width, pool, buffer, length};
  return 0;
}

int32_t zfmtml_get(fmt_model* model, const void* value, int32_t* labels, const char** buffer) {
  *labels = 0;
  *buffer = model->buffer;
  // The buffer is shared by all calls: blanking it removes the last value's labels, and a caller
  // must use or copy labels before the next call.
  std::memset(model->buffer, ' ', static_cast<size_t>(model->buffer_length));
  const int32_t value_length = model->info.character ? model->width : 8;
  const int32_t rc = model->apply(model->handle, value, value_length, model->width, model->decimals, model->buffer);
  // The routine's result counts characters: 24 at width 8 is 3 labels. Zero or a negative result
  // leaves 0 labels.
  if (rc > 0) *labels = rc / model->width;
  return rc;
}

int32_t zfmtml_term(fmt_model* model) {
  if (model == nullptr) return 0;
  // The pool is read out first because the model that names it is itself released last.
  qen::host_pool* pool = model->pool;
  pool->methods->release(pool, model->buffer, static_cast<size_t>(model->buffer_length), 0);
  model->~fmt_model();
  pool->methods->release(pool, model, sizeof(fmt_model), 0);
  return 0;
}
