// DESCRIBE TABLE CONSTRAINTS and the integrity-constraint report. The report is a table
// handed to the output delivery ("IntegrityConstraints", one row per constraint and one
// more per foreign key that refers to a primary key), in the order of the constraints'
// names with a trailing number compared as a number (C2 before C10). Columns that no
// constraint needs (Variables for a table of checks only, Inactive, UserMessage, ...)
// are left out.
#include <strings.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "ddl/sqldesc.h"
#include "ddl/sqltext.h"
#include "host/abi/m000_kernel.h"
#include "host/abi/m010_lookup.h"
#include "host/abi/m030_formats.h"
#include "host/abi/m030_supervisor.h"
#include "host/abi/m039_members.h"
#include "host/abi/m037_services.h"
#include "host/abi/m203_dataset.h"
#include "host/abi/m205_index.h"
#include "host/abi/m326_objects.h"
#include "host/abi/m320_delivery.h"
#include "host/abi/m477_sqx.h"
#include "records/sql_node.h"
#include "records/sqlgcb.h"
#include "runtime/wzstedit.h"
#include "runtime/wzstmov.h"

namespace {

using qen::ds::constraint_record;
using qen::ds::handle;
using qen::ds::referring_key;

constexpr uint32_t kMasked = 0x803FFFFFu;
constexpr int32_t kCatalog = 375;

// One constraint in the sort: the name's leading part, its trailing number and digit
// count (both big-endian, so that the key compares as bytes), then the record.
struct ic_sort_record {
  qen::lookup_links links;
  char name[32];
  uint32_t number;
  uint16_t digits;
  uint8_t pad[6];
  constraint_record* ic;
  // Set for checks in the width pass and used again as the line width when the row is written.
  int32_t check_length;
};
// The key is name, number, digits and pad: 32 + 4 + 2 + 6 = 44 bytes. The pad is compared too, so
// the record must be cleared before it is filled. With equal numbers the digit count decides,
// which puts C2 before C02.
constexpr int32_t kSortKeyLength = 44;

// The report's words, from the message catalog.
struct words {
  // The arrays are indexed by message number itself, so 145 entries reach 144, the highest number
  // used. Just the entries listed in load_words are filled.
  char text[145][64];
  int32_t length[145];
  const char* operator[](int32_t n) const { return text[n]; }
};

int32_t load_words(words& w) {
  const int32_t numbers[] = {127, 128, 129, 130, 131, 132, 133, 134, 135, 136, 137, 138, 139, 140, 141, 143, 144};
  for (int32_t word_number : numbers) {
    // On the way in this is the room in the buffer, less one byte for the closing NUL; on the way
    // out it is the length of the word.
    int32_t length = sizeof w.text[word_number] - 1;
    const int32_t rc = wkread(kCatalog, word_number, w.text[word_number], &length);
    if (rc < 0) return rc;
    // An empty word is treated as a failure, and the negative code makes sqldics stop before it
    // creates a table.
    if (length <= 0) return static_cast<int32_t>(0x80000000u);
    w.text[word_number][length] = 0;
    w.length[word_number] = length;
  }
  return 0;
}

// Gives the message number for a constraint's type value, which is a single bit. An unknown value
// gives 0, for which callers leave the type cell empty. Number 134 is missing here because it
// belongs to rows made from referring keys.
int32_t kind_word(int32_t kind) {
  switch (kind) {
    case 1: return 129;
    case 2: return 130;
    case 4: return 131;
    case 8: return 132;
    case 16: return 133;
    default: return 0;
  }
}

// The same scheme for the delete and update actions of a foreign key; 0 leaves the cell empty and
// adds nothing to the column width.
int32_t action_word(int32_t code) {
  switch (code) {
    case 1: return 135;
    case 2: return 136;
    case 4: return 137;
    case 8: return 138;
    default: return 0;
  }
}

bool absent(int32_t code) {
  return (static_cast<uint32_t>(code) & kMasked) == static_cast<uint32_t>(qen::ds::kVarAbsent);
}

// Counts the characters a whole number needs, the minus sign included. For 120 the loop passes 10
// and 100 and stops at 1000, giving 3; 0 gives 1 and -5 gives 2.
int32_t zsize(int64_t n) {
  int32_t size = 1;
  const int64_t a = n < 0 ? -n : n;
  for (int64_t p = 10; p <= a; p *= 10) ++size;
  return n < 0 ? size + 1 : size;
}

int32_t method(void* object, int32_t number, int32_t count, object_attribute* a) {
  const int32_t rc = wobmth(object, nullptr, number, count, a);
  if (rc < 0) xprrlog(0, rc);
  // Nonnegative codes are folded to 0, so callers can chain calls on rc == 0. A negative code has
  // been logged by then.
  return rc < 0 ? rc : 0;
}

void* text(const char* t) { return prztxt(t, static_cast<int32_t>(std::strlen(t))); }

// A name as the report lists variable and member names: a name literal when it is not a
// plain name.
void append_name(std::string& out, const char* name, int32_t length) {
  // The literal form adds three characters, two quotes and the n. The width calculations in
  // uticvlng and in ref_length count the same three, so a change here must be made there as well.
  if (znamver(2, name, length) != 0) {
    out += '\'';
    out.append(name, static_cast<size_t>(length));
    out += "'n";
  } else {
    out.append(name, static_cast<size_t>(length));
  }
}

std::string trimmed(const char* text, int32_t length) {
  while (length > 0 && (text[length - 1] == ' ' || text[length - 1] == 0)) --length;
  return std::string(text, static_cast<size_t>(length > 0 ? length : 0));
}

// The width of a variable list, and the list itself.
int32_t uticvlng(SQLGCB*, handle* h, int32_t count, const int32_t* vars, const words& w) {
  // Must give exactly the length of what uticvars builds, because the cell is cut at this width.
  // Each name counts one extra for its separator and the last one is taken off at the end: id and
  // my var give 3 + 10 - 1 = 12, the length of id 'my var'n.
  int32_t width = 0;
  int32_t present = 0;
  for (int32_t i = 0; i < count; ++i) {
    qen::ds::var_desc d;
    if (absent(xvname(h, vars[i], &d))) continue;
    width += d.name_length + 1 + (znamver(2, d.name, d.name_length) != 0 ? 3 : 0);
    ++present;
  }
  return present == 0 ? w.length[139] : width - 1;
}

std::string uticvars(handle* h, int32_t count, const int32_t* vars, const words& w) {
  std::string out;
  for (int32_t i = 0; i < count; ++i) {
    qen::ds::var_desc d;
    if (absent(xvname(h, vars[i], &d))) continue;
    if (!out.empty()) out += ' ';
    append_name(out, d.name, d.name_length);
  }
  // When none of the variables exists any more, the list becomes message word 139 and not an empty
  // cell; uticvlng returns that word's length in the same case.
  return out.empty() ? std::string(w[139]) : out;
}

std::string uticref(const char* libref, const char* member, int32_t member_length) {
  std::string out = trimmed(libref, 8);
  out += '.';
  append_name(out, member, member_length);
  return out;
}

// Opens a member by name alone, without the passwords and options that describe_open takes from a
// leaf. Failures are returned and not reported, so that the caller can decide which ones to
// mention. On a negative code the handle is null.
int32_t utwopen(SQLGCB*, const char* libref, const char* member, int32_t length, int32_t word, uint32_t mode,
                handle** out) {
  qen::ds::open_request request;
  std::memset(&request, 0, sizeof request);
  std::memcpy(request.libref, libref, 8);
  request.name_length = static_cast<int16_t>(length);
  std::memcpy(request.name, member, static_cast<size_t>(length < 32 ? length : 32));
  request.generation = word;
  request.open_flags = mode;
  request.words68[2] = -1;
  request.words68[3] = -1;
  request.words68[4] = 1;
  request.control = 0x40000000u;
  *out = nullptr;
  const int32_t code = xoopen(&request, out);
  if (code < 0) *out = nullptr;
  return code;
}

// The check's condition as one line of text.
int32_t check_text(const constraint_record* ic, int32_t width, std::string* out) {
  qen::host_pool* pool = nullptr;
  if (const int32_t rc = xmpoolc(&pool, 1024, 4096, 0); rc < 0) return rc;
  int32_t word = 0;
  qen::sqlsvc::text_piece* first = nullptr;
  // For a check the columns field holds the condition tree, not variable numbers. The text comes
  // back as a chain of pieces, which are joined without separators.
  const int32_t rc = xowsay(pool, static_cast<sql_node*>(const_cast<void*>(ic->columns)), width, width, &word, &first);
  if (rc >= 0)
    for (auto* p = first; p != nullptr; p = p->next) out->append(p->text, static_cast<size_t>(p->length));
  // The pool is deleted after the pieces have been copied into the string, and on the failure path
  // as well.
  xmpoold(pool);
  return rc < 0 ? rc : 0;
}

// Variables of a referring key, read from the referring table.
int32_t referring_vars(SQLGCB* gcb, const referring_key* k, const words& w, std::string* vars, int32_t* width) {
  handle* h = nullptr;
  const int32_t rc = utwopen(gcb, k->libref, k->name, k->name_length, 0, 0x40000001u, &h);
  // An open that succeeds without a handle is turned into 0x8000382D, the code that the row loop
  // in sqldics passes over without a log line.
  if (rc < 0 || h == nullptr) return rc < 0 ? rc : static_cast<int32_t>(0x8000382Du);
  // Either output may be null: the width pass asks for the width alone and the row pass for the
  // list alone.
  if (vars != nullptr) *vars = uticvars(h, k->count, k->vars, w);
  if (width != nullptr) *width = uticvlng(gcb, h, k->count, k->vars, w);
  // The result of the close is the result of the function, so a caller can get a negative code
  // although its output has been filled.
  return xoclose(h, 8);
}

// A value that the output table reads through an address registered with its column. Rows are made
// by changing the bytes in place, so neither the cell nor its buffer may move once the column
// exists.
struct cell {
  char* buffer = nullptr;
  char* pointer = nullptr;  // the text cell's value: the buffer
  int32_t width = 0;
  void set(const std::string& s) {
    if (buffer == nullptr) return;
    // Longer text is cut at width. The buffer has one byte more than that, so the closing NUL fits
    // even when the text fills the cell.
    const size_t n = s.size() < static_cast<size_t>(width) ? s.size() : static_cast<size_t>(width);
    std::memcpy(buffer, s.data(), n);
    buffer[n] = 0;
  }
  void clear() {
    if (buffer != nullptr) buffer[0] = 0;
  }
};

void fixed(char* field, int32_t width, const char* text, int32_t length) {
  vzmp(text, length, field, width);
}

}  // namespace

// Works in two passes over the sorted constraints, because the columns need their final widths
// before the first row is added: the first pass measures and the second writes. Expects the chain
// that count_number_of_ICs filled from the open table h. Returns 0 at once for a count of 0, and a
// negative code on failure.
int32_t sqldics(SQLGCB* gcb, handle* h, int32_t width, int32_t count, constraint_record* first) {
  if (count == 0) return 0;
  if (const int32_t rc = describe_output_manager(gcb); rc < 0) return rc;

  // 1. The order of the report.
  void* root = nullptr;
  for (constraint_record* r = first; r != nullptr; r = r->next) {
    // Constraints other than checks are left out when they name no variable. Rows are numbered
    // over those that remain.
    if (r->type != 2 && r->count < 1) continue;
    auto* s = static_cast<ic_sort_record*>(sqlmem(gcb, sizeof(ic_sort_record), 0));
    std::memset(s, 0, sizeof *s);
    int32_t number = 0;
    // C10 is split into the part C and the number 10, so that C2 sorts before it; compared as
    // plain text, C10 would come first.
    const int32_t digits = znamsuf(4, r->name, r->name_length, s->name, 32, &number);
    s->digits = static_cast<uint16_t>(digits);
    s->number = static_cast<uint32_t>(number);
    // A result of -1, cut to 16 bits, says that the name could not be split. The whole name then
    // serves as the key's leading part.
    if (s->digits == 0xFFFF) vzmp(r->name, r->name_length, s->name, 32);
    // The key is compared byte by byte, so the high byte must come first: 2 is stored as 02 00 00
    // 00 and becomes 00 00 00 02. The test for 0xFFFF above reads the digits in their native
    // order.
    vzbytrv(&s->number, 4);
    vzbytrv(&s->digits, 2);
    s->ic = r;
    ztrebld(&root, s, kSortKeyLength, static_cast<int32_t>(offsetof(ic_sort_record, name)));
  }
  // The tree is turned into a list in key order, and both passes below follow it through
  // links.left.
  auto* head = static_cast<ic_sort_record*>(ztrelst(&root));

  // 2. The words and the widths.
  auto* w = static_cast<words*>(sqlmem(gcb, sizeof(words), 0));
  if (const int32_t rc = load_words(*w); rc != 0) return rc;
  int32_t name_width = 0, message_width = 0, type_width = 0, vars_width = 0, where_width = 0, ref_width = 0;
  int32_t delete_width = 0, update_width = 0;
  bool message_types = false, inactive = false;
  auto widen = [](int32_t& width, int32_t n) {
    if (n > width) width = n;
  };
  auto ref_length = [](const char* libref, const char* member, int32_t length) {
    // Mirrors uticref: the trimmed libref, one for the period, the name, and three more when the
    // name is written as a literal.
    return static_cast<int32_t>(trimmed(libref, 8).size()) + 1 + length + (znamver(2, member, length) != 0 ? 3 : 0);
  };
  for (ic_sort_record* s = head; s != nullptr; s = static_cast<ic_sort_record*>(s->links.left)) {
    const constraint_record* r = s->ic;
    widen(name_width, r->name_length);
    widen(message_width, r->message_length);
    if ((r->flags & 0x3000) && message_width > 0) message_types = true;
    if (const int32_t k = kind_word(r->type)) widen(type_width, w->length[k]);
    if (r->type == 2) {
      std::string t;
      // The condition is formatted at the host's line width here just to learn its length. The
      // text is dropped and made again when the row is written.
      if (const int32_t rc = check_text(r, width, &t); rc < 0) return rc;
      s->check_length = static_cast<int32_t>(t.size());
      widen(where_width, s->check_length);
      continue;
    }
    // For constraints other than checks the columns field is an array of variable numbers.
    widen(vars_width, uticvlng(gcb, h, r->count, static_cast<const int32_t*>(r->columns), *w));
    if (r->type == 16) {
      widen(ref_width, ref_length(r->ref_libref, r->ref_name, r->ref_name_length));
      if (const int32_t k = action_word(r->on_delete)) widen(delete_width, w->length[k]);
      if (const int32_t k = action_word(r->on_update)) widen(update_width, w->length[k]);
      if (r->flags & 0x100) inactive = true;
    }
    // A primary key brings one extra row for each foreign key that refers to it, so those names,
    // variables and actions must be measured too. This opens each referring table; a failure ends
    // the report before any part of it is published.
    if (r->type == 8 && r->referring != nullptr) {
      widen(type_width, w->length[134]);
      for (const referring_key* k = r->referring; k != nullptr; k = k->next) {
        widen(name_width, k->constraint_length);
        int32_t vw = 0;
        if (const int32_t rc = referring_vars(gcb, k, *w, nullptr, &vw); rc < 0) return rc;
        widen(vars_width, vw);
        widen(ref_width, ref_length(k->libref, k->name, k->name_length));
        if (const int32_t a = action_word(k->on_delete)) widen(delete_width, w->length[a]);
        if (const int32_t a = action_word(k->on_update)) widen(update_width, w->length[a]);
      }
    }
  }

  // 3. The row and its cells.
  double num = 0;
  char constraint_field[33] = {0};
  char type_field[12] = {0};
  cell vars, where, ref, on_delete, on_update, inactive_cell, message, message_type;
  // Takes n + 1 bytes so that set can write its NUL. A width of 0 still gets a buffer, but
  // text_column and action_column then leave the column out.
  auto make = [&](cell& c, int32_t n) {
    c.width = n;
    c.buffer = static_cast<char*>(sqlmem(gcb, n + 1, 0));
    c.buffer[0] = 0;
    c.pointer = c.buffer;
  };
  make(vars, vars_width);
  make(where, where_width);
  make(ref, ref_width);
  make(on_delete, delete_width);
  make(on_update, update_width);
  make(inactive_cell, w->length[127]);
  make(message, message_width);
  const int32_t message_type_width = w->length[143] > w->length[144] ? w->length[143] : w->length[144];
  make(message_type, message_type_width);

  // 4. The table and its columns.
  object_attribute t[6] = {oa_string(143, "Prz", 3), oa_string(146, "Data", 4),   oa_object(144, nullptr),
                           oa_text(296, text(w->text[141])), oa_integer(148, -1), oa_text(138, text("IntegrityConstraints"))};
  if (const int32_t rc = method(gcb->object_factory, 147, 6, t); rc < 0) return rc;
  // The new table is returned in the third attribute, which went in as null.
  void* table = t[2].value.object;
  auto column = [&](const char* name, std::initializer_list<object_attribute> rest) {
    // Ten entries hold the two common attributes and up to eight more; the longest list passed
    // below has six. A longer one needs a larger array.
    object_attribute a[10];
    int32_t n = 0;
    a[n++] = oa_integer(103, std::strcmp(name, "Num") == 0 ? 5 : 6);
    a[n++] = oa_text(138, text(name));
    for (const object_attribute& x : rest) a[n++] = x;
    return method(table, 338, n, a);
  };
  auto text_column = [&](const char* name, cell& c, const char* extra) {
    // No row has a value for this column. Returning 0 leaves it out and lets the chain of columns
    // go on.
    if (c.width == 0) return 0;
    char max_name[32];
    std::snprintf(max_name, sizeof max_name, "%s_max", extra);
    return column(name, {oa_integer(289, -c.width), oa_address(343, &c.pointer), oa_text(311, text(extra)),
                         oa_integer(287, 1), oa_text(311, text(max_name)), oa_integer(287, c.width)});
  };
  auto action_column = [&](const char* name, cell& c) {
    if (c.width == 0) return 0;
    return column(name, {oa_integer(289, -c.width), oa_address(343, &c.pointer), oa_integer(272, c.width),
                         oa_integer(270, 0)});
  };
  // From here each column is added just while rc is 0, so the first failure skips the rest and is
  // returned below. The width of Num comes from the count: 12 constraints need 2 characters.
  int32_t rc = column("Num", {oa_address(285, &num), oa_integer(272, zsize(count)), oa_integer(270, 0)});
  if (rc == 0 && name_width > 0)
    rc = column("Constraint", {oa_integer(289, name_width), oa_address(285, constraint_field),
                               oa_text(311, text("name_width")), oa_integer(287, 1),
                               oa_text(311, text("name_width_max")), oa_integer(287, name_width)});
  if (rc == 0 && type_width > 0)
    rc = column("Type", {oa_integer(289, type_width), oa_address(285, type_field), oa_integer(272, type_width),
                         oa_integer(270, 0)});
  if (rc == 0) rc = text_column("Variables", vars, "vars_width");
  if (rc == 0) rc = text_column("WhereClause", where, "where_width");
  if (rc == 0) rc = text_column("Reference", ref, "ref_width");
  if (rc == 0) rc = action_column("OnDelete", on_delete);
  if (rc == 0) rc = action_column("OnUpdate", on_update);
  if (rc == 0 && inactive)
    rc = column("Inactive", {oa_integer(289, inactive_cell.width), oa_address(343, &inactive_cell.pointer),
                             oa_integer(270, 0)});
  if (rc == 0 && message_width > 0)
    rc = column("UserMessage", {oa_integer(289, message_width), oa_address(285, message.buffer),
                                oa_integer(272, message_width > 3 ? message_width : 3), oa_integer(270, 0)});
  if (rc == 0 && message_types && message_width > 0)
    rc = column("MessageType", {oa_integer(289, message_type_width), oa_address(285, message_type.buffer),
                                oa_integer(272, message_type_width), oa_integer(270, 0)});
  // The calls on the table keep a fixed order: the columns, then 298, then 329 once per row, then
  // 299 after the last row.
  if (rc == 0) rc = method(table, 298, 0, nullptr);
  if (rc != 0) return rc;
  object_attribute p[4] = {oa_object(0, nullptr), oa_object(0, table), oa_text(296, text(w->text[141])),
                           oa_text(339, text("Brev.SQLICs"))};
  if (const int32_t prc = method(gcb->output_manager, 422, 4, p); prc < 0) return prc;
  // The first attribute brings back the published object, which the final call 428 needs.
  void* published = p[0].value.object;

  // 5. The rows.
  auto blank_cells = [&] {
    // The cells are shared by the rows, so a value left from the row before would show up again.
    // The message cells are filled with blanks instead of cut at the first byte, because their
    // columns read the buffer directly and not through a pointer.
    for (cell* c : {&vars, &where, &ref, &on_delete, &on_update, &inactive_cell}) c->clear();
    if (message.buffer != nullptr) std::memset(message.buffer, ' ', static_cast<size_t>(message.width));
    if (message_type.buffer != nullptr) std::memset(message_type.buffer, ' ', static_cast<size_t>(message_type.width));
  };
  int32_t n = 0;
  for (ic_sort_record* s = head; s != nullptr; s = static_cast<ic_sort_record*>(s->links.left)) {
    const constraint_record* r = s->ic;
    // Counts constraints, not rows. The rows of referring keys leave num alone and so carry the
    // number of their primary key.
    num = ++n;
    blank_cells();
    fixed(constraint_field, name_width > 0 ? name_width : 1, r->name, r->name_length);
    const int32_t k = kind_word(r->type);
    fixed(type_field, type_width > 0 ? type_width : 1, k ? w->text[k] : "", k ? w->length[k] : 0);
    const auto* columns = static_cast<const int32_t*>(r->columns);
    if (r->type == 2) {
      std::string t;
      // The length measured in the first pass is the line width now, so the whole condition has
      // room on one line.
      if (const int32_t crc = check_text(r, s->check_length, &t); crc < 0) return crc;
      where.set(t);
    } else {
      vars.set(uticvars(h, r->count, columns, *w));
    }
    if (r->type == 16) {
      ref.set(uticref(r->ref_libref, r->ref_name, r->ref_name_length));
      if (const int32_t a = action_word(r->on_delete)) on_delete.set(w->text[a]);
      if (const int32_t a = action_word(r->on_update)) on_update.set(w->text[a]);
      if (r->flags & 0x100) inactive_cell.set(w->text[127]);
    }
    if (message_width > 0) {
      if (r->message != nullptr) fixed(message.buffer, message.width, r->message, r->message_length);
      if (message_types) {
        // When both flags are set, 0x1000 wins and word 143 is shown.
        const int32_t m = (r->flags & 0x1000) ? 143 : (r->flags & 0x2000) ? 144 : 0;
        if (m != 0) fixed(message_type.buffer, message_type.width, w->text[m], w->length[m]);
      }
    }
    if (const int32_t arc = method(table, 329, 0, nullptr); arc < 0) return arc;
    for (const referring_key* key = r->type == 8 ? r->referring : nullptr; key != nullptr; key = key->next) {
      blank_cells();
      fixed(constraint_field, name_width > 0 ? name_width : 1, key->constraint, key->constraint_length);
      fixed(type_field, type_width > 0 ? type_width : 1, w->text[134], w->length[134]);
      std::string key_vars;
      const int32_t vrc = referring_vars(gcb, key, *w, &key_vars, nullptr);
      if (vrc < 0) {
        // The row is still written when the referring table cannot be read, with its variables
        // left empty. The masked code 0x8000382D is passed over in silence; other failures are
        // logged.
        if ((static_cast<uint32_t>(vrc) & kMasked) != 0x8000382Du) xprrlog(0, vrc);
      } else {
        vars.set(key_vars);
      }
      ref.set(uticref(key->libref, key->name, key->name_length));
      if (const int32_t a = action_word(key->on_delete)) on_delete.set(w->text[a]);
      if (const int32_t a = action_word(key->on_update)) on_update.set(w->text[a]);
      if (const int32_t arc = method(table, 329, 0, nullptr); arc < 0) return arc;
    }
  }
  if (const int32_t erc = method(table, 299, 0, nullptr); erc < 0) return erc;
  object_attribute r[1] = {oa_object(0, published)};
  return method(gcb->output_manager, 428, 1, r);
}

// Follows the same path as say_table, but writes no CREATE TABLE text and skips dictionary tables.
// A failure in one table does not keep the next from being described.
void say_table_constraints(SQLGCB* gcb, sql_node* dtbc) {
  const int32_t width = describe_width();
  if (dtbc->count <= 0) {
    gcb->status_flags |= SQ_NOTE;
    if (!(gcb->opts.option_bits & OPT_NO_LOOP_NOTE)) {
      xpselec(0, -1);
      xpm(94);
      xpsn(" ");
      xpm(95);
      xpsn(" ");
      xpmout(96);
      xpselec(0, 0);
    }
    return;
  }
  for (int32_t i = 0; i < dtbc->count; ++i) {
    sql_node* leaf = text_child(dtbc, i);
    // The kind is tested before the selection is changed, so this continue has nothing to restore.
    if (leaf == nullptr || leaf->kind != NK_TABL) continue;
    qen::ds::open_request request;
    handle* h = nullptr;
    xpselec(0, -1);
    bool restored = false;
    if (describe_open(gcb, leaf, &h, &request) != 0) {
      xpselec(0, 0);
      continue;
    }
    do {
      described_table head;
      if (!describe_table_head(gcb, leaf, h, request, &head)) break;
      qen::ds::info_block* info = head.info;
      const int32_t display_length = head.display_length;
      const char* display = head.display;
      sqldquo(gcb, h, request.open_flags);
      qen::ds::var_list* list = nullptr;
      xvallvr(h, &list);
      int32_t count = 0;
      auto* buffer = static_cast<constraint_record*>(sqlmem(gcb, sizeof(constraint_record), 0));
      const int32_t code = count_number_of_ICs(gcb, h, &count, buffer);
      const uint32_t masked = static_cast<uint32_t>(code) & kMasked;
      // Just negative codes other than these two stop the table. Any other nonzero code leaves
      // count at 0 and ends in message 93.
      if (code < 0 && masked != 0x8000080Bu && masked != 0x8001F84Fu) {
        sqlxver(code);
        break;
      }
      xpm(91, static_cast<int>(display_length), display);
      xpsn(" ");
      // The options are written with last as 0, because message 92 or 93 still has to follow in
      // the same text.
      say_ds_options(gcb, info, 0);
      if (count > 0) {
        xpm(92);
        xpsn("%n");
        // The selection goes back before the report is published, and restored keeps the cleanup
        // from doing it again.
        xpselec(0, 0);
        restored = true;
        if (describe_output_manager(gcb) != 0) break;
        describe_group(gcb, -1);
        sqlxver(sqldics(gcb, h, width, count, buffer));
        describe_group(gcb, 0);
      } else {
        xpm(93);
      }
    } while (false);
    xvnamfr(h, 2);
    xoclose(h, 0);
    if (!restored) xpselec(0, 0);
  }
}
