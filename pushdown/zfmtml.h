// The format model: a format applied to many values through its application routine,
// without looking the format up for each value. The label reduction checks each value it
// would select by asking the format how it shows it; the model is how it asks.
#pragma once
#include <cstdint>

#include "host/abi/m000_kernel.h"
#include "host/abi/m030_formats.h"

namespace qen {
struct host_pool;
}

struct fmt_model {
  const qen::format_handle* handle;
  qen::format_apply_fn apply;
  qen::format_info info;
  int32_t decimals;       // the caller's word: the decimals the format is applied with
  int32_t width;          // the width of one label
  qen::host_pool* pool;   // the pool that holds the model and its buffer
  char* buffer;           // room for 16 labels of a multilabel format, one otherwise
  int32_t buffer_length;
};

inline constexpr int32_t kFmtModelUnknown = static_cast<int32_t>(0x80000000u);
inline constexpr int32_t kFmtModelNoMemory = static_cast<int32_t>(0x80000803u);

// The labels one value may get from the format behind handle: 1, or for a multilabel
// format 16 or the most labels any of its ranges has, whichever is more (the format's
// routine writes every label of a range).
int32_t zfmtml_label_room(const qen::format_handle* handle);

// Makes a model of the format behind handle for labels of `width` characters:
// 0, kFmtModelUnknown when the host does not know the format's attributes,
// kFmtModelNoMemory when memory is short. The environment is the caller's; the model's
// memory comes from the current task's pool.
int32_t zfmtml_init(void* environment, void* handle, int32_t decimals, int32_t width, fmt_model** model);
// Applies the format to one value (an 8-byte double for numeric formats, `width`
// characters for character ones): the routine's result, with the number of labels
// written and the buffer that holds them.
int32_t zfmtml_get(fmt_model* model, const void* value, int32_t* labels, const char** buffer);
// Frees the buffer and the model: 0.
int32_t zfmtml_term(fmt_model* model);

// The kernel variants: the format is found by name (`xfrnamet`) and applied through the
// kernel's format extension "rqefmt" in the locale en_US, whatever the session's
// current locale; the model's memory comes from the caller's allocator. Labels are
// converted into the session's characters; from a character that does not convert on,
// the label is filled with "*".
struct fmt_model_rq {
  qen::format_extension* extension;
  void* handle;
  qen::format_info info;
  int32_t decimals;
  int32_t width;
  const qen::rq_allocator* allocator;
  char* work;             // the extension's labels, before conversion
  char* buffer;           // the labels in the session's characters
  int32_t buffer_length;
};

// 0; kFmtModelUnknown when the extension cannot be had or the format is not known by
// that name; kFmtModelNoMemory when the allocator fails.
int32_t zfmtml_initRQ(const qen::rq_allocator* allocator, const char* name, int32_t name_length, int32_t decimals,
                      int32_t width, fmt_model_rq** model);
int32_t zfmtml_getRQ(fmt_model_rq* model, const void* value, int32_t* labels, const char** buffer);
int32_t zfmtml_termRQ(fmt_model_rq* model);
