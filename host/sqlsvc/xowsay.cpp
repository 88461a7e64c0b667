// xowsay: a CHECK condition as SQL text, for the constraint listings. The text is cut
// into pieces of at most `width` characters (at a blank where one is near), each piece
// a pool record {next, three words, length, text}.
#include <cstdio>
#include <cstring>
#include <string>

#include "host/abi/m037_services.h"
#include "host/kernel/kernel.h"
#include "host/sqlsvc/node_access.h"
#include "host/sqlsvc/sqlsvc.h"
#include "host/sqlsvc/sqweval.h"
#include "records/sql_symbol.h"

namespace qen::host::sqlsvc {

namespace {

// Bound on the recursion of say, lower than the kMaxTreeDepth of 10000 that write_tree and
// read_tree accept, so a condition can be stored and rebuilt and still be refused as text. Depth
// 2000 is still printed and 2001 sets bad.
constexpr int kMaxDepth = 2000;

// Null means that the kind is not an infix operator; say then goes on to its second switch. The
// blanks around each text also give h_xowsay places to cut.
const char* operator_text(uint16_t k) {
  switch (k) {
    case kCEQ: return " = ";
    case kCNE: return " ^= ";
    case kCLT: return " < ";
    case kCLE: return " <= ";
    case kCGT: return " > ";
    case kCGE: return " >= ";
    case kCTEQ: return " eqt ";
    case kCTNE: return " net ";
    case kCTLT: return " ltt ";
    case kCTLE: return " let ";
    case kCTGT: return " gtt ";
    case kCTGE: return " get ";
    case kAADD: return " + ";
    case kASUB: return " - ";
    case kAMUL: return " * ";
    case kADIV: return " / ";
    case kAPOW: return " ** ";
    case kCONC: return " || ";
    case kLAND: return " and ";
    case kLOR: return " or ";
    default: return nullptr;
  }
}

// Builds the text by recursive appends to out. Once bad is set, say adds nothing more and out may
// hold half a condition, so it must be tested before out is used.
struct sayer {
  std::string out;
  bool bad = false;

  void number(double v) {
    if (is_missing(v)) {
      // The missing code: "." for the ordinary one, "._" and ".A" to ".Z" for the others.
      const int32_t order = missing_order(v);
      // Orders 3 to 28 map to letters by offset: 5 gives ".C" and 28 gives ".Z". An order outside
      // 1 to 28 falls back to the plain dot.
      if (order == 2) out += ".";
      else if (order == 1) out += "._";
      else if (order >= 3 && order <= 28) out += std::string(".") + static_cast<char>('A' + order - 3);
      else out += ".";
      return;
    }
    char buf[40];
    // Fifteen significant digits keep 0.1 as "0.1" without its binary tail; values that differ
    // only beyond that print alike.
    std::snprintf(buf, sizeof buf, "%.15g", v);
    out += buf;
  }

  void quoted(const char* t, int32_t n) {
    out += '\'';
    for (int32_t i = 0; i < n; ++i) {
      // A quote inside the text is doubled, so it's becomes 'it''s'.
      if (t[i] == '\'') out += '\'';
      out += t[i];
    }
    out += '\'';
  }

  // Parenthesises every compound operand instead of comparing precedences, so the grouping of the
  // tree survives: an AND of two comparisons prints as (x = 1) and (y = 2).
  void operand(const node* n, int depth) {
    // These kinds bring their own closing text, a parenthesis or "end", and need no extra pair.
    const bool call = n && (n->kind == kFLST || n->kind == kFCOA || n->kind == kCASE ||
                            n->kind == kMIN || n->kind == kMAX || n->kind == kFSUB ||
                            n->kind == kTRL || n->kind == kLEAD || n->kind == kBOTH);
    const bool wrap = n && !is_leaf(n) && !call;
    if (wrap) out += '(';
    say(n, depth + 1);
    if (wrap) out += ')';
  }

  // The list starts at child `from`, since kFLST keeps its function name in child 0. An empty slot
  // still prints, as ".", so later arguments keep their positions.
  void args(const node* n, int32_t from, int depth) {
    out += '(';
    for (int32_t i = from; i < nchildren(n); ++i) {
      if (i > from) out += ", ";
      say(child_at(n, i), depth + 1);
    }
    out += ')';
  }

  void in_list(const node* n, int depth) {
    const node* x = child_at(n, 0);
    const node* list = child_at(n, 1);
    const bool neg = n->kind == kNIN || n->kind == kTNIN;
    operand(x, depth);
    out += neg ? " not in (" : " in (";
    // Anything other than a kSET is printed as the single item between the same parentheses.
    if (list && list->kind == kSET) {
      bool first = true;
      for (int32_t i = 0; i < nchildren(list); ++i) {
        const node* e = child_at(list, i);
        // Empty slots are skipped, which is why `first` and not the index decides the comma:
        // {empty, 1, 2} gives "1, 2".
        if (e == nullptr) continue;
        if (!first) out += ", ";
        first = false;
        // This test relies on the four range kinds having adjacent codes, with kRANB lowest and
        // kRANN highest.
        if (e->kind >= kRANB && e->kind <= kRANN) {
          // A range keeps its own operator texts: low thru high, ^ marking an open end.
          say(child_at(e, 0), depth + 1);
          out += e->kind == kRANB ? " thru " : e->kind == kRANL ? " thru^ " : e->kind == kRANH ? " ^thru " : " ^thru^ ";
          say(child_at(e, 1), depth + 1);
        } else {
          say(e, depth + 1);
        }
      }
    } else {
      say(list, depth + 1);
    }
    out += ')';
  }

  void say(const node* n, int depth) {
    if (bad) return;
    if (depth > kMaxDepth) { bad = true; return; }
    if (n == nullptr) { out += "."; return; }
    int32_t len = 0;
    switch (n->kind) {
      case kLITN: number(lit_number(n)); return;
      case kLITC: {
        const char* t = lit_text(n, &len);
        quoted(t ? t : "", len);
        return;
      }
      case kNAME: case kFNAM: case kFUNC: {
        const char* t = name_text(n, &len);
        // A negative length would turn into a huge size_t, so it counts as zero.
        out.append(t ? t : "", static_cast<size_t>(len > 0 ? len : 0));
        return;
      }
      case kSYM: {
        const sql_symbol* s = leaf_symbol(n);
        if (s == nullptr) { bad = true; return; }
        out.append(s->name, s->name_length <= 32 ? s->name_length : 32);
        return;
      }
      default: break;
    }
    // Leaves not handled above have no text here, and the code below reads children, so they must
    // stop at this point.
    if (is_leaf(n)) { bad = true; return; }
    const uint16_t k = n->kind;
    if (const char* op = operator_text(k)) {
      // With one child the loop below would print the operand alone and lose the minus sign.
      if (nchildren(n) == 1 && (k == kASUB)) { out += "-"; operand(child_at(n, 0), depth); return; }
      for (int32_t i = 0; i < nchildren(n); ++i) {
        if (i) out += op;
        operand(child_at(n, i), depth);
      }
      return;
    }
    switch (k) {
      case kLNOT: out += "not "; operand(child_at(n, 0), depth); return;
      case kANEG: out += "-"; operand(child_at(n, 0), depth); return;
      case kAPOS: out += "+"; operand(child_at(n, 0), depth); return;
      case kIN: case kNIN: case kTIN: case kTNIN: in_list(n, depth); return;
      case kBETW: case kNBTW:
        operand(child_at(n, 0), depth);
        out += k == kNBTW ? " not between " : " between ";
        operand(child_at(n, 1), depth);
        out += " and ";
        operand(child_at(n, 2), depth);
        return;
      case kLIKE: case kNLKE:
        operand(child_at(n, 0), depth);
        out += k == kNLKE ? " not like " : " like ";
        operand(child_at(n, 1), depth);
        if (child_at(n, 2)) { out += " escape "; operand(child_at(n, 2), depth); }
        return;
      case kCONT: case kNCON:
        operand(child_at(n, 0), depth);
        out += k == kNCON ? " not contains " : " contains ";
        operand(child_at(n, 1), depth);
        return;
      case kISNL: case kNTNL:
        operand(child_at(n, 0), depth);
        out += k == kISNL ? " is null" : " is not null";
        return;
      case kMIN: out += "min"; args(n, 0, depth); return;
      case kMAX: out += "max"; args(n, 0, depth); return;
      case kFCOA: out += "coalesce"; args(n, 0, depth); return;
      // Child 0 is the function's name and the arguments follow it.
      case kFLST: say(child_at(n, 0), depth + 1); args(n, 1, depth); return;
      case kFSUB: out += "substr"; args(n, 0, depth); return;
      case kTRL: case kLEAD: case kBOTH:
        out += k == kTRL ? "trim(trailing " : k == kLEAD ? "trim(leading " : "trim(both ";
        // Child 1, the characters to trim, is optional and is printed before the source in child
        // 0.
        if (const node* c = child_at(n, 1)) { say(c, depth + 1); out += " from "; }
        say(child_at(n, 0), depth + 1);
        out += ')';
        return;
      case kCASE: {
        out += "case";
        if (const node* op = child_at(n, 0)) { out += ' '; operand(op, depth); }
        for (int32_t i = 1; i < nchildren(n); ++i) {
          const node* w = child_at(n, i);
          if (w == nullptr) continue;
          // A branch without a condition is the ELSE. For a rebuilt tree shape_ok has already made
          // sure that only the last branch can be one.
          if (const node* c = child_at(w, 0)) { out += " when "; operand(c, depth + 1); out += " then "; }
          else out += " else ";
          operand(child_at(w, 1), depth + 1);
        }
        out += " end";
        return;
      }
      default: bad = true; return;
    }
  }
};

// Returns 0 with the chain in *first, or a negative code. A null condition yields the text ".",
// while an empty text leaves *first null.
int32_t h_xowsay(host_pool* pool, sql_node* condition, int32_t width, int32_t, int32_t* word,
                 qen::sqlsvc::text_piece** first) {
  using qen::sqlsvc::text_piece;
  if (word) *word = 0;
  if (first == nullptr || pool == nullptr) return kTreeBadNode;
  *first = nullptr;
  // A stored CHECK condition (the form a constraint record carries) is rebuilt first.
  node* clone = nullptr;
  // The pointer may be a live tree or a check_form; the tag written by h_xowrcpyt tells them
  // apart.
  if (condition != nullptr && std::memcmp(condition, "QCHK", 4) == 0) {
    const auto* form = reinterpret_cast<const qen::sqlsvc::check_form*>(condition);
    int32_t rc = 0;
    clone = read_tree_clone(form->bytes, form->length, &rc);
    if (clone == nullptr) return rc < 0 ? rc : kTreeBadNode;
    condition = clone;
  }
  sayer s;
  s.say(condition, 0);
  // Freed before bad is tested, so the failure return does not leak the clone; s.out holds its own
  // copy of the text.
  if (clone != nullptr) free_clone(clone);
  if (s.bad) return kTreeBadNode;
  // No width means one piece for the whole text.
  if (width <= 0) width = static_cast<int32_t>(s.out.size()) + 1;
  text_piece** link = first;
  int32_t line = 1;
  for (size_t at = 0; at < s.out.size();) {
    size_t n = std::min(s.out.size() - at, static_cast<size_t>(width));
    if (at + n < s.out.size()) {
      // Break after the last blank of the piece when there is one in its second half.
      const size_t blank = s.out.rfind(' ', at + n - 1);
      // With width 10, "(x = 1) and (y = 2)" is cut into "(x = 1) ", "and (y = " and "2)". The
      // blank stays with the earlier piece, so joining the pieces restores the exact text.
      if (blank != std::string::npos && blank > at + n / 2) n = blank - at + 1;
    }
    auto* p = static_cast<text_piece*>(pool->methods->allocate(pool, offsetof(text_piece, text) + n + 1, 0x2000));
    if (p == nullptr) return kTreeNoMemory;  // the pool holds what was made; the caller deletes it
    p->next = nullptr;
    p->words[0] = line++;
    p->words[1] = 1;
    p->words[2] = 0;
    // The length leaves out the closing zero byte, for which the allocation has one extra byte.
    p->length = static_cast<int32_t>(n);
    // The text runs past the record's declared four bytes, into the room allocated for it.
    char* text = reinterpret_cast<char*>(p) + offsetof(text_piece, text);
    std::memcpy(text, s.out.data() + at, n);
    text[n] = '\0';
    *link = p;
    link = &p->next;
    // n is at least 1 here, because width is positive and a cut at a blank keeps that blank, so
    // the loop ends.
    at += n;
  }
  return 0;
}

registrar r([] { QEN_PROVIDE(xowsay, &h_xowsay); });

}  // namespace
}  // namespace qen::host::sqlsvc
