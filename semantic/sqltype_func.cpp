// Typing of function calls: summary statistics, the SQL built-ins that become node kinds
// of their own (COALESCE and NULLIF, SUBSTR, the TRIM forms) and calls of the host's
// function library typed from its descriptor.
#include <cstring>

#include "records/sqlgcb.h"
#include "host/abi/binding.h"
#include "host/abi/m030_formats.h"
#include "host/abi/m030_supervisor.h"
#include "host/abi/m037_nodes.h"
#include "host/abi/m037_services.h"
#include "host/abi/m038_functions.h"
#include "host/abi/m053_sqlu.h"
#include "host/abi/m477_sqx.h"
#include "records/global.h"
#include "records/sql_node.h"
#include "pushdown/reduce_put.h"
#include "semantic/sqlsym.h"
#include "semantic/sqltype.h"

namespace {

void error(SQLGCB* gcb) { gcb->status_flags |= SQ_ERROR; }

// Names are stored as exactly 8 characters, blank-padded, plus the terminator; a kind of 0 marks
// the end of the table.
struct builtin_entry {
  char name[9];
  int32_t kind;
};
constexpr builtin_entry builtin[] = {
    {"COALESCE", NK_FCOA}, {"SUBSTR  ", NK_FSUB}, {"TRIMB   ", NK_BOTH},
    {"TRIML   ", NK_LEAD}, {"TRIMT   ", NK_TRL},  {"NULLIF  ", NK_FCOA}, {"", 0},
};

// Compares exactly n characters and does not stop at a terminator, so both strings must have n
// readable characters. Callers compare the lengths first or pad to 8. Only the letters a to z are
// folded.
bool same_ignoring_case(const char* a, const char* b, int32_t n) {
  for (int32_t i = 0; i < n; ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 32);
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 32);
    if (x != y) return false;
  }
  return true;
}

// Name of the call: the special leaves stand for their library names.
void call_name(sql_node* leaf, char* name, int32_t* length) {
  const char* special = nullptr;
  switch (leaf->kind) {
    // At 9 characters this name is too long for the built-in table, so the call goes on to the
    // library lookup.
    case NK_FTRN: special = "TRANSLATE"; break;
    case NK_FSUB: special = "SUBSTR  "; break;
    case NK_TRL: special = "TRIMT   "; break;
    case NK_LEAD: special = "TRIML   "; break;
    case NK_BOTH: special = "TRIMB   "; break;
    default: break;
  }
  // The padding blanks count towards the length: SUBSTR, TRIMT, TRIML and TRIMB all come back as 8
  // characters. No terminator is written here, so the caller must pass a zeroed buffer that is
  // large enough.
  if (special != nullptr) {
    *length = static_cast<int32_t>(std::strlen(special));
    std::memcpy(name, special, static_cast<size_t>(*length));
    return;
  }
  *length = as_name(leaf)->length;
  std::memcpy(name, as_name(leaf)->name, static_cast<size_t>(*length));
}

// A function of the external database that serves the call: a number the database
// computes. The host has no code for it, so neither its argument count nor its argument
// types are checked here and it is never evaluated early; the count makes the statement
// go to the database or fail.
void type_database_function(SQLGCB* gcb, sql_node* call, sql_node* leaf, const qen::function_descriptor* d) {
  ++gcb->udf_count;
  call->flags |= NF_DBMS_FUNCTION;
  // The tags of the arguments are gathered into one set and kept on the name leaf, as for a
  // library function.
  tagset_bits tags{};
  const int32_t n = type_child_count(call);
  for (int32_t i = 1; i < n; ++i)
    if (sql_node* a = type_child(call, i)) xowxtgu(&tags, &a->tags);
  call->type = -8;
  leaf->tags = tags;
  // The descriptor is a local of type_dsfunc, so the symbol needs a copy that outlives that call.
  auto* copy = static_cast<qen::function_descriptor*>(sqlmem(gcb, sizeof *d, 0));
  *copy = *d;
  // The handle is null because there is no host code to call.
  sqlsymf(gcb, call, -8, copy, nullptr, FCLASS_NUM);
}

// Types a call that is not a summary statistic by trying, in this order, PUT and INPUT, the
// built-in table, the host's library and last the external database. The first that knows the name
// decides, so a built-in hides a library function of the same name.
void type_dsfunc(SQLGCB* gcb, sql_node* call) {
  sql_node* leaf = type_child(call, 0);
  // A leaf that is already a symbol, or that a failure turned into NK_WNAM, is left alone, so
  // typing the call again does not repeat its message.
  if (leaf == nullptr || leaf->kind == NK_SYM || leaf->kind == NK_WNAM) return;
  char name[40] = {};
  int32_t length = 0;
  call_name(leaf, name, &length);
  char padded[8];
  std::memset(padded, ' ', 8);
  // A name over 8 characters leaves the field blank; the length test in the loop below keeps it
  // from matching.
  if (length <= 8) std::memcpy(padded, name, static_cast<size_t>(length));
  if (length == 3 && same_ignoring_case(name, "PUT", 3)) return type_input(gcb, call, 70);
  if (length == 5 && same_ignoring_case(name, "INPUT", 5)) return type_input(gcb, call, 73);
  for (int32_t i = 0; builtin[i].kind > 0; ++i)
    if (length <= 8 && same_ignoring_case(builtin[i].name, padded, 8)) {
      // NULLIF shares COALESCE's node kind and typing; the mark tells evaluation apart.
      if (builtin[i].name[0] == 'N') call->flags2 |= NF2_NULLIF;
      return type_biltin(gcb, call, builtin[i].kind);
    }

  qen::function_descriptor d{};
  void* handle = nullptr;
  void* environment = qen::binding::g_global ? qen::binding::g_global->environment : nullptr;
  auto fail = [&] {
    if (leaf->kind == NK_FNAM) leaf->kind = NK_WNAM;
    error(gcb);
    // -99 marks a failed call. It is negative, so tests on the sign alone take the call for
    // numeric.
    call->type = -99;
  };
  // The external database is asked only when the library lookup fails; the call is an error when
  // neither has the function.
  if (xfrname(environment, name, length, 85, &d, &handle) < 0) {
    if (sqludf(gcb, call, name, length, &d) != 0) {
      xpmlog(222, length, name);
      return fail();
    }
    return type_database_function(gcb, call, leaf, &d);
  }
  if (d.flags & 0x1) {
    xpmlog(487, length, name);
    return fail();
  }
  if (d.flags & 0x10000) {
    xpmlog(223, length, name);
    return fail();
  }
  int32_t n = type_child_count(call) - 1;
  const bool quiet = type_notes_quiet(gcb);
  // Flag 0x20 expects an even number of arguments and 0x40 an odd one: three arguments under 0x20
  // give message 488. This is only a note, and the note status is set even when the message is
  // held back.
  if (((d.flags & 0x20) && (n & 1)) || ((d.flags & 0x40) && !(n & 1))) {
    if (!quiet) xpmlog((d.flags & 0x20) && (n & 1) ? 488 : 489, length, name);
    gcb->status_flags |= SQ_NOTE;
  }
  if (n < d.min_args) {
    xpmlog(224, length, name, static_cast<int32_t>(d.min_args));
    return fail();
  }
  // Too many arguments is a note, not an error. With n cut to the maximum, the extra arguments
  // stay in the tree but are not type-checked and add no tags.
  if (n > d.max_args) {
    if (!quiet) xpmlog(225, length, name, static_cast<int32_t>(d.max_args));
    gcb->status_flags |= SQ_NOTE;
    n = d.max_args;
  }
  bool bad = false;
  // Each argument has a 3-bit group, lowest first, whose low two bits give the class: 1 numeric, 2
  // character, anything else unchecked. The last nonzero group is not shifted out and so serves
  // the remaining arguments. With 17 (1 + 2*8), argument 1 must be numeric and arguments 2, 3 and
  // later must be character.
  uint32_t types = d.arg_types;
  tagset_bits tags{};
  for (int32_t i = 1; i <= n; ++i) {
    sql_node* a = type_child(call, i);
    const uint32_t want = types & 3;
    if (types > 7) types >>= 3;
    // The shift comes before this test, so a null child still uses up its group and later
    // arguments keep theirs.
    if (a == nullptr) continue;
    xowxtgu(&tags, &a->tags);
    if (a->kind == NK_FDIS) {
      xpmlog(485, i, length, name);
      return fail();
    }
    if ((want == 1 && a->type >= 0) || (want == 2 && a->type < 0)) {
      xpmlog(want == 1 ? 246 : 245, length, name, i);
      // The loop goes on after a mismatch, so each wrong argument gets its own message before the
      // call fails.
      bad = true;
    }
  }
  if (bad) return fail();
  if (sqwcfnc(environment, call, name, length) != 0) return;
  int32_t type = -8;
  // Without flag 0x2 the result is numeric. With it the result length comes from the first flag
  // that is set, in the order tested; 0x10 takes over the type of the first argument, and with no
  // length flag the length is 32767, the most the 16-bit type field holds.
  if (d.flags & 0x2) {
    sql_node* first = type_child(call, 1);
    type = (d.flags & 0x80)    ? 1
           : (d.flags & 0x100) ? 20
           : (d.flags & 0x8)   ? 200
           : (d.flags & 0x10)  ? (first ? first->type : 0)
                               : 32767;
  }
  call->type = static_cast<int16_t>(type);
  leaf->tags = tags;
  auto* copy = static_cast<qen::function_descriptor*>(sqlmem(gcb, sizeof d, 0));
  *copy = d;
  sqlsymf(gcb, call, type, copy, handle, type < 0 ? FCLASS_NUM : FCLASS_CHAR);
  // Must come last: folding finds the function through the symbol just made and sizes a character
  // result from call->type. Whether it folds or not, the call is typed by now, so the result is
  // not needed.
  our_yowcfnc(gcb, call, name, length);
}

// Width and decimals of a PUT or INPUT call, with the host task, for code generation.
struct format_call_record {
  int32_t width;
  int32_t decimals;
  int32_t reserved[6];
  qen::host_task* task;
};

// The lengths must agree, so HEX does not match $HEX.
bool name_is(const format_spec& f, const char* a) {
  const int32_t n = static_cast<int32_t>(std::strlen(a));
  return f.name_length == n && same_ignoring_case(f.name, a, n);
}

// Removes the name leaf so that the arguments become children 0, 1, ...
void drop_name(SQLGCB* gcb, sql_node* call) {
  // The leaf is kept aside because the shift overwrites child 0. With a name and two arguments,
  // children 1 and 2 move to 0 and 1, child 2 is cleared, the count drops from 3 to 2, and the
  // leaf is freed last.
  sql_node* leaf = type_child(call, 0);
  const int32_t count = type_child_count(call);
  for (int32_t i = 1; i < count; ++i) sqlset(gcb, call, i - 1, type_child(call, i));
  call->child[count - 1] = nullptr;  // below 15 children: the first block
  --call->count;
  if (leaf != nullptr) sqlfree(gcb, &leaf);
}

// A format that PUT cannot find, said once per statement for each name.
struct unknown_format {
  unknown_format* next;
  uint16_t length;
  char name[32];
};

void say_unknown_format(SQLGCB* gcb, const format_spec& f) {
  // Set before the search, so a repeated name still marks the statement although its message is
  // not written again.
  gcb->status_flags |= SQ_NOTE;
  for (auto* u = static_cast<unknown_format*>(gcb->unknown_formats); u != nullptr; u = u->next)
    if (u->length == f.name_length && same_ignoring_case(u->name, f.name, f.name_length)) return;
  auto* u = static_cast<unknown_format*>(sqlmem(gcb, sizeof(unknown_format), 0));
  u->next = static_cast<unknown_format*>(gcb->unknown_formats);
  u->length = f.name_length;
  std::memcpy(u->name, f.name, sizeof u->name);
  gcb->unknown_formats = u;
  xpmlog(636, static_cast<int32_t>(f.name_length), f.name);
}

}  // namespace

// PUT (code 70, a format) and INPUT (73, an informat): child 1 the argument, child 2 the
// format leaf.
void type_input(SQLGCB* gcb, sql_node* call, int32_t code) {
  // The format is looked up first, then width and decimals are settled, then the argument's class
  // is checked, and only then is the symbol made from the final values.
  sql_node* leaf = type_child(call, 0);
  sql_node* argument = type_child(call, 1);
  sql_node* fmt = type_child(call, 2);
  auto fail = [&] {
    if (leaf != nullptr && leaf->kind == NK_FNAM) leaf->kind = NK_WNAM;
    error(gcb);
    call->type = -99;
  };
  if ((code != 70 && code != 73) || argument == nullptr || fmt == nullptr || fmt->kind != NK_FMT) {
    xpmlog(490);
    return fail();
  }
  // A reference into the format leaf: the name, width and decimals settled below are written back
  // to the tree.
  format_spec& f = as_fmt(fmt)->spec;
  // A format given by width alone gets the name F, so 8.2 is treated as F8.2.
  if (f.name_length == 0 || f.name[0] == ' ' || f.name[0] == '\0') {
    std::memset(f.name, ' ', sizeof f.name);
    f.name[0] = 'F';
    f.name_length = 1;
  }
  qen::format_info info{};
  void* handle = nullptr;
  void* environment = qen::binding::g_global ? qen::binding::g_global->environment : nullptr;
  const int32_t found = xfrname(environment, f.name, f.name_length, code, &info, &handle);
  // A PUT through a format that cannot be found is said once here, naming the format, and
  // gives blanks on every row: the statement runs and ends with a note (return code 4).
  // Any other failed lookup fails the statement.
  const bool unknown_put = code == 70 && (static_cast<uint32_t>(found) & 0x803FFFFFu) ==
                                             static_cast<uint32_t>(qen::kFormatNotFound);
  // Results other than the unknown PUT format go to sqlxver, and a nonzero answer fails the call.
  if (!unknown_put && sqlxver(found) != 0) return fail();
  if (unknown_put) {
    say_unknown_format(gcb, f);
    handle = nullptr;
    info = qen::format_info{};
    info.min_width = 1;
    info.max_width = 32767;
    info.default_width = static_cast<int16_t>(f.name[0] == '$' && argument->type > 0 ? argument->type : 8);
    info.max_decimals = 31;
  }
  int32_t width = static_cast<int16_t>(f.width);
  bool defaulted = false;
  // A width of zero or less means none was given. A default skips the range check and, for PUT,
  // may still be adjusted to the argument's length below.
  if (width <= 0) {
    width = info.default_width > 0 ? info.default_width : info.max_width;
    defaulted = true;
  } else if (width < info.min_width || width > info.max_width) {
    xpmlog(227, static_cast<int32_t>(f.name_length), f.name, static_cast<int32_t>(info.min_width),
           static_cast<int32_t>(info.max_width));
    return fail();
  }
  int32_t decimals = f.decimals;
  // Zero decimals count as not given, so the format's default applies, or its minimum when it has
  // no positive default.
  if (decimals <= 0) {
    decimals = info.default_decimals > 0 ? info.default_decimals : info.min_decimals;
  } else if (decimals < info.min_decimals || decimals > info.max_decimals) {
    xpmlog(228, static_cast<int32_t>(f.name_length), f.name, static_cast<int32_t>(info.min_decimals),
           static_cast<int32_t>(info.max_decimals));
    return fail();
  }
  int32_t length = width;
  if (code == 73) {
    // Several digits are read into one byte: 8 for binary, 3 for octal, 2 for hex. $HEX with width
    // 10 gives length 5, and the result is at least 1. The length matters only for $ informats,
    // since other INPUT calls are numeric.
    if (name_is(f, "BINARY") || name_is(f, "$BINARY")) length = width <= 8 ? 1 : width / 8;
    else if (name_is(f, "OCTAL") || name_is(f, "$OCTAL")) length = width <= 3 ? 1 : width / 3;
    else if (name_is(f, "HEX") || name_is(f, "$HEX")) length = width <= 2 ? 1 : width / 2;
  } else if (defaulted && argument->type > 0) {
    // With no width given, PUT makes room for the whole argument: for length 5, $BINARY gets 40,
    // $OCTAL 15 and $HEX 10. A width that was written is kept.
    const int32_t l = argument->type;
    if (name_is(f, "$BINARY")) width = 8 * l;
    else if (name_is(f, "$OCTAL")) width = 3 * l;
    else if (name_is(f, "$HEX")) width = 2 * l;
    else if (info.flags & 0x1) width = l;
    length = width;
  }
  f.width = static_cast<uint16_t>(width);
  f.decimals = static_cast<int16_t>(decimals);
  const bool dollar = f.name[0] == '$';
  const uint32_t cls = code == 70 ? (dollar ? FCLASS_PUTC : FCLASS_PUTN) : (dollar ? FCLASS_INPUTC : FCLASS_INPUTN);
  if (code == 70 && dollar && argument->type < 0) {
    xpmlog(229);
    return fail();
  }
  if (code == 70 && !dollar && argument->type > 0) {
    xpmlog(230);
    return fail();
  }
  if (code == 73 && argument->type < 0) {
    xpmlog(231);
    return fail();
  }
  // Only INPUT through an informat without $ gives a number. PUT gives text even for a numeric
  // argument, so F8.2 yields character length 8.
  const int32_t type = code == 73 && !dollar ? -8 : length;
  call->type = static_cast<int16_t>(type);
  if (leaf != nullptr) leaf->tags = call->tags;
  auto* record = static_cast<format_call_record*>(sqlmem(gcb, sizeof(format_call_record), 0));
  std::memset(record, 0, sizeof *record);
  record->width = width;
  record->decimals = decimals;
  record->task = qen::binding::g_global ? qen::binding::g_global->current_task : nullptr;
  if (sql_symbol* sym = sqlsymf(gcb, call, type, record, handle, cls)) {
    sym->format = f;
    // Runs after the symbol has its format, and not for an unknown format, whose handle is null.
    if (code == 70 && handle != nullptr) reduce_put(gcb, call);
  }
}

void type_biltin(SQLGCB* gcb, sql_node* call, int32_t kind) {
  call->kind = static_cast<uint16_t>(kind);
  // From here the arguments count from child 0 and n no longer includes the name.
  drop_name(gcb, call);
  const int32_t n = type_child_count(call);
  sql_node* a0 = type_child(call, 0);
  sql_node* a1 = type_child(call, 1);
  if (kind == NK_FSUB) {
    if (n < 2 || n > 3) {
      xpmlog(145);
      error(gcb);
      call->type = -99;
      return;
    }
    bool ok = a0 && a0->type > 0;
    for (int32_t i = 1; i < n; ++i) ok = ok && type_child(call, i) && type_child(call, i)->type < 0;
    if (!ok) {
      xpmlog(146);
      error(gcb);
      call->type = -99;
      return;
    }
    // The source's length serves as the upper bound; the start and length arguments are not looked
    // at.
    call->type = a0->type;
    return;
  }
  if (kind == NK_TRL || kind == NK_LEAD || kind == NK_BOTH) {
    if (n < 1 || n > 2) {
      xpmlog(248);
      error(gcb);
      call->type = -99;
      return;
    }
    if (n == 1 && a0 && a0->type > 0) {
      call->type = a0->type;
      return;
    }
    if (n == 2 && a0 && a1 && a0->type > 0 && a1->type > 0) {
      // In the two-argument form the string to trim comes second. The swap puts it in child 0,
      // where the one-argument form has it, and its length becomes the result's.
      call->child[0] = a1;
      call->child[1] = a0;
      call->type = a1->type;
      return;
    }
    xpmlog(249);
    error(gcb);
    call->type = -99;
    return;
  }
  // COALESCE and NULLIF
  if (n == 0) {
    // With no arguments the node itself becomes a numeric missing literal; the payload is cleared
    // before the value is stored.
    call->kind = NK_LITN;
    std::memset(leaf_payload(call), 0, kLeafPayloadBytes);
    as_litn(call)->value = qen::binding::g_global->std_missing;
    call->type = -8;
    return;
  }
  int32_t type = 0;
  for (int32_t i = 0; i < n; ++i) {
    const sql_node* a = type_child(call, i);
    if (a == nullptr) continue;
    // Type 0 means no argument has set the class yet; the first one present does.
    if (type == 0) {
      type = a->type;
      continue;
    }
    if ((a->type < 0) != (type < 0)) {
      xpmlog(238);
      error(gcb);
      break;
    }
    // Keeps the longest length. Numeric lengths are negative, so the smaller value wins: -4 and -8
    // give -8, while character lengths 5, 12 and 8 give 12.
    if (type < 0 ? a->type < type : a->type > type) type = a->type;
  }
  call->type = static_cast<int16_t>(type);
}

// A code of 0 or more from sqlstat means a summary statistic, typed here from its low byte; a
// negative code sends the call to type_dsfunc.
void type_func(SQLGCB* gcb, sql_node* call) {
  const int32_t code = sqlstat(call);
  if (code >= 0) {
    const int32_t statistic = code & 0xFF;
    sql_node* argument = type_child(call, 1);
    // These statistics are numeric whatever their argument is, so its class is not checked.
    if (statistic <= 2) {
      call->type = -8;
    } else if (statistic == 5 || statistic == 6) {
      // These two accept either class: a character argument keeps its length, while a numeric or
      // absent one gives -8.
      const int32_t t = argument ? argument->type : -8;
      call->type = static_cast<int16_t>(t < 0 ? -8 : t);
    } else {
      // The remaining statistics need a numeric argument. The call is typed -8 even when that
      // check fails; the error is carried by the status flag.
      call->type = -8;
      if (argument != nullptr && argument->type >= 0) {
        // An entry begins with the statistic's 8-character blank-padded name.
        const char* e = reinterpret_cast<const char*>(sqlstnm(code));
        char text[9] = {};
        // Stops at the first blank, so the message shows the name without padding; the zeroed
        // ninth character ends an 8-character name.
        for (int32_t i = 0; e != nullptr && i < 8 && e[i] != ' ' && e[i] != '\0'; ++i) text[i] = e[i];
        xpmlog(215, text);
        error(gcb);
      }
    }
    return;
  }
  type_dsfunc(gcb, call);
}
