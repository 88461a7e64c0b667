// sqltran: the host's tree transformation, run on the statement after normalisation
// (before typing) and again after the data-flow pass, and on single join steps.
//
// Both runs do the same thing, so the second one tidies what the passes in between
// made and a run over a tree already in form changes nothing:
//  - comparison chains left over (more than two operands) go through sqwrnge;
//  - an IN value list keeps only literals and ranges with literal bounds; any other
//    element e leaves the list as a comparison of its own: x IN (e, ...) becomes
//    x IN (...) OR x = e, and x NOT IN (e, ...) becomes x NOT IN (...) AND x <> e;
//  - the literals and ranges of each list are put in ascending order (numbers by the
//    missing-aware order, texts blank padded; a range by its low end, after a literal
//    of the same value). A range keeps its ends as given: one written high end first
//    holds no value, and stays that way.
// Compiled IN tests depend on that order: they stop at the first element above x.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "host/abi/m037_services.h"
#include "host/kernel/kernel.h"
#include "host/sqlsvc/node_access.h"
#include "host/sqlsvc/sqlsvc.h"
#include "host/sqlsvc/sqweval.h"
#include "host/sqlsvc/tagset.h"

namespace qen::host::sqlsvc {

namespace {

bool is_literal(const node* n) { return n && (n->kind == kLITN || n->kind == kLITC); }

bool is_range(const node* n) {
  return n && n->kind >= kRANB && n->kind <= kRANN && nchildren(n) == 2 &&
         literal_kind_pair(child_at(n, 0), child_at(n, 1));
}

// Order of two literals of one list: numbers before texts (a mixed list is a typing
// error found later; it only has to sort the same way every time).
int32_t literal_order(const node* a, const node* b) {
  if (a->kind != b->kind) return a->kind == kLITN ? -1 : 1;
  if (a->kind == kLITN) {
    const int32_t c = compare_numbers(lit_number(a), lit_number(b));
    return c == 1 ? -1 : c == 4 ? 1 : 0;
  }
  int32_t la = 0, lb = 0;
  const char* ta = lit_text(a, &la);
  const char* tb = lit_text(b, &lb);
  return compare_texts(ta ? ta : "", la, tb ? tb : "", lb);
}

const node* sort_key(const node* e) { return is_range(e) ? child_at(e, 0) : e; }

struct transformer {
  void* gcb;
  int32_t trace;
  int32_t ordered = 0;
  int32_t split = 0;
  int32_t chains = 0;
  int32_t rc = 0;

  void order_list(node* set) {
    const int32_t k = nchildren(set);
    std::vector<node*> items;
    items.reserve(static_cast<size_t>(k));
    append_children(set, items);
    items.erase(std::remove(items.begin(), items.end(), nullptr), items.end());
    for (const node* e : items)
      if (!is_literal(e) && !is_range(e)) return;  // not a value list this pass can order
    std::vector<node*> sorted = items;
    std::stable_sort(sorted.begin(), sorted.end(), [](const node* a, const node* b) {
      const int32_t c = literal_order(sort_key(a), sort_key(b));
      if (c != 0) return c < 0;
      return !is_range(a) && is_range(b);
    });
    const bool changed = sorted != items || static_cast<int32_t>(items.size()) != k;
    if (!changed) return;
    clear_children(set);
    for (size_t i = 0; i < sorted.size(); ++i) set_child(gcb, set, static_cast<int32_t>(i), sorted[i]);
    ++ordered;
  }

  // Moves the elements that are neither literals nor literal ranges out of the list.
  void split_list(node* in) {
    node* x = child_at(in, 0);
    node* set = child_at(in, 1);
    std::vector<node*> keep, out, all;
    append_children(set, all);
    for (node* e : all) {
      if (e == nullptr) continue;
      (is_literal(e) || is_range(e) ? keep : out).push_back(e);
    }
    if (out.empty() || x == nullptr) return;
    const bool neg = in->kind == kNIN || in->kind == kTNIN;
    const bool trunc = in->kind == kTIN || in->kind == kTNIN;
    const uint16_t cmp = trunc ? (neg ? kCTNE : kCTEQ) : (neg ? kCNE : kCEQ);
    std::vector<node*> parts;
    if (!keep.empty()) {
      node* rest = new_node(gcb, in->kind);
      if (rest == nullptr) { rc = kTreeNoMemory; return; }
      rest->type = in->type;
      clear_children(set);
      for (size_t i = 0; i < keep.size(); ++i) set_child(gcb, set, static_cast<int32_t>(i), keep[i]);
      tag_clear(&set->tags);
      for (node* e : keep) tag_union(&set->tags, &e->tags);
      set_child(gcb, rest, 0, x);
      set_child(gcb, rest, 1, set);
      tag_copy(&rest->tags, &x->tags);
      tag_union(&rest->tags, &set->tags);
      parts.push_back(rest);
    } else {
      clear_children(set);
      free_tree(gcb, set);
    }
    for (size_t i = 0; i < out.size(); ++i) {
      node* xi = (i == 0 && keep.empty()) ? x : copy_tree(gcb, x);
      node* c = new_node(gcb, cmp);
      if (xi == nullptr || c == nullptr) { rc = kTreeNoMemory; return; }
      c->type = in->type;
      set_child(gcb, c, 0, xi);
      set_child(gcb, c, 1, out[i]);
      tag_copy(&c->tags, &xi->tags);
      tag_union(&c->tags, &out[i]->tags);
      parts.push_back(c);
    }
    clear_children(in);
    if (parts.size() == 1) {
      // Only one non-literal element: the node becomes that comparison itself.
      node* only = parts[0];
      in->kind = only->kind;
      set_child(gcb, in, 0, child_at(only, 0));
      set_child(gcb, in, 1, child_at(only, 1));
      clear_children(only);
      free_tree(gcb, only);
    } else {
      in->kind = neg ? kLAND : kLOR;
      for (size_t i = 0; i < parts.size(); ++i) set_child(gcb, in, static_cast<int32_t>(i), parts[i]);
    }
    ++split;
  }

  // Pre-order over the whole tree with an explicit stack: each node is transformed first,
  // then its children as they are afterwards (a split IN list's new OR or AND included).
  void visit(node* root) {
    std::vector<node*> todo{root};
    std::vector<node*> kids;
    while (!todo.empty() && rc == 0) {
      node* n = todo.back();
      todo.pop_back();
      if (n == nullptr) continue;
      transform(n);
      if (rc || is_leaf(n) || literal_rows_marked(n)) continue;
      kids.clear();
      append_children(n, kids);
      for (auto it = kids.rbegin(); it != kids.rend(); ++it) todo.push_back(*it);
    }
  }

  void transform(node* n) {
    if (n->kind >= kCEQ && n->kind <= kCGE && nchildren(n) > 2) {
      const int32_t r = range_chain(gcb, n);
      if (r < 0) { rc = r; return; }
      ++chains;
    }
    const bool in_kind = n->kind == kIN || n->kind == kNIN || n->kind == kTIN || n->kind == kTNIN;
    if (in_kind) {
      node* list = child_at(n, 1);
      if (list && list->kind == kSET) {
        split_list(n);
        if (rc) return;
        // Still an IN over a list: order it. Otherwise the shortened list now sits
        // under the new OR/AND and is ordered when the walk reaches it.
        list = child_at(n, 1);
        const bool still_in = n->kind == kIN || n->kind == kNIN || n->kind == kTIN || n->kind == kTNIN;
        if (still_in && list && list->kind == kSET) order_list(list);
      }
    }
  }
};

}  // namespace

// The trace's tree print: one line per node, indented by depth, with its kind code and,
// for literals and names, the value.
void print_tree(const node* root, const char* title) {
  log_write(title);
  struct item {
    const node* n;
    int depth;
  };
  std::vector<item> work{{root, 0}};
  int lines = 0;
  while (!work.empty() && lines < 2000) {
    const item it = work.back();
    work.pop_back();
    std::string line(static_cast<size_t>(2 + 2 * std::min(it.depth, 40)), ' ');
    if (it.n == nullptr) {
      line += "-";
    } else {
      char head[48];
      std::snprintf(head, sizeof head, "%04u type=%d", it.n->kind, it.n->type);
      line += head;
      int32_t len = 0;
      if (it.n->kind == kLITN) {
        char v[40];
        std::snprintf(v, sizeof v, " %.15g", lit_number(it.n));
        line += is_missing(lit_number(it.n)) ? std::string(" .") : std::string(v);
      } else if (it.n->kind == kLITC) {
        const char* t = lit_text(it.n, &len);
        line += " '" + std::string(t ? t : "", static_cast<size_t>(t && len > 0 ? std::min(len, 60) : 0)) + "'";
      } else if (it.n->kind == kNAME) {
        const char* t = name_text(it.n, &len);
        line += " " + std::string(t, static_cast<size_t>(len));
      }
      for (int32_t i = nchildren(it.n) - 1; i >= 0; --i) work.push_back({child_at(it.n, i), it.depth + 1});
    }
    log_write(line);
    ++lines;
  }
}

int32_t tree_transform(void* gcb, node* stmt, int32_t trace) {
  if (stmt == nullptr) return 0;
  if (trace) print_tree(stmt, "sqltran: the tree before the transformation:");
  transformer t{gcb, trace};
  t.visit(stmt);
  if (trace) {
    char line[160];
    std::snprintf(line, sizeof line,
                  "sqltran: %d comparison chain(s) folded, %d IN list(s) split, %d ordered.",
                  t.chains, t.split, t.ordered);
    log_write(line);
    print_tree(stmt, "sqltran: the tree after the transformation:");
  }
  return t.rc;
}

namespace {

int32_t h_sqltran(SQLGCB* gcb, sql_node* stmt, int32_t trace) {
  return tree_transform(statement_store(gcb), stmt, trace);
}

registrar r([] { QEN_PROVIDE(sqltran, &h_sqltran); });

}  // namespace
}  // namespace qen::host::sqlsvc
