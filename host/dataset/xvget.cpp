// Variable vectors: the get vector moves record fields into a row (xvgeti, xvgetd,
// xvgete, xyvget), the put vector moves a row into the record and, on a new table,
// defines its variables (xvputi, xvputd, xvpute, xyvput); single values (xvput1) and
// the all-missing record (xvmiss).
//
// Numeric variables are stored as full 8-byte doubles whatever length is asked for, so a
// shorter length never loses precision; character variables are blank padded.
#include <cstring>
#include <memory>

#include "host/dataset/refusal.h"
#include "host/dataset/table.h"
#include "host/kernel/kernel.h"

namespace qen::host::table {
namespace {

struct entry {
  int32_t var;            // variable number from 1; 0: the record id
  int32_t offset;         // in the row
  const void* value;      // explicit source (put)
  int32_t length;
};

// One move of a get vector, worked out once from the table's variables: `length` bytes
// from the record (or the record id) to the row, then `pad` blanks. Neighbouring cells
// that lie in the same order in the record and in the row are one move.
struct move_step {
  int32_t from;
  int32_t to;
  int32_t length;
  int32_t pad;
  bool rid;
};

struct vector_impl {
  ds::vector v{};
  open_table* t = nullptr;
  bool put = false;
  std::vector<entry> entries;
  std::vector<move_step> moves;
  const state* moves_for = nullptr;  // the member state the moves were worked out for
  int32_t moves_length = -1;         // and the handle's record length then
};

vector_impl* impl(ds::vector* v) { return v ? static_cast<vector_impl*>(v->host) : nullptr; }

constexpr uint64_t kMissingBits = 0xFFFFFE0000000000ull;

void set_missing(const store::variable& v, uint8_t* p) {
  if (v.type == 1) std::memcpy(p, &kMissingBits, 8);
  else std::memset(p, ' ', v.length);
}

void store_value(const store::variable& v, uint8_t* dst, const uint8_t* src, int32_t length) {
  if (v.type == 1) {
    // A shorter numeric holds the high-order bytes of a double (its truncated form).
    uint8_t full[8] = {0};
    if (length >= 8) std::memcpy(full, src, 8);
    else if (length > 0) std::memcpy(full + 8 - length, src, length);
    std::memcpy(dst, full, 8);
    return;
  }
  int32_t n = length < v.length ? length : v.length;
  if (n > 0) std::memcpy(dst, src, n);
  if (n < v.length) std::memset(dst + n, ' ', v.length - n);
}

void grow_record(open_table& t) {
  own_record(t);
  size_t n = static_cast<size_t>(t.st->meta.record_length);
  if (t.record.size() < n + 8) {
    t.record.resize(n + 8, 0);
    t.h.record = t.record.data();
  }
  t.h.record_length = t.st->meta.record_length;
}

std::string text(const char* p, int32_t n) { return p && n > 0 ? std::string(p, n) : std::string(); }

int32_t find_var(const store::member_meta& m, std::string_view name) {
  std::string u = store::upper(name);
  for (size_t i = 0; i < m.vars.size(); ++i)
    if (store::upper(m.vars[i].name) == u) return static_cast<int32_t>(i + 1);
  return 0;
}

}  // namespace

// A new variable of the table being defined, from its description.
int32_t define_variable(open_table& t, const ds::var_desc* d) {
  auto& m = t.st->meta;
  std::string name = text(d->name, d->name_length);
  if (!valid_member_name(name)) return refuse(ds::kBadName, bad_column_name(name, table_name(t.lib->libref, m)));
  if (find_var(m, name)) return ds::kNameDefined;
  if (m.vars.size() >= 32767) return ds::kNotAvailable;
  store::variable v;
  v.name = name;
  v.type = d->type == 2 ? 2 : 1;
  v.length = v.type == 1 ? 8 : d->length;
  if (v.length <= 0 || v.length > 32767)
    return refuse(ds::kBadArgument, "Column " + name + " of " + table_name(t.lib->libref, m) + " cannot have length " +
                                        std::to_string(v.length) + ": a character column holds 1 to 32767 characters.");
  v.label = text(d->label, d->label_length);
  v.format = text(d->format, d->format_length);
  v.informat = text(d->informat, d->informat_length);
  v.format_width = d->format_width;
  v.format_decimals = d->format_decimals;
  v.informat_width = d->informat_width;
  v.informat_decimals = d->informat_decimals;
  v.flags = d->flags & ~(0x4u | store::kVarNoNulls);
  v.offset = m.record_length;
  m.record_length += v.length;
  m.vars.push_back(std::move(v));
  t.st->dirty = true;
  grow_record(t);
  return static_cast<int32_t>(m.vars.size());
}

namespace {

int32_t xvgeti_impl(ds::handle* h, int32_t count, ds::vector** out) {
  open_table* t = of(h);
  if (!t || !out || count < 0) return ds::kBadArgument;
  auto owned = std::make_shared<vector_impl>();
  t->owned.push_back(owned);
  auto* v = owned.get();
  v->t = t;
  v->v.h = h;
  v->v.host = v;
  v->entries.reserve(count);
  *out = &v->v;
  return 0;
}

int32_t xvgetd_impl(ds::vector* vec, int32_t var, int32_t offset, int32_t, int32_t length,
                    int32_t type, int32_t, int32_t) {
  vector_impl* v = impl(vec);
  if (!v || v->put || length < 0 || offset < 0) return ds::kBadArgument;
  auto& m = v->t->st->meta;
  if (type == 8) {
    v->entries.push_back({0, offset, nullptr, length});
    return 0;
  }
  if (var < 1 || var > static_cast<int32_t>(m.vars.size())) return ds::kNoVariable;
  v->entries.push_back({var, offset, nullptr, length});
  return 0;
}

void plan_moves(vector_impl& v) {
  const auto& m = v.t->st->meta;
  v.moves.clear();
  for (const entry& e : v.entries) {
    move_step step{0, e.offset, 0, 0, e.var == 0};
    if (e.var == 0) {
      step.length = e.length < 8 ? e.length : 8;
    } else {
      const store::variable& var = m.vars[e.var - 1];
      if (var.type == 1) {
        // Shorter numeric cells take the high-order bytes.
        step.length = e.length < 8 ? e.length : 8;
        step.from = var.offset + (e.length < 8 ? 8 - e.length : 0);
      } else {
        step.from = var.offset;
        step.length = e.length < var.length ? e.length : var.length;
        step.pad = e.length - step.length;
      }
    }
    if (!v.moves.empty()) {
      move_step& last = v.moves.back();
      if (!last.rid && !step.rid && last.pad == 0 && last.from + last.length == step.from &&
          last.to + last.length == step.to) {
        last.length += step.length;
        last.pad = step.pad;
        continue;
      }
    }
    v.moves.push_back(step);
  }
  v.moves_for = v.t->st.get();
  v.moves_length = v.t->h.record_length;
}

int32_t xyvget_impl(ds::vector* vec, void* row) {
  vector_impl* v = impl(vec);
  if (!v || !row) return ds::kBadArgument;
  open_table& t = *v->t;
  // The member read again (after an undo) or its record changed since: the moves are
  // worked out again.
  if (v->moves_for != t.st.get() || v->moves_length != t.h.record_length) plan_moves(*v);
  auto* out = static_cast<uint8_t*>(row);
  const uint8_t* record = t.h.record;
  for (const move_step& step : v->moves) {
    const uint8_t* from = (step.rid ? t.rid.data() : record) + step.from;
    if (step.length == 8) std::memcpy(out + step.to, from, 8);  // a number: one load, one store
    else std::memcpy(out + step.to, from, static_cast<size_t>(step.length));
    if (step.pad > 0) std::memset(out + step.to + step.length, ' ', static_cast<size_t>(step.pad));
  }
  return 0;
}

// The vector offers its own move, so that a reader calls it directly.
int32_t xvgete_impl(ds::vector* vec) {
  vector_impl* v = impl(vec);
  if (!v) return ds::kBadArgument;
  if (!v->put) {
    plan_moves(*v);
    v->v.move = &xyvget_impl;
  }
  return 0;
}

// Vectors live until their handle closes.
int32_t xvgett_impl(ds::vector* vec) { return impl(vec) ? 0 : ds::kBadArgument; }

int32_t xvputi_impl(ds::handle* h, int32_t count, int32_t, ds::vector** out) {
  int32_t code = xvgeti_impl(h, count, out);
  if (code == 0) impl(*out)->put = true;
  return code;
}

int32_t xvputd_impl(ds::vector* vec, const ds::var_desc* d, int32_t offset, const void* value,
                    int32_t length, int32_t, int32_t) {
  vector_impl* v = impl(vec);
  if (!v || !v->put || !d || length < 0) return ds::kBadArgument;
  open_table& t = *v->t;
  auto& m = t.st->meta;
  int32_t var = 0;
  if (t.output && t.st->pending) {
    var = define_variable(t, d);
    if (var < 0 || var == ds::kNameDefined) return var;
  } else {
    std::string name = text(d->name, d->name_length);
    var = d->number;
    if (var < 1 || var > static_cast<int32_t>(m.vars.size()) ||
        (!name.empty() && store::upper(m.vars[var - 1].name) != store::upper(name)))
      var = name.empty() ? 0 : find_var(m, name);
    if (var == 0) return ds::kNoVariable;
  }
  v->entries.push_back({var, offset, value, length});
  return 0;
}

int32_t xvpute_impl(ds::vector* vec) {
  vector_impl* v = impl(vec);
  if (!v) return ds::kBadArgument;
  grow_record(*v->t);
  return 0;
}

int32_t xyvput_impl(ds::vector* vec, const void* row) {
  vector_impl* v = impl(vec);
  if (!v) return ds::kBadArgument;
  open_table& t = *v->t;
  auto& m = t.st->meta;
  grow_record(t);
  for (auto& e : v->entries) {
    const store::variable& var = m.vars[e.var - 1];
    const uint8_t* src = e.value ? static_cast<const uint8_t*>(e.value)
                                 : static_cast<const uint8_t*>(row) + e.offset;
    if (!src) return ds::kBadArgument;
    store_value(var, t.record.data() + var.offset, src, e.length);
  }
  return 0;
}

int32_t xvput1_impl(ds::handle* h, int32_t var, const void* value, int32_t length) {
  open_table* t = of(h);
  if (!t || !value || length < 0) return ds::kBadArgument;
  auto& m = t->st->meta;
  if (var < 1 || var > static_cast<int32_t>(m.vars.size())) return ds::kNoVariable;
  const store::variable& v = m.vars[var - 1];
  if (v.type == 1 && length != 8) return ds::kBadArgument;
  if (v.type == 2 && length > v.length &&
      !store::is_blank(static_cast<const uint8_t*>(value) + v.length, length - v.length))
    return refuse(ds::kBadArgument, "A value longer than the " + std::to_string(v.length) + " characters of column " +
                                         v.name + " of " + table_name(t->lib->libref, m) + " cannot be stored.");
  grow_record(*t);
  store_value(v, t->record.data() + v.offset, static_cast<const uint8_t*>(value), length);
  return 0;
}

int32_t xvmiss_impl(ds::handle* h, int32_t) {
  open_table* t = of(h);
  if (!t) return ds::kBadArgument;
  grow_record(*t);
  for (auto& v : t->st->meta.vars) set_missing(v, t->record.data() + v.offset);
  return 0;
}

registrar reg([] {
  QEN_PROVIDE(xvgeti, &xvgeti_impl);
  QEN_PROVIDE(xvgetd, &xvgetd_impl);
  QEN_PROVIDE(xvgete, &xvgete_impl);
  QEN_PROVIDE(xyvget, &xyvget_impl);
  QEN_PROVIDE(xvgett, &xvgett_impl);
  QEN_PROVIDE(xvputi, &xvputi_impl);
  QEN_PROVIDE(xvputd, &xvputd_impl);
  QEN_PROVIDE(xvpute, &xvpute_impl);
  QEN_PROVIDE(xyvput, &xyvput_impl);
  QEN_PROVIDE(xvput1, &xvput1_impl);
  QEN_PROVIDE(xvmiss, &xvmiss_impl);
});

}  // namespace
}  // namespace qen::host::table
