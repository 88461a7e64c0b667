// The IN lookup through an index: key parts stored one by one into a key buffer laid out
// as the index's columns (xvkput1), and the read of the next record equal to the key
// that xikpnt positioned on (xikget).
#include <cstring>

#include "host/abi/m205_index.h"
#include "host/dataset/table.h"
#include "host/kernel/kernel.h"

namespace qen::host::table {
namespace {

const store::index_def* index_of(const store::member_meta& m, const ds::index_entry* e) {
  if (!e) return nullptr;
  for (auto& x : m.indexes)
    if (x.number == e->number) return &x;
  std::string name = store::upper(std::string(e->name, e->name_length > 0 ? e->name_length : 0));
  for (auto& x : m.indexes)
    if (store::upper(x.name) == name) return &x;
  return nullptr;
}

int32_t xvkput1_impl(ds::handle* h, const ds::index_entry* index, void* key, int32_t part,
                     const void* value, int32_t length) {
  open_table* t = of(h);
  if (!t || !key || !value || length < 0) return ds::kBadArgument;
  int32_t code = ensure(*t);
  if (code < 0) return code;
  const store::member_meta& m = t->st->meta;
  const store::index_def* x = index_of(m, index);
  if (!x) return ds::kNotAvailable;
  if (part < 1 || static_cast<size_t>(part) > x->vars.size()) return ds::kBadArgument;
  int32_t offset = 0;
  for (int32_t i = 0; i < part - 1; ++i) offset += m.vars[x->vars[i] - 1].type == 1 ? 8 : m.vars[x->vars[i] - 1].length;
  const store::variable& v = m.vars[x->vars[part - 1] - 1];
  auto* out = static_cast<uint8_t*>(key) + offset;
  if (v.type == 1) {
    if (length != 8) return ds::kBadArgument;
    std::memcpy(out, value, 8);
  } else {
    // The caller has made sure that what lies past the column's length is blank.
    int32_t n = length < v.length ? length : v.length;
    std::memcpy(out, value, n);
    std::memset(out + n, ' ', v.length - n);
  }
  // The buffer is laid out at the columns' own lengths, not at a key vector's.
  t->key_lengths.clear();
  return 0;
}

int32_t xikget_impl(ds::handle* h, void* row) {
  open_table* t = of(h);
  if (!t) return ds::kBadArgument;
  if (!t->key_active) return ds::kNoCurrent;
  ds::record_request r{h, nullptr, static_cast<uint8_t*>(row), 0, 0x40, 11};
  return read_method(&r);
}

registrar reg([] {
  QEN_PROVIDE(xvkput1, &xvkput1_impl);
  QEN_PROVIDE(xikget, &xikget_impl);
});

}  // namespace
}  // namespace qen::host::table
