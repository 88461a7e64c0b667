// DESCRIBE dispatch and DESCRIBE TABLE. For every named table the log gets a CREATE TABLE
// statement that would make an empty table of the same columns and data-set options,
// then one CREATE INDEX statement per index; the table's integrity constraints follow
// as a report table (sqldics.cpp). A dictionary table gets the CREATE TABLE text of its
// columns. DESCRIBE VIEW needs stored views, which cannot be made yet, and refuses.
#include "ddl/sqldesc.h"

#include "ddl/name_subject.h"

#include <strings.h>

#include <cstring>

#include "ddl/sqltext.h"
#include "host/abi/m000_kernel.h"
#include "host/abi/m030_supervisor.h"
#include "host/abi/m037_nodes.h"
#include "host/abi/m039_members.h"
#include "host/abi/m320_delivery.h"
#include "host/abi/m054_sqlp.h"
#include "host/abi/m203_dataset.h"
#include "host/abi/m205_index.h"
#include "host/abi/m272_dictionary.h"
#include "host/abi/m326_objects.h"
#include "host/abi/m477_sqx.h"
#include "records/ds_ref.h"
#include "records/global.h"
#include "records/sql_node.h"
#include "records/sqlgcb.h"

namespace {

using qen::ds::handle;
using qen::ds::var_desc;

// The mask drops bits 22 to 30 and keeps the sign bit, so codes that differ just in those bits
// compare equal. For example 0x0042E006 becomes 0x0002E006, the value say_view tests for.
constexpr uint32_t kMasked = 0x803FFFFFu;
constexpr uint32_t kVarAbsent = static_cast<uint32_t>(qen::ds::kVarAbsent);

bool absent(int32_t code) { return (static_cast<uint32_t>(code) & kMasked) == kVarAbsent; }
// Notes are suppressed by the same switch the other definition statements read.
bool notes_suppressed(const SQLGCB* gcb) { return (gcb->opts.option_bits & OPT_NO_LOOP_NOTE) != 0; }

// A column's name as DESCRIBE writes it: quoted when names are quoted, else a name literal
// when it is not a plain name.
void say_column_name(SQLGCB* gcb, const char* name, int32_t length) { say_plain_name(gcb, name, length); }

// Writes one attribute in its shortest valid form. Name BEST with width 12 and no decimals gives "
// format=BEST12.", and no name with width 8 and 2 decimals gives " format=8.2". With neither a
// name nor a width nothing is written, whatever the decimals are.
void say_format_part(const char* word, const char* name, int32_t name_length, int32_t width, int32_t decimals) {
  if (name_length > 0 && name != nullptr && name[0] != ' ') {
    xpsn(" %s=%*s", word, name_length, name);
    if (width > 0) xpsn("%d", width);
  } else if (width > 0) {
    xpsn(" %s=%d", word, width);
  } else {
    return;
  }
  // The period is written even without decimals, because it is what marks the word as a format and
  // not as a plain name.
  if (decimals > 0) xpsn(".%d", decimals);
  else xpsn(".");
}

// Writes the column without a line end or comma; the caller puts the comma in front of the next
// column. The length is given for character columns alone, and the format, informat and label
// appear just when they are set.
void say_column(SQLGCB* gcb, const var_desc& d) {
  xpsn("   ");
  say_column_name(gcb, d.name, d.name_length);
  xpsn(" ");
  if (d.type == 1) xpsn("num");
  else if (d.type == 2) xpsn("%s(%d)", "char", d.length);
  say_format_part("format", d.format, d.format_length, d.format_width, d.format_decimals);
  say_format_part("informat", d.informat, d.informat_length, d.informat_width, d.informat_decimals);
  if (d.label_length > 0 && d.label != nullptr && d.label[0] != ' ') {
    xpsn(" label=");
    say_char(gcb, d.label, d.label_length);
  }
}

// The CREATE INDEX statements of the table, each on a line of its own. An index one of
// whose columns the table no longer has is left out.
int32_t say_indexes(SQLGCB* gcb, handle* h, const qen::ds::index_entry* index, const char* display,
                    int32_t display_length) {
  for (; index != nullptr; index = index->next) {
    // An index a constraint made for itself is listed with the constraints.
    if (index->flags & 0x4000) continue;
    // The keys are checked in a pass of their own before anything is written. The statement goes
    // out piece by piece, so a missing column found halfway could not be taken back. An absent
    // variable merely skips this index, while a code that sqlxvmm rejects ends the listing with
    // -1.
    bool complete = true;
    for (int32_t k = 0; k < index->count && complete; ++k) {
      var_desc d;
      const int32_t code = xvname(h, index->keys[k].var, &d);
      if (absent(code)) complete = false;
      else if (sqlxvmm(gcb, code) != 0) return -1;
    }
    if (!complete) continue;
    const bool unique = (index->flags & 0x2) != 0;
    const bool nomiss = (index->flags & 0x4) != 0;
    // The test for both flags has to come first, since either single test would also match an
    // index that is unique and nomiss and would lose one of the words.
    xpsn(unique && nomiss ? "create unique nomiss index "
         : unique         ? "create unique index "
         : nomiss         ? "create nomiss index "
                          : "create index ");
    xpsn("%*s %s %*s(", static_cast<int>(index->name_length), index->name, "on", display_length, display);
    for (int32_t k = 0; k < index->count; ++k) {
      const char* name = nullptr;
      int32_t length = 0;
      var_desc d;
      // The descriptors of the first pass were not kept, so each key is read again. A read that
      // fails here still yields a printable name, the question marks of num2name.
      num2name(h, index->keys[k].var, &d, &name, &length);
      say_column_name(gcb, name, length);
      xpsn(k + 1 < index->count ? "," : ");%n");
    }
  }
  return 0;
}

}  // namespace

int32_t describe_width() { return qen::binding::g_global->line_width; }

// Fills an open request from the table leaf and opens the member. On 0 the caller owns the handle
// and must close it; on -1 the handle is null, the failure has been reported and there is nothing
// to close. The request stays with the caller, which reads member_type and open_flags from it
// afterwards.
int32_t describe_open(SQLGCB* gcb, sql_node* tabl, handle** out, qen::ds::open_request* request) {
  *out = nullptr;
  // The whole request is cleared first, so a field not set below reaches xoopen as zero and not as
  // stack contents.
  std::memset(request, 0, sizeof *request);
  const leaf_tabl* t = as_tabl(tabl);
  std::memcpy(request->libref, t->libref, 8);
  request->name_length = t->member_length;
  std::memcpy(request->name, t->member, sizeof request->name);
  request->open_flags = 1;
  request->words68[4] = 1;  // 84
  request->control = 0x40000003u;
  if (t->passwords != nullptr) std::memcpy(request->attributes, t->passwords, sizeof request->attributes);
  std::memset(request->blanks196, ' ', sizeof request->blanks196);
  request->half464 = 8;
  request->half466 = 0;
  if (t->physical != nullptr && t->physical_length > 0) {
    request->physical = t->physical;
    request->physical_length = t->physical_length;
  }
  if (t->options != nullptr && t->options_length > 0) {
    // The options text is not NUL-terminated in the leaf.
    char* text = static_cast<char*>(sqlmem(gcb, t->options_length + 1, 0));
    std::memcpy(text, t->options, t->options_length);
    // The options are applied after the defaults above are in place, so those assignments cannot
    // overwrite what the options text sets.
    if (sqlxvmm(gcb, xhopt(4, text, request, 1)) != 0) return -1;
  }
  const int32_t code = xoopen(request, out);
  if (code == qen::ds::kBadName) name_subject(code, t->libref, t->member_length, t->member);
  // A null handle counts as a failure even when the code itself is accepted. In the opposite case,
  // a rejected code with a handle, the handle is closed here because the caller is told that it
  // has none.
  if (sqlxvmm(gcb, code) != 0 || *out == nullptr) {
    if (*out != nullptr) xoclose(*out, 0);
    *out = nullptr;
    return -1;
  }
  return 0;
}

// Needs an open handle and leaves it open on both results, so the caller closes it after false as
// well. On success out->display points into out->display_buffer, which means that the structure
// must outlive the pointer and that a copy of it would still refer to the first one's buffer.
bool describe_table_head(SQLGCB* gcb, sql_node* leaf, handle* h, const qen::ds::open_request& request,
                         described_table* out) {
  if (sqlxvmm(gcb, xikobtn(h, &out->indexes)) != 0) return false;
  out->info = static_cast<qen::ds::info_block*>(sqlmem(gcb, sizeof(qen::ds::info_block), 0));
  xoinfo(h, 1, out->info);
  sqlxodn(gcb, h, out->display_buffer, as_tabl(leaf)->physical_length > 0);
  // The display buffer starts with a two-byte length and the text follows at byte 2. The length is
  // copied out with memcpy because a char array need not be aligned for an int16_t.
  int16_t length = 0;
  std::memcpy(&length, out->display_buffer, sizeof length);
  out->display_length = length;
  out->display = out->display_buffer + 2;
  // The member type is a blank-padded field of eight characters, hence the padded constant and the
  // fixed compare length.
  if (strncasecmp(request.member_type, "DATA    ", 8) != 0) {
    // The type without its padding blanks.
    char type[9] = {};
    std::memcpy(type, request.member_type, 8);
    // Cuts blanks and NULs from the right, so "VIEW    " is printed as "VIEW". The ninth byte of
    // the array stays zero and ends a type that fills all eight.
    for (int i = 7; i >= 0 && (type[i] == ' ' || type[i] == '\0'); --i) type[i] = '\0';
    xpmout(89, type, static_cast<int>(out->display_length), out->display);
    return false;
  }
  return true;
}

// Creates the output manager on first use and keeps it in gcb, so later calls return 0 at once. A
// failure is logged here and leaves the field null, which lets the next call try again.
int32_t describe_output_manager(SQLGCB* gcb) {
  if (gcb->output_manager != nullptr) return 0;
  void* name = prztxt("SQL", 3);
  object_attribute a[4] = {oa_string(143, "prz", 3), oa_string(146, "manager", 7), oa_object(144, nullptr),
                           oa_text(138, name)};
  const int32_t rc = wobmth(gcb->object_factory, nullptr, 147, 4, a);
  if (rc < 0) {
    xprrlog(0, rc);
    return rc;
  }
  // The third attribute goes in with a null object and holds the new manager after the call.
  gcb->output_manager = a[2].value.object;
  return 0;
}

// Callers bracket the constraint report with this, -1 before sqldics and 0 after it, so a path
// that makes the first call has to reach the second. Without an output manager it does nothing.
void describe_group(SQLGCB* gcb, int32_t value) {
  if (gcb->output_manager == nullptr) return;
  object_attribute a[1] = {oa_flag(445, value)};
  const int32_t rc = wobmth(gcb->output_manager, nullptr, 435, 1, a);
  if (rc < 0) xprrlog(0, rc);
}

// The masked code must be zero for the name to be used, so absent variables and other failures end
// in the same placeholder. On success the name is taken from d, and the caller should keep d as
// long as it uses the name.
void num2name(handle* h, int32_t number, var_desc* d, const char** name, int32_t* length) {
  const int32_t code = xvname(h, number, d);
  if ((static_cast<uint32_t>(code) & kMasked) != 0) {
    *name = "????????";
    *length = 8;
    return;
  }
  *name = d->name;
  *length = d->name_length;
}

int32_t count_number_of_ICs(SQLGCB* gcb, handle* h, int32_t* count, qen::ds::constraint_record* first) {
  *count = 0;
  std::memset(first, 0, sizeof *first);
  // The record is both the request and the first result. Its columns field carries the statement
  // pool into xocset; in a filled record sqldics reads the same field as a condition tree or as an
  // array of variable numbers.
  first->request = 16;
  first->h = h;
  first->columns = gcb->stmt_pool;
  const int32_t code = xocset(first);
  // Any nonzero code goes back unreported with the count left at 0. That includes the code for a
  // table without constraints, so callers must sort out the harmless ones themselves.
  if (code != 0) return code;
  // The count starts at 1 because the caller's own record is the first constraint; the chain
  // behind it holds the rest.
  int32_t n = 1;
  for (const qen::ds::constraint_record* r = first->next; r != nullptr; r = r->next) ++n;
  *count = n;
  return 0;
}

void say_ds_options(SQLGCB* gcb, const qen::ds::info_block* info, int32_t last) {
  const bool reuse = (info->attributes & 0x800) != 0;
  const bool compressed = (info->attributes & 0x400) != 0;
  // With nothing to say the function returns before the opening parenthesis, so a table without
  // options does not get an empty pair.
  if (info->label_length == 0 && !reuse && !compressed && info->buffer_size == 0) return;
  xpsn("(");
  if (info->label_length != 0) {
    xpsn(" label=");
    say_char(gcb, info->label, info->label_length);
  }
  if (reuse) xpsn(" reuse=yes ");
  if (compressed) xpsn(" %s=%8b ", "compress", info->compression);
  if (info->buffer_size != 0) xpsn(" %s=%d ", "bufsize", info->buffer_size);
  // A nonzero last ends the list through xpsnout. With 0 the text stays open and a blank follows,
  // so the caller can continue the same message.
  if (last) xpsnout(nullptr, ")");
  else xpsn(") ");
}

void say_sob(SQLGCB* gcb, sql_node* sobt) {
  leaf_sobt* leaf = as_sobt(sobt);
  const qen::dict::table_entry* tables = sqxsobt();
  int32_t position = 0;
  for (int32_t i = 0; i < 30; ++i) {
    // The lengths are compared first, so a name that is just the beginning of a longer table name
    // does not match. The position found is counted from 1, which leaves 0 to mean unknown.
    if (tables[i].name_length == leaf->length && strncasecmp(tables[i].name, leaf->name, leaf->length) == 0) {
      position = i + 1;
      break;
    }
  }
  xpselec(0, -1);
  if (position == 0) {
    xpm(85);
    sqlpma(gcb, 0, leaf->length, leaf->name);
    xpsn(" ");
    xpmout(86);
    xpselec(0, 0);
    gcb->status_flags |= SQ_ERROR;
    return;
  }
  leaf->dictionary = position;
  // Each dictionary table has one bit in the column masks. The third table has position 3 and bit
  // 1 << 2, which is 4, and gets the columns whose mask contains 4.
  const uint32_t bit = 1u << (position - 1);
  xpm(87);
  sqlpma(gcb, 0, leaf->length, leaf->name);
  xpsn(" ");
  xpmout(88);
  xpsn("%n%s", "create table DICTIONARY.");
  sqlpma(gcb, 0, leaf->length, leaf->name);
  xpsnout(nullptr, "%n  (");
  bool first = true;
  // One column list serves the dictionary tables together and ends at an entry whose mask is 0.
  for (const qen::dict::column_entry* c = sqxsobv(); c->mask != 0; ++c) {
    if ((c->mask & bit) == 0) continue;
    if (!first) xpsnout(nullptr, ",");
    first = false;
    xpsn("   %*s ", static_cast<int>(c->name_length), c->name);
    // A negative length marks a numeric column; otherwise it is the character length.
    if (c->length < 0) xpsn("num");
    else xpsn("%s(%d)", "char", c->length);
    char text[512];
    int32_t length = sizeof text;
    // The name and type are already written here, so a missing or unreadable text costs the column
    // just its format and label.
    if (c->text == 0 || wkread(453, c->text, text, &length) != 0 || length <= 0) continue;
    int32_t at = 0;
    // A text that begins with a percent sign holds format, informat and label separated by blanks;
    // any other text is all label. In "%DATE9. DATE9. Created" end is 7, so six characters from 1
    // are the format; next is 8 and stop is 14 for the informat, and the label starts at 15.
    if (text[0] == '%') {
      int32_t end = 1;
      while (end < length && text[end] != ' ') ++end;
      xpsn(" format=%*s", end - 1, text + 1);
      int32_t next = end + 1;
      int32_t stop = next;
      while (stop < length && text[stop] != ' ') ++stop;
      xpsn(" informat=%*s", stop - next > 0 ? stop - next : 0, text + next);
      at = stop + 1;
    }
    // When the text ends with the informat, at lies beyond length and no label is written.
    if (at < length) {
      xpsn(" label=");
      say_char(gcb, text + at, length - at);
    }
  }
  xpsnout(nullptr, "%n  );%n");
  xpselec(0, 0);
}

void say_table(SQLGCB* gcb, sql_node* dtbl) {
  const int32_t width = describe_width();
  if (dtbl->count <= 0) {
    gcb->status_flags |= SQ_NOTE;
    if (!notes_suppressed(gcb)) {
      xpselec(0, -1);
      xpm(94);
      xpsn(" ");
      xpmout(96);
      xpselec(0, 0);
    }
    return;
  }
  for (int32_t i = 0; i < dtbl->count; ++i) {
    sql_node* leaf = text_child(dtbl, i);
    if (leaf == nullptr) continue;
    xpselec(0, -1);
    // Tells the cleanup whether the selection made by xpselec(0, -1) has been undone. Each path
    // out of the loop body must undo it, and the flag keeps the normal path from doing so twice.
    bool restored = false;
    if (leaf->kind == NK_SOBT) {
      say_sob(gcb, leaf);
      xpselec(0, 0);
      continue;
    }
    if (leaf->kind != NK_TABL) {
      xpselec(0, 0);
      continue;
    }
    qen::ds::open_request request;
    handle* h = nullptr;
    if (describe_open(gcb, leaf, &h, &request) != 0) {
      xpselec(0, 0);
      continue;
    }
    qen::ds::index_entry* indexes = nullptr;
    bool names_read = false;
    // The block runs once. Its breaks all lead to the cleanup below, so once the table is open a
    // failure must leave by break and not by continue or return, or the handle would stay open.
    do {
      described_table head;
      if (!describe_table_head(gcb, leaf, h, request, &head)) break;
      indexes = head.indexes;
      qen::ds::info_block* info = head.info;
      const int32_t display_length = head.display_length;
      const char* display = head.display;
      sqldquo(gcb, h, request.open_flags);
      xpmout(82, static_cast<int>(display_length), display);
      xpsn("%n%s %*s", "create table", static_cast<int>(display_length), display);
      say_ds_options(gcb, info, 1);
      xpsnout(nullptr, "  (");
      qen::ds::var_list* list = nullptr;
      const int32_t count = xvallvr(h, &list);
      if (count < 0 && sqlxvmm(gcb, count) != 0) break;
      names_read = true;
      bool failed = false;
      bool first = true;
      // Variables are numbered from 1, and numbers may be absent. The comma is written before each
      // column but the first, so a skipped number at the start, middle or end leaves no stray
      // comma.
      for (int32_t v = 1; v <= count; ++v) {
        var_desc d;
        const int32_t code = xvname(h, v, &d);
        if (absent(code)) continue;
        if (sqlxvmm(gcb, code) != 0) {
          failed = true;
          break;
        }
        if (!first) xpsnout(nullptr, ",");
        first = false;
        say_column(gcb, d);
      }
      if (failed) break;
      xpsnout(nullptr, "%n  );");
      if (say_indexes(gcb, h, indexes, display, display_length) != 0) break;
      xpsn("%n");
      xpselec(0, 0);
      restored = true;
      if (describe_output_manager(gcb) != 0) break;
      describe_group(gcb, -1);
      int32_t constraints = 0;
      auto* buffer = static_cast<qen::ds::constraint_record*>(sqlmem(gcb, sizeof(qen::ds::constraint_record), 0));
      int32_t code = count_number_of_ICs(gcb, h, &constraints, buffer);
      const uint32_t masked = static_cast<uint32_t>(code) & kMasked;
      // These two failures of the constraint query are treated like a table without constraints.
      // The count is still 0 then, and sqldics returns at once without a report.
      if (code < 0 && (masked == 0x8000080Bu || masked == 0x8001F84Fu)) code = 0;
      if (code == static_cast<int32_t>(qen::ds::kNoConstraints)) code = 0;
      if (code == 0) code = sqldics(gcb, h, width, constraints, buffer);
      sqlxver(code);
      describe_group(gcb, 0);
    } while (false);
    // The name list is released while the handle is still open, and just when xvallvr was
    // accepted.
    if (names_read) sqlxvmm(gcb, xvnamfr(h, 2));
    sqlxvmm(gcb, xoclose(h, 0));
    if (!restored) xpselec(0, 0);
  }
}

void say_view(SQLGCB* gcb, sql_node* dvew) {
  for (int32_t i = 0; i < dvew->count; ++i) {
    sql_node* leaf = text_child(dvew, i);
    if (leaf == nullptr || leaf->kind != NK_TABL) continue;
    const leaf_tabl* t = as_tabl(leaf);
    ds_ref ref;
    std::memset(&ref, 0, sizeof ref);
    std::memcpy(ref.libref, t->libref, 8);
    std::memcpy(ref.name.name, t->member, sizeof ref.name.name);
    ref.name.name_length = t->member_length;
    ref.physical_name = t->physical;
    ref.physical_length = t->physical_length;
    ref.open_attributes = t->passwords;
    ref.options_text = t->options;
    ref.options_length = t->options_length;
    sql_node* tree = nullptr;
    const int32_t code = sqlvget(gcb, &ref, &tree, 0, nullptr);
    // The view counts as unavailable on a negative code, on the nonnegative code 0x2E006, and when
    // no tree came back even though the call reported success.
    if (code < 0 || (static_cast<uint32_t>(code) & kMasked) == 0x2E006u || tree == nullptr) {
      // Named libref.NAME like the statement's other messages, a one-level name in WORK.
      if (ref.libref[0] == ' ' || ref.libref[0] == '\0') std::memcpy(ref.libref, "WORK    ", 8);
      char qualified[64] = {};
      sqlpfn3(gcb, ref.libref, ref.name.name, ref.name.name_length, qualified);
      wrmksub(1, qualified, 64);
      // A name that is no member at all is reported as a missing file.
      const bool missing = (static_cast<uint32_t>(code) & kMasked) == 0x80003809u;
      // A zero code with no tree has nothing of its own to report, so 0x0042E006 stands in for it.
      // Other codes are logged unchanged, except the one translated above.
      xprrlog(0, missing ? static_cast<int32_t>(0x8000382Du) : code != 0 ? code : 0x0042E006);
      if (code < 0) gcb->status_flags |= SQ_ERROR;
      continue;
    }
    gcb->select_level = 0;
    xpselec(0, -1);
    xpm(83);
    xpsn(" ");
    sqlplm(gcb, ref.libref, ref.name.name_length, ref.name.name, ref.physical_name, ref.physical_length);
    // The label is an optional child of the view's tree, so both its presence and its kind are
    // checked before its text is read.
    sql_node* label = text_child(tree, 6);
    if (label != nullptr && label->kind == NK_LABL) {
      // An apostrophe inside the label is doubled, so the head line quotes it right.
      xpsn("(label=");
      say_char(gcb, leaf_text_of(label), leaf_text_length(label));
      xpsn(") ");
    } else
      xpsn(" ");
    xpmout(84);
    xpselec(0, 0);
    say_tree(gcb, tree);
    xpsnlog(nullptr, ";%n");
    // The tree belongs to this loop once sqlvget has delivered it, and it is freed after the last
    // text taken from it is written.
    sqlfret(gcb, &tree);
  }
}

// Chooses the form by the kind of the statement's first child. The table and view forms report
// their own failures per member and return 0 regardless; a nonzero result can come just from
// sqlrsem in the default case.
int32_t sqldesc(SQLGCB* gcb) {
  sql_node* stmt = gcb->current_stmt;
  sql_node* what = stmt != nullptr ? text_child(stmt, 0) : nullptr;
  if (what == nullptr) return 0;
  switch (what->kind) {
    case NK_DTBL:
      say_table(gcb, what);
      return 0;
    case NK_DTBC:
      say_table_constraints(gcb, what);
      return 0;
    case NK_DVEW:
      say_view(gcb, what);
      return 0;
    default: {
      // Any other operand is resolved before it is written, and if that fails no text goes to the
      // log.
      if (const int32_t rc = sqlrsem(gcb, what); rc != 0) return rc;
      xpmlog(79);
      say_tree(gcb, what);
      xpsnout(nullptr, ";%n");
      return 0;
    }
  }
}
