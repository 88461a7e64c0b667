// Return-code messages: the text of a host code, printed on the log (xprrlog) or handed
// back in a buffer (xprlstr), and substitution 1 (wrmksub), the object that the next
// printed code message names. Codes are matched after masking with 0x803FFFFF.
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>

#include "host/abi/m030_supervisor.h"
#include "host/kernel/kernel.h"
#include "host/print/print.h"

namespace qen::host {
namespace {

// Turns host return codes into message text and hands it out in two ways: as a line on the log or
// as a string in the caller's buffer. The wording comes from a pending detail for that code, else
// from a table keyed by the masked code, else from a generic sentence showing the code in hex. A
// subject and a detail are set beforehand as shared state and are used up when a text is built. So
// they must be set just before the message they belong to, and asking twice for the same code can
// give two different texts.
constexpr uint32_t kMask = 0x803FFFFFu;
constexpr uint32_t kNoteBit = 0x10000000u;
constexpr uint32_t kInfoCode = 0x210B0u;

// Both members are plain pointers that are kept and not copied, so the strings must live as long
// as the table; string literals do.
struct code_text {
  // Used as a printf format with the subject as its only argument: a second conversion would read
  // an argument that is not there, and a literal percent sign has to be written %%.
  const char* with_subject;     // one "%s": the subject
  // Copied as it stands and not used as a format, so a percent sign here is printed unchanged.
  const char* without_subject;
};

// The table lives inside a function so that it is built on first use. A call to register_code_text
// during another source file's static initialization therefore finds it ready, whatever the order
// in which the files are initialized.
std::unordered_map<uint32_t, code_text>& texts() {
  // Keys must be written in masked form, with bits 22 to 30 clear, or no lookup can reach them.
  // Bit 31 is part of the key, so an error and a note with the same low digits are separate
  // entries, as with 0x8001F802 and 0x0001F802.
  static std::unordered_map<uint32_t, code_text> t = {
      {0x80000000u, {"%s could not be processed.", "The request could not be completed."}},
      {0x80000001u, {"%s could not be opened.", "A file could not be opened."}},
      {0x80000002u, {"An invalid argument was passed for %s.", "An invalid argument was passed to a host service."}},
      {0x80000803u, {"Out of memory while processing %s.", "Out of memory."}},
      {0x80000809u, {"The function %s is not known.", "The function is not known."}},
      {0x8000080Bu, {"The information requested about %s is not available.", "The information requested is not available."}},
      {0x8000F001u, {"No routine is registered for %s.", "No routine is registered for this host service."}},
      {0x8000F003u, {"The host service %s is not available.", "The host service is not available."}},
      {0x8000200Au, {"Translation table %s does not exist.", "The translation table number is out of range."}},
      {0x80002006u, {"The format %s was not found or could not be loaded.", "The format was not found or could not be loaded."}},
      {0x80002022u, {"The informat %s was not found or could not be loaded.", "The informat was not found or could not be loaded."}},
      {0x80002011u, {"A value of %s was truncated.", "A value was truncated."}},
      {0x8000382Du, {"File %s does not exist.", "The member does not exist."}},
      {0x80003806u, {"Libref %s is not assigned.", "The library is not assigned."}},
      {0x80003816u, {"An option of %s is not valid here.", "A data set option is not valid here."}},
      {0x80003817u, {"The SQLDEBUG option of %s is not valid.", "The SQLDEBUG option needs a valid value."}},
      {0x80003818u, {"%s is in use and cannot be locked.", "The member is in use and cannot be locked."}},
      {0x80008001u, {"The object %s has no such method.", "The output object has no such method."}},
      {0x80008002u, {"An attribute passed to %s is not valid.", "An attribute passed to an output object is not valid."}},
      {0x80008026u, {"The key %s was not found.", "The key was not found."}},
      {0x8001D802u, {"Invalid argument to function %s.", "Invalid argument to a function."}},
      {0x0001D801u, {"A function call on %s returned a missing value.", "A function call returned a missing value."}},
      {0x0001D804u, {"An argument to function %s is out of range.", "An argument to a function is out of range."}},
      {0x8001C80Bu, {"An error occurred while reading %s.", "An error occurred during the fetch."}},
      {0x8001F802u, {"%s already exists.", "The member already exists."}},
      {0x0001F802u, {"%s already exists.", "The member already exists."}},
      {0x0001F813u, {"A column named %s is already defined; the later one is left out.",
                     "A column of that name is already defined; the later one is left out."}},
      {0x8001F806u, {"The view %s cannot be updated.", "The view cannot be updated."}},
      {0x8001F80Bu, {"The row requested from %s is not available.", "The row requested is not available."}},
      {0x8001F82Eu, {"%s cannot be created in this library.", "The member cannot be created in this library."}},
      {0x8001F831u, {"The record of %s is not the current one.", "No current record: the row cannot be positioned."}},
      {0x8001F83Au, {"A duplicate key was found in %s.", "A duplicate key was found."}},
      {0x8001F84Fu, {"The information about %s is not available.", "The information is not available."}},
      {0x8001F860u, {"The name %s is not a valid libref or member name.", "A libref or member name is not valid."}},
      {0x8001F861u, {"Libref %s is not assigned.", "The library is not assigned."}},
      {0x8001F862u, {"The library store refused a change to %s.", "The library store refused the change."}},
      {0x8001F870u, {"The disk is full: the change to %s could not be written.",
                     "The disk holding the library is full: the change could not be written."}},
      {0x8001F871u, {"The store's map is full: the change to %s does not fit.",
                     "The library store's map is full: the change does not fit."}},
      {0x8001F872u, {"%s is on read-only media: it can be read but not changed.",
                     "The library is on read-only media: it can be read but not changed."}},
      {0x8001F873u, {"The library folder %s named by a stored view is refused: a view may only name, by an absolute path, a folder that holds a library or is empty.",
                     "A library folder named by a stored view is refused."}},
      {0x8001F863u, {"%s is not open for this kind of access.", "The member is not open for this kind of access."}},
      {0x8001F864u, {"The variable %s does not exist.", "The variable does not exist."}},
      {0x8001F865u, {"A value passed for %s is not valid (too long or of the wrong type).",
                     "A value is not valid for its column (too long or of the wrong type)."}},
      {0x8001F880u, {"A NOT NULL constraint of %s refused a missing value.", "A NOT NULL constraint refused a missing value."}},
      {0x8001F881u, {"A CHECK constraint of %s refused the row.", "A CHECK constraint refused the row."}},
      {0x8001F882u, {"A UNIQUE or PRIMARY KEY constraint of %s refused a duplicate value.",
                     "A UNIQUE or PRIMARY KEY constraint refused a duplicate value."}},
      {0x8001F883u, {"A FOREIGN KEY constraint of %s found no parent row.", "A FOREIGN KEY constraint found no parent row."}},
      {0x8001F884u, {"Rows of another table refer to the row of %s.", "Rows of another table refer to the row."}},
      {0x8001F874u, {"The variable %s does not exist.", "The variable does not exist."}},
      {0x8001F866u, {"Index %s already exists.", "The index already exists."}},
      {0x8001D00Eu, {"The stored view %s is damaged.", "The stored view is damaged."}},
      {0x8002E001u, {"The SQL view %s could not be processed.", "The SQL view could not be processed."}},
      {0x8002E002u, {"The SQL view %s was written by an unsupported version.", "The SQL view was written by an unsupported version."}},
      {0x8002E005u, {"A row was rejected by the condition of view %s.", "A row was rejected by a view condition."}},
      {0x0002E006u, {"%s is not an SQL view.", "The member is not an SQL view."}},
      {0x8002E007u, {"The SQL view %s is nested too deeply: it refers to itself, directly or through other views, or lies more than 11 views deep.",
                     "A view is nested too deeply: it refers to itself, directly or through other views, or lies more than 11 views deep."}},
      {0x8002E00Au, {"Statement %s failed or is not supported here.", "The statement failed or is not supported here."}},
      {0x8002E00Cu, {"A query cannot be executed: %s.", "A query cannot be executed; prepare and fetch it."}},
      {0x8002E00Du, {"Pass-through statements are not supported here: %s.", "Pass-through statements are not supported here."}},
      {0x0002E00Du, {"ORDER BY in a prepared query is ignored: %s.", "ORDER BY in a prepared query is ignored."}},
      {0x8002E010u, {"%s", "The SQL statement failed."}},
      {0x0002E011u, {"%s", "The SQL statement ended with a message."}},
      {0x8002E015u, {"The SQL view %s could not be processed.", "The SQL view could not be processed."}},
      {0x8002E016u, {"A column name of %s stands for columns of different tables.", "A column name stands for columns of different tables."}},
      {0x80121043u, {"The database failed to process %s.", "The database failed to process the request."}},
      {0x00121043u, {"The database failed to process %s.", "The database failed to process the request."}},
      {0x000210B0u, {"%s has been changed.", "The request completed with information from the host."}},
      {0x80003809u, {"%s does not exist.", "The member does not exist."}},
      {0x80000010u, {"The module %s could not be loaded.", "A module could not be loaded."}},
      {0x80002010u, {"A stored number of %s has a length that is not valid.",
                     "A stored number has a length that is not between 3 and 8 bytes."}},
      {0x8001C006u, {"The catalog entry %s was not found.", "The catalog entry was not found."}},
      {0x8001D010u, {"The statement tree of %s holds a node that is not valid.",
                     "A statement tree holds a node that is not valid."}},
      {0x8001D011u, {"The statement tree of %s is nested too deeply.", "A statement tree is nested too deeply."}},
      {0x8001D020u, {"The condition %s could not be read.", "A condition text could not be read."}},
      {0x8001D040u, {"A condition of %s holds an expression that cannot be evaluated.",
                     "A condition holds an expression that cannot be evaluated."}},
      {0x8001D041u, {"No record of %s is there to test a condition on.", "No record is there to test a condition on."}},
      {0x8001D042u, {"A stored condition of %s is damaged.", "A stored condition is damaged."}},
      {0x8001D043u, {"A condition of %s is nested too deeply.", "A condition is nested too deeply."}},
      {0x8001D044u, {"An argument in a condition of %s is not valid.", "An argument in a condition is not valid."}},
      {0x8001D048u, {"A condition needs %s, which is not open.", "A condition needs a table that is not open."}},
      {0x8001D049u, {"The column %s named in a condition does not exist.",
                     "A column named in a condition does not exist in the table."}},
      {0x8001D800u, {"The function %s is not known.", "The function is not known."}},
      {0x8001E001u, {"%s is not a valid macro variable name.", "A macro variable name is not valid."}},
      {0x8001F838u, {"The key %s is not in the keyed store.", "The key is not in the keyed store."}},
      {0x8001F839u, {"%s is not an open keyed store.", "The keyed store is not open."}},
      {0x8001F83Bu, {"A request to the keyed store %s is not valid.", "A request to the keyed store is not valid."}},
      {0x8001F840u, {"The system refused a transfer of the utility file %s.",
                     "The system refused a transfer of a utility file."}},
      {0x8001F841u, {"%s is not an open utility file.", "The utility file is not open."}},
      {0x8001F842u, {"A request for the utility file %s is not valid.", "A request for a utility file is not valid."}},
      {0x8001F843u, {"The utility file %s ends inside a record.", "A utility file ends inside a record."}},
      {0x8001F844u, {"No service keeps members of the kind of %s.", "No service keeps members of this kind."}},
      {0x8001F850u, {"A request to the sort of %s is not valid.", "A request to the sort is not valid."}},
      {0x8001F866u, {"An index named %s exists already.", "An index of that name exists already."}},
      {0x8001F867u, {"A constraint named %s exists already.", "A constraint of that name exists already."}},
      {0x8001F868u, {"%s exists already.", "A member of that name exists already."}},
      {0x8001F869u, {"%s has a primary key already.", "The table has a primary key already."}},
      {0x8001F886u, {"%s has no primary key of the same number of columns.",
                     "The referenced table has no primary key of the same number of columns."}},
      {0x8001F887u, {"A foreign key column and the primary key column of %s differ in type.",
                     "A foreign key column and the primary key column differ in type."}},
      {0x8001F88Au, {"%s names no table: no table has been made yet.",
                     "_LAST_ names no table: no table has been made yet."}},
      {0x8001F8A0u, {"A request to the lookup tree %s is not valid.", "A request to a lookup tree is not valid."}},
      {0x8001F8A1u, {"%s is not a lookup tree.", "The lookup tree handle is not valid."}},
  };
  return t;
}

// Empty means that no subject is set. It belongs to no particular code: the next text built takes
// it, or drops it when a detail or a text without a place for it is used.
std::string g_subject;

// A single slot for a ready-made message text. An empty text means that no detail is pending; the
// masked code is left behind after use and has no meaning then.
struct code_detail {
  uint32_t masked = 0;
  std::string text;
} g_detail;

// Builds the whole message for a code, trying the detail first, then the table, then the generic
// sentence. Every path clears the subject, so a name cannot leak into a later, unrelated message.
// Code 0 is not treated specially here; the two print services deal with it before they call.
std::string text_for(int32_t code) {
  uint32_t u = static_cast<uint32_t>(code);
  // Keeps bit 31 and the low 22 bits, so codes that differ only in bits 22 to 30 share a text:
  // 0x80400001 becomes 0x80000001 and reads as a file that could not be opened.
  uint32_t masked = u & kMask;
  // Bit 31 alone decides the word, which is the same as the signed code being negative. No code
  // gives WARNING by itself; that word can only come from the text.
  const char* kind = (u & 0x80000000u) ? "ERROR" : "NOTE";
  std::string body;
  // A detail for another code stays pending until its own code is asked for or a later detail
  // replaces it.
  if (!g_detail.text.empty() && g_detail.masked == masked) {
    // The swap moves the text out and leaves the slot empty, which is what marks the detail as
    // used.
    body.swap(g_detail.text);
    g_subject.clear();
    // This path returns before the check for a leading kind word, so a detail has to be given
    // without one.
    return std::string(kind) + ": " + body;
  }
  auto it = texts().find(masked);
  if (it == texts().end() && !(u & 0x80000000u)) it = texts().find(masked & ~kNoteBit);
  if (it != texts().end()) {
    // Without a subject the other wording is chosen, so that no sentence is printed with a gap
    // where the name belongs.
    if (!g_subject.empty()) {
      // Room for 599 characters and the NUL; snprintf cuts a longer message, which matters for
      // entries that are just "%s" and carry a whole message as their subject.
      char buf[600];
      std::snprintf(buf, sizeof buf, it->second.with_subject, g_subject.c_str());
      body = buf;
    } else {
      body = it->second.without_subject;
    }
  } else {
    // The code is shown unmasked, so the bits ignored by the lookup can still be read in the
    // message.
    char buf[160];
    if (u & 0x80000000u)
      std::snprintf(buf, sizeof buf, "A host service failed with code 0x%08X.", u);
    else
      std::snprintf(buf, sizeof buf, "A host service returned code 0x%08X.", u);
    body = buf;
    // Keeps the name even though no wording has a place for it: subject WORK.A gives the sentence
    // followed by " (WORK.A)".
    if (!g_subject.empty()) body += " (" + g_subject + ")";
  }
  // Cleared only now, because both the table wording and the generic sentence above still needed
  // it.
  g_subject.clear();
  // A captured message text already says what it is.
  for (const char* k : {"ERROR:", "WARNING:", "NOTE:"})
    if (body.rfind(k, 0) == 0) return body;
  // Reached only when the body has no kind word of its own. For 0x0002E011 with the subject
  // "WARNING: x" the loop above returns the body as it is; with the subject "x" this line gives
  // "NOTE: x".
  return std::string(kind) + ": " + body;
}

// Writes to the log whichever destination is selected. Code 0 prints nothing and leaves a subject
// or detail pending for the next real code.
int32_t h_xprrlog(int32_t, int32_t code) {
  if (code == 0) return 0;
  // Ends a line that was already begun, so the message starts in column 0. The NOTES=NO filter
  // depends on this, since it looks for "NOTE:" at the start of a line.
  print_flush(destination::log);
  print_append(destination::log, text_for(code));
  // The text normally holds no newline, so it is still pending after the append and has to be put
  // out here.
  print_out(destination::log);
  return 0;
}

// Returns the number of bytes stored without the NUL, and ends the buffer with a NUL even when the
// text is cut. Code 0 gives an empty string.
int32_t h_xprlstr(int32_t code, char* buffer, int32_t size) {
  // Returns before any text is built, so a call without a usable buffer does not use up the
  // subject or the detail.
  if (buffer == nullptr || size <= 0) return 0;
  std::string t = code == 0 ? std::string() : text_for(code);
  // One byte is kept for the NUL: with size 10, a text of 9 characters fits whole, while one of 10
  // or more is cut to 9.
  size_t n = t.size() < static_cast<size_t>(size) ? t.size() : static_cast<size_t>(size) - 1;
  std::memcpy(buffer, t.data(), n);
  buffer[n] = 0;
  return static_cast<int32_t>(n);
}

// Substitution 1 from a 64-byte qualified name: libref (8) at 0, i16 length at 20,
// the name from 22 (a block of exactly 64 bytes); any other block is a text.
int32_t h_wrmksub(int32_t which, const void* block, int32_t length) {
  // Other substitution numbers are accepted and ignored, with the same result of 0.
  if (which != 1) return 0;
  // A null or empty block is the way to clear the subject through this service.
  if (block == nullptr || length <= 0) {
    g_subject.clear();
    return 0;
  }
  const char* b = static_cast<const char*>(block);
  // The length alone selects the name layout, but a 64-byte plain text still gets through: two
  // printable ASCII characters at offset 20 read as at least 0x2020, or 8224, which fails the
  // range test below and leads to the text branch.
  if (length == 64) {
    int16_t n = 0;
    // Copied bytewise because the block is untyped and need not be aligned for a 16-bit read.
    std::memcpy(&n, b + 20, sizeof n);
    std::string lib(b, 8);
    while (!lib.empty() && (lib.back() == ' ' || lib.back() == 0)) lib.pop_back();
    // The upper limit keeps the read inside the block: 22 + 42 = 64. A length outside 1 to 42
    // means that this is not a name.
    if (n > 0 && n <= 42) {
      std::string member(b + 22, static_cast<size_t>(n));
      // Libref "WORK" padded to 8 bytes and the name "SALES" with length 5 give "WORK.SALES"; a
      // blank libref gives just "SALES". The name is taken at its stated length and is not
      // trimmed.
      g_subject = lib.empty() ? member : lib + "." + member;
      return 0;
    }
  }
  // The text ends at the first NUL or at the given length, so it need not be terminated. Trailing
  // blanks go next, and an all-blank text therefore leaves no subject.
  std::string text(b, strnlen(b, static_cast<size_t>(length)));
  while (!text.empty() && text.back() == ' ') text.pop_back();
  g_subject = text;
  return 0;
}

registrar r([] {
  QEN_PROVIDE(xprrlog, &h_xprrlog);
  QEN_PROVIDE(xprlstr, &h_xprlstr);
  QEN_PROVIDE(wrmksub, &h_wrmksub);
});

}  // namespace

// Uses up the subject and a matching detail just as printing does, so a caller that needs the text
// twice must keep the string. Code 0 is not filtered and gives a text as well.
std::string return_code_message(int32_t code) { return text_for(code); }

void register_code_text(uint32_t masked_code, const char* with_subject, const char* without_subject) {
  // Masked the same way as in the lookup, so an unmasked code works too. A text already held for
  // the code, built in or registered, is replaced; the two pointers are stored as given.
  texts()[masked_code & kMask] = {with_subject, without_subject};
}

// Takes a copy, so the caller's characters need not outlive the call.
void set_message_subject(std::string_view name) { g_subject.assign(name); }

void set_code_detail(int32_t code, std::string text) {
  // Masked as in text_for, so the detail is found even if the code reported later differs in bits
  // 22 to 30.
  g_detail.masked = static_cast<uint32_t>(code) & kMask;
  // An empty text withdraws a pending detail, whatever code that one was for, because there is
  // only one slot.
  g_detail.text = std::move(text);
}

}  // namespace qen::host
