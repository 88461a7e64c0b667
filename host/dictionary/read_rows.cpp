// The rows of the dictionary tables, read from the member descriptions of every assigned
// library, and their record images. Libraries go in libref order, members in name order.
#include <algorithm>
#include <cstring>

#include "host/abi/m203_dataset.h"
#include "host/abi/m205_index.h"
#include "host/dataset/store.h"
#include "host/dictionary/dictionary.h"
#include "host/kernel/kernel.h"
#include "host/library/library.h"

namespace qen::host::dict {
namespace {

using store::member_meta;

// Builds the rows of one dictionary table by visiting the assigned libraries one after another and
// turning their member descriptions into cells. read_rows checks the table number and shares a
// single row_maker among the read_library calls, so rows pile up in libref order. Each row
// function opens a row through member() before it sets cells by column name; a cell written
// without that would land in the previous row. put_cell and record_image work later, turning
// finished cells into fixed-width bytes laid out by the column list.
struct row_maker {
  table_rows* t;
  std::vector<cell>* row = nullptr;
  void start() {
    // Growing `rows` can move the earlier rows in memory, so the pointer is taken again after
    // every append and is good only until the next start().
    t->rows.emplace_back(static_cast<size_t>(column_count()));
    row = &t->rows.back();
  }
  void text(const char* column, std::string_view v) {
    int32_t i = find_column(t->table, column);
    // A name the current table does not have is silently dropped. This lets member() serve all
    // tables: index and constraint rows have no MEMTYPE column, and the value simply goes nowhere.
    if (i < 0) return;
    (*row)[static_cast<size_t>(i)].set = true;
    (*row)[static_cast<size_t>(i)].text.assign(v);
  }
  void number(const char* column, double v) {
    int32_t i = find_column(t->table, column);
    if (i < 0) return;
    (*row)[static_cast<size_t>(i)].set = true;
    (*row)[static_cast<size_t>(i)].number = v;
  }
  void member(const std::string& libref, const member_meta& m) {
    start();
    text("LIBNAME", libref);
    text("MEMNAME", m.name);
    text("MEMTYPE", store::trim(m.type));
  }
};

// Joins a format's parts into its written form: DATE with width 9 gives "DATE9.", and an empty
// name with width 8 and 2 decimals gives "8.2". With neither name nor width the result is empty,
// whatever the decimals.
std::string format_text(const std::string& name, int16_t width, int16_t decimals) {
  if (name.empty() && width == 0) return {};
  std::string s = name;
  if (width > 0) s += std::to_string(width);
  s += '.';
  if (decimals > 0) s += std::to_string(decimals);
  return s;
}

const char* constraint_type(int32_t type) { return ds::constraint_kind(type); }

// Any other code yields an empty text, which is laid into a record as blanks.
const char* rule(int32_t r) {
  switch (r) {
    case 1: return "RESTRICT";
    case 2: return "CASCADE";
    case 4: return "SET NULL";
    default: return "";
  }
}

// Variable numbers count from 1, so number 1 is vars[0]. A number outside the list gives an empty
// name instead of reading past the vector.
std::string var_name(const member_meta& m, int32_t var) {
  return var >= 1 && static_cast<size_t>(var) <= m.vars.size() ? m.vars[static_cast<size_t>(var - 1)].name
                                                                 : std::string();
}

// The one test for which indexes are visible; the count in NUM_INDEXES, the IDXUSAGE of columns
// and the index rows all use it and so agree.
bool listed(const store::index_def& x) { return (x.flags & store::kIndexHidden) == 0; }

void table_row(row_maker& r, const std::string& libref, const member_meta& m) {
  r.member(libref, m);
  r.text("MEMLABEL", m.label);
  r.number("CRDATE", m.created);
  r.number("MODATE", m.modified);
  // A DBMS library's table not counted in its database yet has no count (missing).
  if (m.rows != store::kRowsUncounted) r.number("NOBS", static_cast<double>(m.rows));
  r.number("OBSLEN", m.record_length);
  r.number("NVAR", static_cast<double>(m.vars.size()));
  r.number("NUM_INDEXES",
           static_cast<double>(std::count_if(m.indexes.begin(), m.indexes.end(), listed)));
  r.text("SORTED", m.sort_keys.empty() ? "no" : "yes");
}

void column_rows(row_maker& r, const std::string& libref, const member_meta& m) {
  for (size_t i = 0; i < m.vars.size(); ++i) {
    const store::variable& v = m.vars[i];
    // Indexes and constraints refer to variables by this number from 1, so the searches below must
    // use it and not `i`.
    int32_t number = static_cast<int32_t>(i + 1);
    bool simple = false, composite = false, not_null = false;
    for (auto& x : m.indexes) {
      // Usage is gathered over all visible indexes: a variable alone in one index and paired with
      // another variable in a second ends with both flags set and is reported as BOTH.
      if (!listed(x) || std::find(x.vars.begin(), x.vars.end(), number) == x.vars.end()) continue;
      (x.vars.size() == 1 ? simple : composite) = true;
    }
    for (auto& c : m.constraints)
      if ((c.type == 4 || c.type == 8) && std::find(c.vars.begin(), c.vars.end(), number) != c.vars.end())
        not_null = true;
    r.member(libref, m);
    r.text("NAME", v.name);
    r.text("TYPE", v.type == 1 ? "num" : "char");
    r.number("LENGTH", v.length);
    r.number("NPOS", v.offset);
    r.number("VARNUM", number);
    r.text("LABEL", v.label);
    r.text("FORMAT", format_text(v.format, v.format_width, v.format_decimals));
    r.text("INFORMAT", format_text(v.informat, v.informat_width, v.informat_decimals));
    r.text("IDXUSAGE", simple && composite ? "BOTH" : simple ? "SIMPLE" : composite ? "COMPOSITE" : "");
    r.text("NOTNULL", not_null ? "yes" : "no");
  }
}

// Writes one row per column of each visible index, so an index over three columns gives three rows
// that share INDXNAME.
void index_rows(row_maker& r, const std::string& libref, const member_meta& m) {
  for (auto& x : m.indexes) {
    if (!listed(x)) continue;
    for (size_t k = 0; k < x.vars.size(); ++k) {
      r.member(libref, m);
      r.text("NAME", var_name(m, x.vars[k]));
      r.text("IDXUSAGE", x.vars.size() == 1 ? "SIMPLE" : "COMPOSITE");
      r.text("INDXNAME", x.name);
      // Positions count from 0. For an index of one column the cell stays unset and put_cell
      // writes the missing value.
      if (x.vars.size() > 1) r.number("INDXPOS", static_cast<double>(k));
      r.text("NOMISS", (x.flags & store::kIndexNoMiss) ? "yes" : "");
      r.text("UNIQUE", (x.flags & store::kIndexUnique) ? "yes" : "");
    }
  }
}

// Writes one row per constraint, with its column names joined by single blanks in one text, unlike
// index_rows, which gives each column its own row.
void constraint_rows(row_maker& r, const std::string& libref, const member_meta& m) {
  for (auto& c : m.constraints) {
    std::string columns;
    for (int32_t v : c.vars) {
      if (!columns.empty()) columns += ' ';
      columns += var_name(m, v);
    }
    r.member(libref, m);
    r.text("CONSTRAINT_NAME", c.name);
    r.text("CONSTRAINT_TYPE", constraint_type(c.type));
    r.text("COLUMNS", columns);
    // For the other types the four reference cells stay unset and come out as blanks.
    if (c.type == 16) {
      r.text("REF_LIBNAME", c.ref_libref);
      r.text("REF_MEMNAME", c.ref_member);
      r.text("DELETE_RULE", rule(c.on_delete));
      r.text("UPDATE_RULE", rule(c.on_update));
    }
  }
}

// Returns 0 or the negative code of the step that failed. The member list is complete before the
// first row is added, so a library that fails adds no rows.
int32_t read_library(const std::string& libref, int32_t table, row_maker& r) {
  lib::library* l = lib::find(libref);
  if (l == nullptr) return 0;  // deassigned meanwhile
  MDB_txn* txn = nullptr;
  int32_t code = lib::acquire(l, &txn, lib::access::read);
  if (code < 0) return code;
  std::vector<member_meta> members;
  bool data_only = table == kTables || table == kColumns || table == kIndexes || table == kTableConstraints;
  code = store::list_members(txn, l, data_only ? "DATA" : table == kViews ? "VIEW" : "", &members);
  // Released before the code is tested, so that a failed listing gives the library back too. An
  // acquire that failed has already returned above without a release.
  lib::release(l);
  if (code < 0) return code;
  // A stable sort keeps members of equal name, such as two of different type, in the order they
  // were listed.
  std::stable_sort(members.begin(), members.end(),
                   [](const member_meta& a, const member_meta& b) { return a.name < b.name; });
  for (auto& m : members) {
    switch (table) {
      case kTables: table_row(r, libref, m); break;
      case kColumns: column_rows(r, libref, m); break;
      case kIndexes: index_rows(r, libref, m); break;
      case kTableConstraints: constraint_rows(r, libref, m); break;
      default:
        r.member(libref, m);
        r.text("ENGINE", "QENDSV");
        break;
    }
  }
  return 0;
}

}  // namespace

// The output is emptied before the table number is checked, so a bad number leaves no old rows
// behind. When a library fails, the rows of the libraries before it remain in `out`; the caller
// must go by the returned code.
int32_t read_rows(int32_t table, table_rows* out) {
  out->table = table;
  out->rows.clear();
  if (table < 1 || table > ::qen::dict::kTables || table_list()[table - 1].name_length == 0)
    return ::qen::ds::kBadArgument;
  row_maker r{out};
  for (const std::string& libref : lib::librefs()) {
    int32_t code = read_library(libref, table, r);
    if (code < 0) return code;
  }
  return 0;
}

// Lays one cell into `length` bytes chosen by the caller, which need not be the column's own
// length. A negative length in the column list marks a number, stored as a double.
void put_cell(const table_rows& t, size_t row, int32_t column, uint8_t* out, int32_t length) {
  const cell& c = t.rows[row][static_cast<size_t>(column)];
  if (column_list()[column].length < 0) {
    double v = c.set ? c.number : global()->std_missing;
    std::memcpy(out, &v, std::min<int32_t>(length, 8));
    return;
  }
  // A text longer than the field is cut and a shorter one is filled with blanks: "no" in a field
  // of 3 becomes "no" and one blank. An unset text has size 0 and gives only blanks.
  size_t n = std::min(c.text.size(), static_cast<size_t>(std::max(length, 0)));
  std::memcpy(out, c.text.data(), n);
  std::memset(out + n, ' ', static_cast<size_t>(length) - n);
}

// The caller must supply at least record_length(t.table) bytes. The columns lie back to back
// without alignment gaps, so numbers have to be copied out bytewise, as put_cell copies them in.
void record_image(const table_rows& t, size_t row, uint8_t* out) {
  for (int32_t i = 0; i < column_count(); ++i) {
    if (!in_table(t.table, i)) continue;
    int32_t length = column_list()[i].length;
    put_cell(t, row, i, out + column_offset(t.table, i), length < 0 ? 8 : length);
  }
}

}  // namespace qen::host::dict
