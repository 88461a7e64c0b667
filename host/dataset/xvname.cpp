// Variable descriptions: one by number (xvname), all of them (xvallvr), by name
// (xvfind), freeing (xvnamfr), an empty one (xvnamei), rewriting one in place
// (xvnameu), the variables of a new table (xvputt) and the read selection (xvsele).
//
// xvallvr hands back the variable list {count, descriptions} and returns the count,
// so callers that want only the number read the return code.
#include <cstring>

#include "host/abi/m039_members.h"
#include "host/dataset/refusal.h"
#include "host/dataset/table.h"
#include "host/kernel/kernel.h"

namespace qen::host::table {

// Translates between the stored variables of an open table and the description records that
// callers read and write. One routine fills a record, either straight into the caller's storage or
// into the array cached in the table's state for the full list. The text pointers in a filled
// record borrow the stored strings, so they hold only while those strings stay unchanged. A
// rewrite in place changes the stored variable and marks the cached array stale, and the next
// listing rebuilds it. Variable numbers start at 1, while the vector behind them starts at 0.
void fill_desc(const store::variable& v, int32_t number, ds::var_desc* d) {
  std::memset(d, 0, sizeof *d);
  std::memcpy(d->tag, "NAME", 4);
  d->number = number;
  d->offset = v.offset;
  d->format_width = v.format_width;
  d->format_decimals = v.format_decimals;
  d->informat_width = v.informat_width;
  d->informat_decimals = v.informat_decimals;
  d->flags = v.flags;
  d->position = number;
  // A type 2 variable of length 20 gets 20 in both length fields; any other type gets 0 here and
  // keeps its stored length in the next field.
  d->char_length = v.type == 2 ? v.length : 0;
  d->length = v.length;
  d->name_length = static_cast<int16_t>(v.name.size());
  d->label_length = static_cast<int16_t>(v.label.size());
  d->type = v.type;
  d->name = v.name.c_str();
  d->label = v.label.c_str();
  d->format = v.format.c_str();
  d->informat = v.informat.c_str();
  d->format_length = static_cast<int16_t>(v.format.size());
  d->informat_length = static_cast<int16_t>(v.informat.size());
}

// Rebuilds only when the number of variables differs from the number last described. A change that
// keeps the count must therefore reset descs_for itself, or the old descriptions are handed out
// again.
const ds::var_list* var_table(state& s) {
  if (s.descs_for != s.meta.vars.size()) {
    s.descs.resize(s.meta.vars.size());
    for (size_t i = 0; i < s.meta.vars.size(); ++i)
      fill_desc(s.meta.vars[i], static_cast<int32_t>(i + 1), &s.descs[i]);
    s.list.count = static_cast<int32_t>(s.descs.size());
    // Resizing may have moved the array, so the pointer is taken again after each rebuild.
    s.list.vars = s.descs.data();
    s.descs_for = s.meta.vars.size();
  }
  return &s.list;
}

namespace {

int32_t xvname_impl(ds::handle* h, int32_t var, ds::var_desc* out) {
  open_table* t = of(h);
  if (!t || !out) return ds::kBadArgument;
  auto& m = t->st->meta;
  if (var < 1 || var > static_cast<int32_t>(m.vars.size())) return ds::kNoVariable;
  fill_desc(m.vars[var - 1], var, out);
  return 0;
}

int32_t xvallvr_impl(ds::handle* h, ds::var_list** out) {
  open_table* t = of(h);
  if (!t) return ds::kBadArgument;
  const ds::var_list* l = var_table(*t->st);
  // Only the count and the pointer are copied: the descriptions stay in the shared state, and a
  // later rebuild there can move them.
  t->list = *l;
  if (out) *out = &t->list;
  return t->list.count;
}

int32_t xvfind_impl(ds::handle* h, const char* name, int32_t length, int32_t* number, int32_t) {
  open_table* t = of(h);
  // Cleared before the checks, so a refused or failed search leaves 0, which is no variable's
  // number.
  if (number) *number = 0;
  if (!t || !name || length <= 0) return ds::kBadArgument;
  // Names compare without regard to case, the one asked for without its trailing blanks;
  // nothing is allocated, since a condition tested row by row may look its columns up.
  std::string_view want(name, static_cast<size_t>(length));
  while (!want.empty() && (want.back() == ' ' || want.back() == '\0')) want.remove_suffix(1);
  const auto up = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
  const auto& vars = t->st->meta.vars;
  for (size_t i = 0; i < vars.size(); ++i) {
    const std::string& have = vars[i].name;
    // Only the wanted name was trimmed: "age  " with length 5 becomes "age" and matches a stored
    // "AGE". Equal sizes also keep have[j] within bounds below.
    if (have.size() != want.size()) continue;
    size_t j = 0;
    while (j < want.size() && up(have[j]) == up(want[j])) ++j;
    if (j == want.size()) {
      if (number) *number = static_cast<int32_t>(i + 1);
      return 0;
    }
  }
  return ds::kNoVariable;
}

// Nothing is released, because the list handed out belongs to the open table.
int32_t xvnamfr_impl(ds::handle* h, int32_t) { return of(h) ? 0 : ds::kBadArgument; }

int32_t xvnamei_impl(ds::var_desc* d) {
  if (!d) return ds::kBadArgument;
  std::memset(d, 0, sizeof *d);
  std::memcpy(d->tag, "NAME", 4);
  // The texts point at an empty literal rather than null, and their lengths are already 0 from the
  // memset.
  d->name = d->label = d->format = d->informat = "";
  return 0;
}

// Label, format, informat and the name may change in place; type and length may not.
int32_t xvnameu_impl(ds::handle* h, int32_t var, const ds::var_desc* d) {
  open_table* t = of(h);
  if (!t || !d) return ds::kBadArgument;
  if (int32_t code = refuse_view_definition(*t); code < 0) return code;
  if (!(t->h.access & 0x2) && !t->output) return ds::kReadOnly;
  auto& m = t->st->meta;
  if (var < 1 || var > static_cast<int32_t>(m.vars.size())) return ds::kNoVariable;
  store::variable& v = m.vars[var - 1];
  // A type or length of 0 in the description means unchanged. Length is compared only for type 2.
  if ((d->type && d->type != v.type) || (v.type == 2 && d->length && d->length != v.length))
    return ds::kNotAvailable;
  if (d->name && d->name_length > 0) {
    std::string name(d->name, d->name_length);
    if (!valid_member_name(name)) return refuse(ds::kBadName, bad_column_name(name, table_name(t->lib->libref, m)));
    // The variable itself is skipped, so "Age" may become "AGE". Every refusal comes before the
    // first store, leaving the variable as it was.
    for (size_t i = 0; i < m.vars.size(); ++i)
      if (static_cast<int32_t>(i + 1) != var && store::upper(m.vars[i].name) == store::upper(name))
        return ds::kNameDefined;
    v.name = name;
  }
  // Unlike the name, which is kept when absent, a null or zero-length text clears the stored one,
  // so callers must pass back whatever should remain. The text is copied before the assignment, so
  // it may point into the stored label itself.
  v.label = d->label ? std::string(d->label, d->label_length > 0 ? d->label_length : 0) : "";
  v.format = d->format ? std::string(d->format, d->format_length > 0 ? d->format_length : 0) : "";
  v.informat =
      d->informat ? std::string(d->informat, d->informat_length > 0 ? d->informat_length : 0) : "";
  v.format_width = d->format_width;
  v.format_decimals = d->format_decimals;
  v.informat_width = d->informat_width;
  v.informat_decimals = d->informat_decimals;
  t->st->dirty = true;
  // No variable count equals this value, so var_table rebuilds even though the count has not
  // changed.
  t->st->descs_for = ~size_t{0};
  return 0;
}

int32_t xvputt_impl(ds::handle* h, int32_t count, const ds::var_desc* descs) {
  open_table* t = of(h);
  if (!t || count < 0 || (count && !descs)) return ds::kBadArgument;
  if (!t->output || !t->st->pending) return ds::kNotAvailable;
  for (int32_t i = 0; i < count; ++i) {
    // Stops at the first refusal without undoing the definitions already made. kNameDefined is
    // tested separately from the negative codes.
    int32_t code = define_variable(*t, &descs[i]);
    if (code < 0 || code == ds::kNameDefined) return code;
  }
  return 0;
}

int32_t xvsele_impl(ds::handle*) { return 0; }

registrar reg([] {
  QEN_PROVIDE(xvname, &xvname_impl);
  QEN_PROVIDE(xvallvr, &xvallvr_impl);
  QEN_PROVIDE(xvfind, &xvfind_impl);
  QEN_PROVIDE(xvnamfr, &xvnamfr_impl);
  QEN_PROVIDE(xvnamei, &xvnamei_impl);
  QEN_PROVIDE(xvnameu, &xvnameu_impl);
  QEN_PROVIDE(xvputt, &xvputt_impl);
  QEN_PROVIDE(xvsele, &xvsele_impl);
});

}  // namespace
}  // namespace qen::host::table
