// The writing side of the code-generation back end: opening and closing a code stream,
// the slot blocks the writer appends into, segments and their items, objects for run-time
// words, externals and known routines, and the math-error handler a stream carries.
// A handle the writer passes that names nothing returns to the stream's recovery point
// when one is registered, else comes back as a host code.
#include <csetjmp>
#include <cstring>

#include "host/codegen/cgprog.h"
#include "host/kernel/kernel.h"

namespace qen::host::cg {
namespace {

// With a recovery point registered this never returns: longjmp makes the writer's setjmp return 1,
// and the code is lost. Callers therefore use it before they build a local that has a destructor,
// since jumping over one is undefined behaviour.
int32_t fail(code_stream* s, int32_t code) {
  if (s != nullptr && s->program != nullptr && s->program->recovery != nullptr) std::longjmp(*s->program->recovery, 1);
  return code;
}

// Moves the filled block into the written instructions and starts the block over.
void flush_block(code_stream* s) {
  cg_program* p = s->program;
  for (int32_t i = 0; i < s->count; ++i) p->written.push_back(p->block[static_cast<size_t>(i)]);
  s->count = 0;
  s->next = p->block.data();
}

int32_t h_wgopen(code_stream** out, int32_t mode, void*) {
  if (out == nullptr) return kCgBadHandle;
  if (mode != 67 && mode != 323) return kCgBadInstruction;
  auto* s = new code_stream{};
  s->program = new cg_program{};
  // The block gets its full size before its address is taken; a later resize could move it and
  // leave next dangling.
  s->program->block.resize(kBlockSlots);
  s->next = s->program->block.data();
  s->capacity = kBlockSlots;
  s->flush = &flush_block;
  *out = s;
  return 0;
}

// Only the pointer is kept, so the jump buffer and the frame that set it must outlive the
// registration. A null pointer makes failures come back as codes again.
int32_t h_wgfail(code_stream* s, std::jmp_buf* recovery) {
  if (s == nullptr || s->program == nullptr) return kCgBadHandle;
  s->program->recovery = recovery;
  return 0;
}

int32_t h_wgsegi(code_stream* s, int32_t kind, int32_t* segment) {
  if (s == nullptr || segment == nullptr) return kCgBadHandle;
  if (kind != CGSEG_NUMCONST && kind != CGSEG_PTRCONST && kind != CGSEG_CHAR && kind != CGSEG_WORK &&
      kind != CGSEG_LABEL)
    return fail(s, kCgBadInstruction);
  // Segment numbers start at 1: the number is the size after the push, so the first segment is 1
  // and add_item refuses 0.
  s->program->segments.push_back(kind);
  *segment = static_cast<int32_t>(s->program->segments.size());
  return 0;
}

int32_t own_size(int32_t type) {
  switch (type) {
    case CGT_ADDR: return static_cast<int32_t>(sizeof(void*));
    case CGT_INT: return 4;
    case CGT_CHAR: return 1;
    case CGT_NUM: return 8;
    default: return 8;
  }
}

// Object, extern and routine handles carry a class, whereas an item's handle carries its segment
// number, with its zero-based place among the items of all segments.
int32_t add_item(code_stream* s, int32_t segment, int32_t type, int32_t length, int32_t count, const void* data,
                 int32_t size, int32_t* offset) {
  cg_program* p = s->program;
  if (offset == nullptr || segment < 1 || segment > static_cast<int32_t>(p->segments.size()) || count < 1 ||
      length < 0 || length > 32767)
    return fail(s, kCgBadHandle);
  item it{};
  it.segment = segment;
  it.type = type;
  // A length of 0 asks for the natural size of the type, such as 8 for CGT_NUM.
  it.length = length == 0 ? own_size(type) : length;
  // An address constant holds a full address whatever length the writer gives it.
  if (type == CGT_ADDR && it.length < static_cast<int32_t>(sizeof(void*))) it.length = sizeof(void*);
  it.count = count;
  // Storage starts as zeros and has 8 bytes beyond the items: 3 numbers of 8 bytes take 32 bytes,
  // of which 24 are filled.
  it.data.assign(static_cast<size_t>(it.length) * static_cast<size_t>(count) + 8, 0);
  // The shorter of the two sizes is copied. With 16 bytes given for 3 numbers, two are set and the
  // third stays 0.
  if (data != nullptr && size > 0)
    std::memcpy(it.data.data(), data, static_cast<size_t>(size < it.length * count ? size : it.length * count));
  p->items.push_back(std::move(it));
  // The descriptor is filled only now because its text must point into the stored item's buffer,
  // not that of the local moved from.
  item& kept = p->items.back();
  kept.desc.declared = static_cast<uint16_t>(kept.length);
  // An item given data counts as full even if fewer bytes came; a reserved one starts with current
  // length 0.
  kept.desc.current = static_cast<uint16_t>(data != nullptr ? kept.length : 0);
  kept.desc.text = kept.data.data();
  *offset = make_handle(segment, static_cast<int32_t>(p->items.size() - 1));
  return 0;
}

int32_t h_wgsegad(code_stream* s, int32_t segment, const void* data, int32_t size, int32_t type, int32_t length,
                  int32_t count, int32_t* offset) {
  if (s == nullptr) return kCgBadHandle;
  return add_item(s, segment, type, length, count, data, size, offset);
}

int32_t h_wgsegal(code_stream* s, int32_t segment, int32_t type, int32_t length, int32_t count, int32_t* offset) {
  if (s == nullptr) return kCgBadHandle;
  return add_item(s, segment, type, length, count, nullptr, 0, offset);
}

// The word's address is recorded, not its content, so the word must stay in place while the stream
// can run.
int32_t h_wgdfobj(code_stream* s, void* word, int32_t, int32_t* object) {
  if (s == nullptr || object == nullptr) return kCgBadHandle;
  if (word == nullptr) return fail(s, kCgBadHandle);
  s->program->objects.push_back(word);
  *object = make_handle(kObjectClass, static_cast<int32_t>(s->program->objects.size() - 1));
  return 0;
}

int32_t h_wgextrn(code_stream* s, int32_t* external) {
  if (s == nullptr || external == nullptr) return kCgBadHandle;
  // The null entry holds the index until h_wgexdef supplies the routine.
  s->program->externs.push_back(nullptr);
  *external = make_handle(kExternClass, static_cast<int32_t>(s->program->externs.size() - 1));
  return 0;
}

int32_t h_wgintrn(code_stream* s, void* routine, int32_t* handle) {
  if (s == nullptr || handle == nullptr) return kCgBadHandle;
  if (routine == nullptr) return fail(s, kCgBadHandle);
  s->program->routines.push_back(routine);
  *handle = make_handle(kRoutineClass, static_cast<int32_t>(s->program->routines.size() - 1));
  return 0;
}

// A bad handle here always comes back as a code, even with a recovery point registered.
int32_t h_wgexdef(code_stream* s, int32_t external, void* routine) {
  if (s == nullptr || s->program == nullptr) return kCgBadHandle;
  const int32_t i = handle_index(external);
  if (handle_class(external) != kExternClass || i >= static_cast<int32_t>(s->program->externs.size()) ||
      routine == nullptr)
    return kCgBadHandle;
  s->program->externs[static_cast<size_t>(i)] = routine;
  return 0;
}

// math_error reads the handler at each error, so a replacement also takes effect on a bound
// stream.
int32_t h_wginstl(code_stream* s, cg_matherr_fn handler, void* argument) {
  if (s == nullptr || s->program == nullptr) return kCgBadHandle;
  s->program->handler = handler;
  s->program->handler_argument = argument;
  return 0;
}

int32_t h_wgbind(code_stream* s, int32_t*) {
  if (s == nullptr || s->program == nullptr) return kCgBadHandle;
  if (s->program->bound) return 0;
  // Slots still in the partly filled block must join the written ones before lowering.
  flush_block(s);
  const int32_t rc = lower(s);
  if (rc != 0) return rc;
  // Set only after lowering succeeds; until then stream_run answers kCgUnbound. Once set, binding
  // again does nothing and returns 0.
  s->program->bound = true;
  s->entry = &stream_entry;
  s->run = &stream_run;
  return 0;
}

int32_t h_wgclose(code_stream* s) {
  if (s == nullptr) return kCgBadHandle;
  delete s->program;
  delete s;
  return 0;
}

// The handlers have internal linkage, so a new one is reachable by its service name only once it
// is listed here.
registrar r([] {
  QEN_PROVIDE(wgopen, &h_wgopen);
  QEN_PROVIDE(wgfail, &h_wgfail);
  QEN_PROVIDE(wgsegi, &h_wgsegi);
  QEN_PROVIDE(wgsegad, &h_wgsegad);
  QEN_PROVIDE(wgsegal, &h_wgsegal);
  QEN_PROVIDE(wgdfobj, &h_wgdfobj);
  QEN_PROVIDE(wgextrn, &h_wgextrn);
  QEN_PROVIDE(wgintrn, &h_wgintrn);
  QEN_PROVIDE(wgexdef, &h_wgexdef);
  QEN_PROVIDE(wginstl, &h_wginstl);
  QEN_PROVIDE(wgbind, &h_wgbind);
  QEN_PROVIDE(wgclose, &h_wgclose);
});

}  // namespace
}  // namespace qen::host::cg
