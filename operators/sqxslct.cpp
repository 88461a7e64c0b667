// The select result (SLCT steps without a target table): the root operator of a query.
// Its init runs the whole statement, each of its methods calling the next through the
// per-call check: it describes every output column to the host's
// output objects, hands each input row to the listing as one row of the query's output
// table, feeds the INTO targets, counts SQLOBS and applies the output-row limit.
#include "operators/sqxslct.h"

#include <cctype>
#include <cstring>

#include "driver/sqxdrv.h"
#include "driver/sqxhost.h"
#include "host/abi/m000_kernel.h"
#include "host/abi/m030_formats.h"
#include "host/abi/m030_supervisor.h"
#include "host/abi/m046_output.h"
#include "host/abi/m320_delivery.h"
#include "host/abi/m326_objects.h"
#include "operators/sqxop.h"
#include "records/sql_node.h"
#include "records/sql_symbol.h"

namespace {

constexpr int32_t kCatalog = 375;

select_state* state_of(sql_node* node) { return static_cast<select_state*>(qx_step(node)->op_state); }
sql_node* input_of(sql_node* node) { return sqwget(node, 0); }

// The mask ignores bits 22 to 30, so 0x8000801F and 0xFFC0801F both count as already reported.
bool quiet_code(int32_t code) { return (static_cast<uint32_t>(code) & 0x803FFFFFu) == 0x8000801Fu; }

// An object method; a failure is reported (unless already reported) and gives -3.
int32_t method(void* object, int32_t number, int32_t count, object_attribute* attributes) {
  // Every nonnegative answer becomes 0, so callers can treat any nonzero result as a failure.
  int32_t rc = wobmth(object, nullptr, number, count, attributes);
  if (rc >= 0) return 0;
  if (!quiet_code(rc)) sqlxver(rc);
  return QX_ERROR;
}

void* text(const char* t) { return prztxt(t, static_cast<int32_t>(std::strlen(t))); }
void* text(const char* t, int32_t length) { return prztxt(t, length); }

bool embedded(const SQLGCB* gcb) { return std::memcmp(gcb->tag, "SQESUB", 6) == 0; }

// The symbol a column's symbol is derived from, or null at the end of the chain.
sql_symbol* source_of(const sql_symbol* sym) {
  // M symbols lead to the symbol they stand for, G and S symbols to their owner; any other kind
  // ends the walk.
  switch (sym->kind) {
    case SYMK_M:
      return stood_for(sym);
    case SYMK_G:
    case SYMK_S:
      return static_cast<sql_symbol*>(sym->owner);
    default:
      return nullptr;
  }
}

// A blank first character means no format whatever name_length says; resolve_format drops an
// unknown format that way.
bool has_format(const format_spec& f) { return f.name_length > 0 && f.name[0] != ' ' && f.name[0] != '\0'; }

bool is_char_format(const char* name, int32_t length) {
  // Only the column's name is upper-cased, so the words compared with must be in capitals.
  auto eq = [&](const char* w) {
    int32_t n = static_cast<int32_t>(std::strlen(w));
    if (n != length) return false;
    for (int32_t i = 0; i < n; ++i)
      if (std::toupper(static_cast<unsigned char>(name[i])) != w[i]) return false;
    return true;
  };
  return eq("$") || eq("$CHAR");
}

// Resolves the format of one column: its own, one along its chain, or the default.
int32_t resolve_format(SQLGCB* gcb, select_state* s, output_column& col, const step_column& sc,
                       const char* row) {
  col.type = sc.type == 2 ? 2 : 1;
  col.length = sc.length;
  // The address is taken once and read again for every row, so the input has to deliver each row
  // in this same buffer.
  col.row_address = row + sc.offset;
  col.value = col.row_address;
  bool retried = false;
  // Runs at most twice: a format that cannot be loaded is dropped and the chain searched again,
  // and a second failure is an error.
  for (;;) {
    const char* name = nullptr;
    int32_t name_length = 0, fwidth = 0, fdec = 0;
    int32_t length_opt = 0;       // the first nonzero LENGTH= along the chain
    bool passed_unformatted = false;
    sql_symbol* found = nullptr;
    char made[8];
    for (sql_symbol* sym = sc.symbol; sym != nullptr; sym = source_of(sym)) {
      if (length_opt == 0 && sym->option_length != 0) length_opt = sym->option_length;
      if (has_format(sym->format)) {
        found = sym;
        name = sym->format.name;
        name_length = sym->format.name_length;
        fwidth = sym->format.width;
        fdec = sym->format.decimals;
        break;
      }
      // A numeric symbol with a width but no format name is taken as F with that width and its
      // decimals.
      if (sym->format.width > 0 && col.type == 1) {
        found = sym;
        std::memcpy(made, "F", 2);
        name = made;
        name_length = 1;
        fwidth = sym->format.width;
        fdec = sym->format.decimals;
        break;
      }
      // Remembers that a symbol nearer the column had no format, which lets a LENGTH= found on the
      // way outrank the format's width.
      passed_unformatted = true;
    }
    col.explicit_format = found != nullptr;
    if (found == nullptr) {
      if (col.type == 1) {
        name = "BEST";
        name_length = 4;
        fwidth = 8;
        fdec = 3;
      } else {
        name = "$";
        name_length = 1;
      }
    }
    col.format_type = col.type;
    col.format_name_length = static_cast<int16_t>(name_length > 33 ? 33 : name_length);
    std::memcpy(col.format_name, name, static_cast<size_t>(col.format_name_length));
    if (col.type == 2 && is_char_format(name, name_length)) {
      int32_t w;
      // With LENGTH=20 on the column and $CHAR10. on its source, the width is 20. If the column
      // itself carries the format, its width 10 wins and the length serves only when no width is
      // given.
      if (passed_unformatted && length_opt > 0) w = length_opt;
      else if (fwidth > 0) w = fwidth;
      else if (length_opt != 0) w = length_opt;
      else w = col.length;
      // No width at all: one blank from the state stands in, so the text is never an empty buffer.
      if (w <= 0) {
        col.text = &s->blank;
        col.text_width = 1;
      } else if (w <= col.length) {
        // No copy is made: the text is the first w bytes of the value in the row, so a 20-byte
        // value with width 10 shows its first 10.
        col.text = const_cast<char*>(col.row_address);
        col.text_width = w;
      } else {
        // Wider than the value: the format pads it.
        void* handle = nullptr;
        qen::format_info info{};
        // A failed lookup is no error here; the column goes on with a null handle and a
        // blank-filled buffer.
        if (xfrname(gcb->host_task, name, name_length, 70, &info, &handle) < 0) handle = nullptr;
        col.format = handle;
        col.text = static_cast<char*>(sqlmem(gcb, w, 2));
        std::memset(col.text, ' ', static_cast<size_t>(w));
        col.text_width = w;
      }
      col.width = w > 0 ? w : 0;
      col.decimals = 0;
      return 0;
    }
    void* handle = nullptr;
    qen::format_info info{};
    if (xfrname(gcb->host_task, name, name_length, 70, &info, &handle) < 0 || handle == nullptr) {
      xpmlog(635, name_length, name);
      // When the default format itself fails there is no symbol to fall back from, so that ends at
      // once.
      if (retried || found == nullptr) return QX_ERROR;
      retried = true;
      // Drop the unknown format and fall back along the chain.
      found->format.name[0] = ' ';
      // With no name the format came from the width alone, and leaving the width would make the
      // retry find it again. A named numeric format keeps its width, so the retry uses F with it.
      // Both changes are made in the symbol itself and outlast this call.
      if (found->format.name_length == 0) found->format.width = 0;
      continue;
    }
    int32_t w;
    // The format's own width comes first, then the default of the loaded format. Only the last
    // choice, the symbol's or column's length, is held between the format's minimum and maximum.
    if (fwidth > 0) w = fwidth;
    else if (info.default_width > 0) w = info.default_width;
    else {
      w = sc.symbol != nullptr ? sc.symbol->length : col.length;
      if (w < info.min_width) w = info.min_width;
      if (info.max_width > 0 && w > info.max_width) w = info.max_width;
    }
    // Zero decimals count as not given and take the format's default.
    int32_t d = fdec > 0 ? fdec : info.default_decimals;
    if (d < info.min_decimals) d = info.min_decimals;
    col.format = handle;
    col.width = w;
    col.decimals = d;
    col.text_width = w > 0 ? w : 1;
    col.text = static_cast<char*>(sqlmem(gcb, col.text_width, 2));
    std::memset(col.text, ' ', static_cast<size_t>(col.text_width));
    // A number stored in fewer than 8 bytes cannot be read as a double in place. The column's
    // value points to converted instead, which get_next refills for each row; the flag in the
    // state spares queries without such columns that loop.
    if (col.type == 1 && col.length < 8) {
      col.short_numeric = 1;
      col.value = &col.converted;
      s->short_numerics = 1;
    }
    return 0;
  }
}

bool starts_tem(const char* name, int32_t length) {
  // Names of up to 3 characters are ruled out first, as the loop reads 4.
  if (length <= 3) return false;
  const char* w = "#TEM";
  for (int i = 0; i < 4; ++i)
    if (std::toupper(static_cast<unsigned char>(name[i])) != w[i]) return false;
  return true;
}

// The label of a column: its second name, the first label along its chain, or a name.
void column_label(const sql_symbol* sym, bool label_option, const char*& label, int32_t& length) {
  label = nullptr;
  length = 0;
  if (sym == nullptr) return;
  // An A or M symbol's second name goes before any label in the chain.
  if ((sym->kind == SYMK_A || sym->kind == SYMK_M) && sym->second_name_length > 0) {
    label = sym->second_name;
    length = sym->second_name_length;
  } else {
    for (const sql_symbol* p = sym; p != nullptr; p = source_of(p))
      if (p->label != nullptr && p->label_length > 0) {
        label = p->label;
        length = p->label_length;
        break;
      }
  }
  while (length > 0 && label[length - 1] == ' ') --length;
  // Without the LABEL option, even a second name or label found above is replaced by a name.
  if (label_option && length > 0) return;
  const sql_symbol* named = sym;
  // Takes the first name in the chain that does not start with #TEM. If all do, the length becomes
  // 0 and define_column sends a single blank as the label.
  for (const sql_symbol* p = sym; p != nullptr; p = source_of(p))
    if (!starts_tem(p->name, p->name_length)) {
      named = p;
      break;
    }
  label = named->name;
  length = named->name_length;
  if (starts_tem(label, length)) length = 0;
}

// The longest blank-free run of a label, as a width hint.
int32_t width_hint(const char* label, int32_t length) {
  // Only labels starting with a letter or a blank give a hint.
  if (length == 0 || !(std::isalpha(static_cast<unsigned char>(label[0])) || label[0] == ' ')) return 0;
  int32_t best = 0, run = 0;
  for (int32_t i = 0; i < length; ++i) {
    run = label[i] == ' ' ? 0 : run + 1;
    if (run > best) best = run;
  }
  // Runs up to 8 give no hint and longer ones are capped at 12: "Customer identification" has a
  // longest run of 14 and gives 12.
  if (best <= 8) return 0;
  return best > 12 ? 12 : best;
}

int32_t define_column(SQLGCB* gcb, select_state* s, output_column& col, const sql_symbol* sym,
                      bool label_option) {
  const char* label;
  int32_t label_length;
  column_label(sym, label_option, label, label_length);
  int32_t hint = width_hint(label, label_length);
  int32_t kind = col.type == 1 ? 5 : 6;
  int32_t length = col.type == 1 ? 8 : col.length;
  const void* value = col.value;
  // A character column of length 0 is described as one byte and bound to the blank in the state.
  if (col.type == 2 && length == 0) {
    length = 1;
    value = &s->blank;
  }
  // A character hint is raised to the value's length, 10 to 40 for a 40-byte column; a hint of 0
  // stays 0.
  if (col.type == 2 && hint > 0 && hint < length) hint = length;
  const char* type_name = col.type == 1 ? "numeric" : "character";
  bool flows = false;
  int32_t flow_max = 0;
  // A flow_min of 0 turns flowing off; otherwise a character column flows once its width or its
  // label hint reaches that minimum.
  if (gcb->opts.flow_min != 0 && col.type == 2 &&
      (col.width >= gcb->opts.flow_min || hint >= gcb->opts.flow_min)) {
    flows = true;
    type_name = "flowcharacter";
    int32_t larger = col.width > hint ? col.width : hint;
    // The upper limit is never more than the column needs: flow_max 50 gives 50 for a width of 80,
    // but 30 for a width of 30.
    flow_max = gcb->opts.flow_max < larger ? gcb->opts.flow_max : larger;
  }
  // At most 13 slots are used: 6 fixed, 3 for the format and 4 for flowing.
  object_attribute a[16];
  int n = 0;
  const char* column_name = sym != nullptr ? sym->name : "";
  int32_t column_name_length = sym != nullptr ? sym->name_length : 0;
  a[n++] = oa_integer(103, kind);
  a[n++] = oa_text(138, text(column_name, column_name_length));
  a[n++] = oa_text(296, label_length > 0 ? text(label, label_length) : text(" ", 1));
  a[n++] = oa_integer(289, length);
  // Binds the column by address. Adding a row passes no values, so this storage must stay in place
  // and hold the current row by then.
  a[n++] = oa_address(285, value);
  a[n++] = oa_text(339, text(type_name));
  if (col.explicit_format) {
    if (col.format_name_length > 0) a[n++] = oa_text(340, text(col.format_name, col.format_name_length));
    if (col.width != 0 || col.decimals != 0) {
      a[n++] = oa_integer(272, col.width);
      a[n++] = oa_integer(270, col.decimals);
      if (hint < col.width) hint = col.width;
    }
  }
  if (flows) {
    a[n++] = oa_text(311, text("flowmin"));
    a[n++] = oa_integer(287, gcb->opts.flow_min);
    a[n++] = oa_text(311, text("flowmax"));
    a[n++] = oa_integer(287, flow_max);
  } else if (hint > 0) {
    a[n++] = oa_text(311, text("wmax"));
    a[n++] = oa_integer(287, hint);
  }
  return method(s->table, 338, n, a);
}

int32_t set_up_columns(SQLGCB* gcb, select_state* s, QxSt* input) {
  bool printing = (gcb->opts.option_bits & OPT_NOPRINT) == 0;
  if (printing) {
    // The output manager is kept in the control block, so a later query that finds it there does
    // not create another.
    if (gcb->output_manager == nullptr) {
      object_attribute a[4] = {oa_string(143, "prz", 3), oa_string(146, "manager", 7), oa_object(144, nullptr),
                               oa_text(138, text("SQL"))};
      if (int32_t r = method(gcb->object_factory, 147, 4, a); r != 0) return r;
      // The null object passed in slot 2 is where the call leaves the new object.
      gcb->output_manager = a[2].value.object;
    }
    object_attribute a[5] = {oa_string(143, "prz", 3), oa_string(146, "data", 4), oa_object(144, nullptr),
                             oa_integer(148, -1), oa_text(138, text("SQL_Results"))};
    if (int32_t r = method(gcb->output_manager, 147, 5, a); r != 0) return r;
    s->table = a[2].value.object;
    // Defined before the query's own columns, so the row number comes first.
    if ((gcb->opts.option_bits & OPT_NUMBER) != 0) {
      s->row_numbers = 1;
      object_attribute b[6] = {oa_integer(103, 5),          oa_text(138, text("Row")),
                               oa_text(296, przmsg(kCatalog, 637)), oa_address(285, &s->row_number),
                               oa_text(339, text("Obsno")), oa_text(340, text("F6.0"))};
      if (int32_t r = method(s->table, 338, 6, b); r != 0) return r;
    }
  }
  s->column_count = input->produced_count;
  s->columns = static_cast<output_column*>(
      sqlmem(gcb, static_cast<int32_t>(sizeof(output_column)) * (s->column_count > 0 ? s->column_count : 1), 2));
  int32_t label_value = 0;
  // When the option cannot be read, labels are on.
  bool label_option = xoptbgt("LABEL", &label_value) != 0 ? label_value != 0 : true;
  const char* row = static_cast<const char*>(input->produced_row);
  for (int32_t i = 0; i < s->column_count; ++i) {
    const step_column& sc = input->produced[i];
    // resolve_format has already logged its message, so the quiet code keeps open from reporting
    // the failure again.
    if (resolve_format(gcb, s, s->columns[i], sc, row) != 0) return static_cast<int32_t>(0x8000801Fu);
    if (printing)
      if (int32_t r = define_column(gcb, s, s->columns[i], sc.symbol, label_option); r != 0) return r;
  }
  // The column records are filled even without printing, since get_next converts short numbers
  // through them.
  if (!printing) return 0;
  if (int32_t r = method(s->table, 298, 0, nullptr); r != 0) return r;
  if ((gcb->opts.option_bits & OPT_LAYOUT) != 0) {
    object_attribute a[2] = {oa_text(311, text("ds")), oa_flag(287, 1)};
    if (int32_t r = method(s->table, 316, 2, a); r != 0) return r;
  }
  // Slot 0 receives the object that term later hands back to the manager.
  object_attribute a[5] = {oa_object(0, nullptr), oa_object(0, s->table), oa_text(339, text("Brev.SQL")),
                           oa_text(138, text("SQL_Results")), oa_text(296, przmsg(kCatalog, 644))};
  if (int32_t r = method(gcb->output_manager, 422, 5, a); r != 0) return r;
  gcb->output_table = a[0].value.object;
  return 0;
}

sql_node* into_list_of(sql_node* node) {
  // The list may hang on this step or on its input, as child 11; the counts are tested first
  // because either node may have fewer children.
  sql_node* list = node->count > 11 ? sqwget(node, 11) : nullptr;
  sql_node* input = input_of(node);
  if (list == nullptr && input != nullptr && input->count > 11) list = sqwget(input, 11);
  return list;
}

// Loops over all rows instead of handing one to a caller, and leaves through close, or directly
// with an error.
int32_t sqxslct_get_next(sql_node* node, int32_t status) {
  QxSt* step = qx_step(node);
  SQLGCB* gcb = step->gcb;
  select_state* s = state_of(node);
  sql_node* input = input_of(node);
  bool printing = (gcb->opts.option_bits & OPT_NOPRINT) == 0;
  for (;;) {
    // Tested before the fetch, so no row beyond the limit is read from the input.
    if (sqx_row_limit(gcb, QX_OUTPUT_LIMIT, &s->output_rows) != 0) {
      if ((gcb->opts.option_bits & OPT_NO_LOOP_NOTE) == 0)
        xpmlog(634, static_cast<long long>(gcb->counters.rows_processed));
      gcb->status_flags |= SQ_NOTE;
      return sqx_close(node, status);
    }
    int32_t r = sqx_get_next(input, 0);
    if (qx_passes_up(r)) return r;
    if (r == QX_EOF) {
      if (gcb->counters.rows_processed == 0) xpmlog(717);
      return sqx_close(node, QX_EOF);
    }
    // Counted before the row is used: the Row column shows this number, close uses it to decide
    // whether to end INTO, and term to decide whether the query ran.
    gcb->counters.rows_processed += 1;
    if (s->short_numerics)
      for (int32_t i = 0; i < s->column_count; ++i) {
        output_column& c = s->columns[i];
        // Has to come before the INTO targets and the table row, so that both find this row's
        // number in converted.
        if (c.short_numeric) wzrftrc(c.row_address, c.length, &c.converted);
      }
    if (s->into_active) sqxinto_row(gcb, s);
    if (!printing) {
      // Without a listing the rows matter only to INTO; with neither, the query closes after its
      // first row.
      if (s->into_active) continue;
      return sqx_close(node, status);
    }
    // Tried again on each row until xnboint answers 0. State 2 then records the success, and term
    // undoes only that state.
    if (s->listing_state == 1 && embedded(gcb)) {
      if (xnboint(gcb->host_task, "SQL", 3) == 0) s->listing_state = 2;
    }
    if (s->row_numbers) s->row_number = static_cast<double>(gcb->counters.rows_processed);
    // Takes no attributes: the values are read at the addresses given in define_column.
    if (int32_t m = method(s->table, 329, 0, nullptr); m != 0) return m;
  }
}

int32_t sqxslct_open(sql_node* node, int32_t status) {
  QxSt* step = qx_step(node);
  SQLGCB* gcb = step->gcb;
  select_state* s = state_of(node);
  sql_node* input = input_of(node);
  int32_t r = sqx_open_input(node, input, QX_ROW_LEFT, status);
  if (qx_passes_up(r)) return r;
  sql_node* into = into_list_of(node);
  // Set before the columns are described, as empty character columns point to it.
  s->blank = ' ';
  if (embedded(gcb)) s->listing_state = 1;
  // Runs after the input is opened, because the column addresses are computed from the input's
  // produced row.
  int32_t rc = set_up_columns(gcb, s, qx_step(input));
  if (rc < 0) {
    // Only codes not yet reported are reported here; method and resolve_format have dealt with
    // theirs.
    if (!quiet_code(rc) && rc != QX_ERROR) sqlxver(rc);
    return QX_ERROR;
  }
  if (into != nullptr) {
    int32_t ir = sqxinto_setup(gcb, s, into);
    if (ir != 0) return ir;
  }
  // Goes straight on to the rows, so open returns only when the query has finished or failed.
  return sqx_get_next(node, r);
}

int32_t sqxslct_init(sql_node* node, int32_t status) {
  // Called for its effect: it puts the state in place that state_of finds in the later methods.
  select_state* s = sqx_state<select_state>(node);
  (void)s;
  sql_node* input = input_of(node);
  // With no columns to show, the note is logged and the status handed back unchanged; the input is
  // neither initialised nor opened.
  if (input == nullptr || qx_step(input) == nullptr || qx_step(input)->produced_count == 0) {
    xpmlog(717);
    return status;
  }
  int32_t r = sqx_init(input, status);
  if (qx_passes_up(r)) return r;
  return sqx_open(node, r);
}

int32_t sqxslct_term(sql_node* node, int32_t status) {
  QxSt* step = qx_step(node);
  SQLGCB* gcb = step->gcb;
  select_state* s = state_of(node);
  // A failure below replaces the status but does not stop the remaining steps, so the output
  // objects are still released.
  int32_t result = status;
  if (s != nullptr && s->table != nullptr) {
    // A statement that failed before its first row did not run: its table is not ended,
    // so releasing the output cancels it and no empty result is printed.
    const bool ran = gcb->counters.rows_processed > 0 || (gcb->status_flags & SQ_FAILED_MASK) == 0;
    if (ran && method(s->table, 299, 0, nullptr) != 0) result = QX_ERROR;
    // Cleared, like output_table below, so that a second call finds nothing left to end.
    s->table = nullptr;
  }
  if (gcb->output_manager != nullptr && gcb->output_table != nullptr) {
    object_attribute a[1] = {oa_object(0, gcb->output_table)};
    if (method(gcb->output_manager, 428, 1, a) != 0) result = QX_ERROR;
    if (method(gcb->output_manager, 438, 0, nullptr) != 0) result = QX_ERROR;
    gcb->output_table = nullptr;
  }
  if (s != nullptr && s->listing_state == 2 && embedded(gcb)) {
    xnbflsh(gcb->host_task);
    xnbotrm(gcb->host_task, 1);
    s->listing_state = 0;
  }
  return result;
}

int32_t sqxslct_close(sql_node* node, int32_t status) {
  QxSt* step = qx_step(node);
  select_state* s = state_of(node);
  // INTO is finished only if at least one row was read, and before term and the input's close.
  if (step->gcb->counters.rows_processed > 0 && s->into != nullptr) sqxinto_close(step->gcb, s);
  // The table is ended before the input closes, since its columns are bound to the input's row.
  int32_t r = sqx_call(node, &qx_methods::term, status);
  if (qx_passes_up(r)) return r;
  return sqx_close(input_of(node), r);
}

}  // namespace

// The methods reach one another through these slots, so they must be filled before init is called.
void sqxslct(sql_node* node) {
  qx_methods& m = qx_step(node)->m;
  m.init = &sqxslct_init;
  m.open = &sqxslct_open;
  m.get_next = &sqxslct_get_next;
  m.close = &sqxslct_close;
  m.term = &sqxslct_term;
}
