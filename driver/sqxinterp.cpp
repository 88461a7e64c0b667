// The expression interpreter: evaluates a condition, select-list item or assignment
// row by row by walking the expression tree without recursion, over the parent links
// buffer binding set. Intermediate results are value cells on the control block's
// stack; AND, OR, CASE and COALESCE evaluate only what decides the result, and a
// subquery suspends the walk until its step has produced a row.
#include <cmath>
#include <cstring>

#include "driver/sqxdrv.h"
#include "driver/sqxexec.h"
#include "driver/sqxhost.h"
#include "driver/sqxinterp.h"
#include "host/abi/m275_match.h"
#include "runtime/wzstsrch.h"
#include "runtime/zpower.h"
#include "records/sql_node.h"

namespace {

// Holds one evaluation's state. The stack pointer and the used count belong to the caller and are
// reached through pointers, so a stack moved by grow is seen by the caller at once. Cells are
// numbered from the bottom of the stack, and top needs at least one cell in use.
struct walk {
  QxSt* step;
  SQLGCB* gcb;
  value_cell** stack;
  int32_t* used;
  value_cell* cell(int32_t i) { return *stack + i; }
  value_cell& top() { return (*stack)[*used - 1]; }
};

bool is_operand_debug(SQLGCB* gcb) { return (gcb->opts.debug_bits & DBG_VALUES) != 0; }

// The execution entry may have made the first stack with cells of an older, 12-byte
// layout; a stack this interpreter did not make is trusted only for that many bytes.
// Initial-exec: one word in the static TLS block the loader keeps for loaded modules,
// rather than a block allocated on first use, which the module's unloading frees while
// the sanitizer build's leak checker still lists it among the thread's ranges.
[[gnu::tls_model("initial-exec")]] thread_local const value_cell* g_own_stack = nullptr;

// Number of current cells that surely fit into the recorded stack. For a stack made elsewhere the
// count is scaled from 12-byte cells: if a cell takes 24 bytes, a recorded capacity of 10 counts
// as 5.
int32_t usable_capacity(SQLGCB* gcb) {
  const int32_t c = gcb->value_stack_capacity;
  if (c <= 0 || gcb->value_stack == nullptr) return 0;
  return gcb->value_stack == g_own_stack ? c : c * 12 / static_cast<int32_t>(sizeof(value_cell));
}

// Makes room for one more cell. It returns early only when the walk's stack is also the control
// block's current one, because the recorded capacity describes no other stack. Any move leaves
// earlier cell pointers aimed at the old copy, so they must not be used to change the stack after
// a push.
void grow(walk& w) {
  SQLGCB* gcb = w.gcb;
  if (*w.stack != nullptr && *w.stack == gcb->value_stack && *w.used < usable_capacity(gcb)) return;
  const int32_t capacity = gcb->value_stack_capacity > *w.used ? gcb->value_stack_capacity : *w.used;
  // Doubling keeps the number of copies low: 10 cells become 20, then 40. A capacity of 2 or less,
  // as after a suspension has cleared it, starts again at 10.
  const int32_t bigger = capacity > 2 ? capacity * 2 : 10;
  auto* fresh = static_cast<value_cell*>(sqlmem(gcb, bigger * static_cast<int32_t>(sizeof(value_cell)), 2));
  if (*w.stack != nullptr && *w.used > 0)
    std::memcpy(fresh, *w.stack, static_cast<size_t>(*w.used) * sizeof(value_cell));
  // The old cells stay in the statement pool: after a subquery's resume their true size
  // is not known here, and the pool goes at the statement's end.
  *w.stack = fresh;
  // The control block and the own-stack mark must change together with the walk's pointer.
  // Otherwise the next push would judge the new stack by the old capacity, or by the 12-byte rule.
  gcb->value_stack = fresh;
  gcb->value_stack_capacity = bigger;
  g_own_stack = fresh;
}

void push(walk& w, const value_cell& c) {
  grow(w);
  (*w.stack)[(*w.used)++] = c;
}
void push_number(walk& w, double d) {
  value_cell c{};
  c.kind = VC_NUMBER;
  c.number = d;
  push(w, c);
}
void push_empty_text(walk& w) {
  value_cell c{};
  c.kind = VC_CHAR;
  c.text = const_cast<char*>("");
  push(w, c);
}

void dump_cells(walk& w, int32_t message) {
  xpmlog(message, *w.used);
  if (*w.used > 0) dump_val(w.top());
}

// Gives the node to climb to, or null at the top of the tree, which ends the walk. Subqueries keep
// the parent in their step; other kinds use the link field.
sql_node* parent_of(QxSt* step, sql_node* n) {
  // A concatenation keeps its parent in its work record, an empty one at the root.
  if (n->kind == NK_CONC) {
    if (auto* tw = static_cast<text_work*>(sqlgetx(n)); tw != nullptr) return tw->parent;
  }
  if (n->kind == NK_SUBC || n->kind == NK_SUBA) {
    QxSt* sub = qx_step(n);
    return sub != nullptr ? sub->parent_expr : nullptr;
  }
  (void)step;
  return static_cast<sql_node*>(n->link);
}

// Operands taken by a computing node: its children (one less for a call), times the
// row width when child 0 is a row value.
int32_t operand_count(sql_node* n, int32_t* width) {
  // Child 0 of a call is the function's name symbol, which the walk never evaluates, so it has no
  // cell.
  int32_t count = n->kind == NK_FLST ? n->count - 1 : n->count;
  *width = 1;
  sql_node* first = sqwget(n, 0);
  if (first != nullptr && first->kind == NK_CMPS) {
    *width = first->count;
    // A row value leaves one cell for each member. For (a, b) = (c, d) the two children times
    // width 2 give 4 operands; a BETWEEN over the same rows gives 6.
    count *= first->count;
  }
  return count;
}

int32_t compare_mode_cmp(SQLGCB* gcb, const value_cell& a, const value_cell& b) {
  return gcb->opts.compare_mode != 0 ? cmp_val_ansi(a, b) : cmp_val_qen(a, b);
}

// Replace the top n cells with the operator's result.
int32_t compute(walk& w, sql_node* n, int32_t forced_count = -1) {
  SQLGCB* gcb = w.gcb;
  int32_t width = 1;
  int32_t count = operand_count(n, &width);
  if (forced_count >= 0) count = forced_count;
  // Keeps the operand pointer below from reaching under the bottom of the stack.
  if (count > *w.used) count = *w.used;
  if (is_operand_debug(gcb)) {
    const char* name = sqlcode(gcb, static_cast<int32_t>(n->kind));
    xpmlog(547, name != nullptr ? name : "????", *w.used, count, width);
  }
  // Operands lie in evaluation order, so a[0] is the leftmost. They stay on the stack until the
  // result is known, and an error return leaves them there.
  value_cell* a = w.cell(*w.used - count);
  value_cell r{};
  r.kind = VC_NUMBER;
  const double missing = standard_missing();
  const uint16_t k = n->kind;
  int32_t rc = 0;
  if (kind_in(k, NK_CEQ, NK_CHI) || kind_in(k, NK_CTEQ, NK_CTHI)) {
    const bool truncated = k >= NK_CTEQ;
    // The left row fills the first half of the operands and the right row the second. The first
    // unequal pair decides: for (1, 5) < (1, 7) the first pair is equal, and 5 against 7 settles
    // it.
    const int32_t half = count / 2;
    int32_t result = CMP_EQUAL;
    for (int32_t j = 0; j < half; ++j) {
      if (truncated && (a[j].kind != VC_CHAR || a[half + j].kind != VC_CHAR)) {
        xpmlog(208);
        return -3;
      }
      result = truncated ? trunc_comp(a[j], a[half + j]) : compare_mode_cmp(gcb, a[j], a[half + j]);
      if (result != CMP_EQUAL) break;
    }
    // The comparison outcome is a bit, and each operator has a mask of the outcomes that make it
    // true. The table is indexed by the distance from the first operator of the range, so its
    // order must match the order of the node kinds.
    const int32_t mask = cmpmask[k - (truncated ? NK_CTEQ : NK_CEQ)];
    r.number = (result & mask) != 0 ? 1 : 0;
  } else if (k == NK_LAND) {
    // A false operand has already ended the AND in run, so arriving here means that every operand
    // was true. The OR below works the same way with no true operand.
    r.number = 1;
  } else if (k == NK_LOR) {
    r.number = 0;
  } else if (k == NK_LNOT || k == NK_NEXS) {
    r.number = count > 0 && cell_true(a[0]) ? 0 : 1;
  } else if (k == NK_LTON || k == NK_XTOL) {
    // The conversions code generation inserts: a condition as 1 or 0, a value as a condition.
    r.number = count > 0 && cell_true(a[0]) ? 1 : 0;
  } else if (k == NK_EXST) {
    r = a[0];
  } else if (k == NK_IN || k == NK_NIN) {
    int32_t result = 0;
    sql_node* list = sqwget(n, 1);
    const value_cell& x = list != nullptr && list->kind == NK_SUBC ? a[count - 1] : a[0];
    rc = interp::inop(w.step, list, x, &result);
    if (rc != 0) return rc;
    r.number = (k == NK_IN) == (result != 0) ? 1 : 0;
  } else if (k == NK_BETW || k == NK_NBTW) {
    // The tested value, the lower bound and the upper bound follow each other, each as wide as the
    // row value: at width 2 they start at cells 0, 2 and 4.
    const int32_t result = interp::eval_betw(gcb, a, a + width, a + 2 * width, width);
    r.number = (k == NK_BETW) == (result != 0) ? 1 : 0;
  } else if (k == NK_LIKE || k == NK_NLKE) {
    int32_t result = 0;
    rc = interp::checkpat(gcb, n, a, count, &result);
    if (rc != 0) return rc;
    r.number = (k == NK_LIKE) == (result != 0) ? 1 : 0;
  } else if (k == NK_CONT || k == NK_NCON) {
    // An empty search text counts as contained, without a search.
    const bool found = a[1].length == 0 || wzstndx(a[0].text, a[0].length, a[1].text, a[1].length) > 0;
    r.number = (k == NK_CONT) == found ? 1 : 0;
  } else if (k == NK_SDX || k == NK_NSDX) {
    const bool same = sqwsndx(a[0].text, a[0].length, a[1].text, a[1].length) != 0;
    r.number = (k == NK_SDX) == same ? 1 : 0;
  } else if (k == NK_ISNL || k == NK_NTNL) {
    // A row is null only if all members are missing, and not null only if none is. A row with one
    // missing and one present member therefore gives 0 for both tests, so one is not the negation
    // of the other.
    bool all = true, none = true;
    for (int32_t j = 0; j < count; ++j) {
      if (cell_missing(a[j])) none = false;
      else all = false;
    }
    r.number = (k == NK_ISNL ? all : none) ? 1 : 0;
  } else if (k == NK_INX || k == NK_NINX) {
    const int32_t found = sqxlkup(gcb, a, count, n);
    r.number = k == NK_INX ? found : (found ? 0 : 1);
  } else if (k >= NK_AADD && k <= NK_ADIV) {
    // Operands are folded from left to right: 20 / 2 / 5 gives 10, then 2. A text or missing
    // operand stops the fold with the standard missing value, whichever missing value it held, so
    // a zero divisor after it raises no note.
    double acc = 0;
    bool is_missing_result = false;
    for (int32_t j = 0; j < count; ++j) {
      const double v = a[j].number;
      if (a[j].kind != VC_NUMBER || missing_order(v) != 0) {
        is_missing_result = true;
        break;
      }
      if (j == 0) {
        acc = v;
      } else if (k == NK_AADD) {
        acc += v;
      } else if (k == NK_ASUB) {
        acc -= v;
      } else if (k == NK_AMUL) {
        acc *= v;
      } else {
        if (v == 0) {
          // Noted once per division, as a library call's invalid argument is.
          if (!(n->flags2 & NF2_DIVISION_NOTED)) {
            n->flags2 |= NF2_DIVISION_NOTED;
            xpmlog(537);
          }
          is_missing_result = true;
          break;
        }
        acc /= v;
      }
    }
    r.number = is_missing_result ? missing : interp::finite_or_noted(n, acc);
  } else if (k == NK_ANEG) {
    // A missing operand is passed on unchanged, so unlike the arithmetic above, negation keeps
    // which missing value it was.
    r.number = missing_order(a[0].number) != 0 ? a[0].number : -a[0].number;
  } else if (k == NK_APOS) {
    r = a[0];
  } else if (k == NK_APOW) {
    r.number = interp::do_power(a, count);
    // A missing power bypasses the finite check, so it cannot raise the overflow note; only an
    // infinity from do_power does.
    if (missing_order(r.number) == 0) r.number = interp::finite_or_noted(n, r.number);
  } else if (k == NK_CONC) {
    rc = interp::concat(gcb, n, a, count, &r);
  } else if (k == NK_MIN || k == NK_MAX) {
    // Uses the same ordering in both compare modes. For 3 and 5, MIN takes a[0] and MAX takes
    // a[1]; on a tie MIN gives the first operand and MAX the second.
    const int32_t order = cmp_val_qen(a[0], a[1]);
    r = (k == NK_MIN) == (order != CMP_GREATER) ? a[0] : a[1];
  } else if (k == NK_FLST) {
    rc = interp::execfunc(gcb, n, a, count, &r);
  } else if (k == NK_FSUB) {
    rc = interp::sqlsubstr(gcb, n, a, count, &r);
  } else if (k == NK_TRL || k == NK_LEAD || k == NK_BOTH) {
    rc = interp::sqltrim(gcb, n, a, count, &r);
  } else {
    xpmlog(539, static_cast<int32_t>(k));
    return -1;
  }
  if (rc != 0) return rc;
  *w.used -= count;
  // The result replaces its operands as one cell. With no operands, as for a call without
  // arguments, the stack grows by one, which is why this goes through push and its room check.
  push(w, r);
  if (is_operand_debug(gcb)) dump_cells(w, 548);
  return 0;
}

// Recognises the calls whose format or informat argument is not evaluated as an operand. In run
// they are computed as soon as their first argument is on the stack.
bool format_call(sql_node* n) {
  if (n->kind != NK_FLST) return false;
  sql_node* name = sqwget(n, 0);
  if (name == nullptr || name->kind != NK_SYM || as_sym(name)->symbol == nullptr) return false;
  const uint32_t c = as_sym(name)->symbol->symbol_class;
  return c == FCLASS_PUTN || c == FCLASS_PUTC || c == FCLASS_INPUTN || c == FCLASS_INPUTC;
}

// The work record is allocated on first use and then reused for later rows, so whoever enters a
// CASE must reset it first.
case_work* case_of(SQLGCB* gcb, sql_node* n) {
  auto* cw = static_cast<case_work*>(sqlgetx(n));
  if (cw == nullptr) cw = static_cast<case_work*>(sqlsetx(n, sqlmem(gcb, sizeof(case_work), 2)));
  return cw;
}

// Suspend at a subquery: the caller fetches its rows and resumes through sqxexic.
int32_t suspend(walk& w, sql_node* n) {
  SQLGCB* gcb = w.gcb;
  QxSt* sub = qx_step(n);
  if (is_operand_debug(gcb)) xpmlog(536, *w.used);
  // The cells, their count and the node are all that sqxexic needs to continue. Progress inside
  // the tree stays in the nodes' scratch fields, so the same tree must not be evaluated afresh
  // before the resume.
  w.step->subq_cells = *w.stack;
  w.step->subq_cell_count = *w.used;
  w.step->subq_node = n;
  // Detaching the stack makes the subquery's own expressions allocate another one instead of
  // writing over the suspended cells.
  gcb->value_stack = nullptr;
  gcb->value_stack_capacity = 0;
  w.step->interpreter_resume = 1;
  if (sub == nullptr || sub->m.sb_x == nullptr) {
    xpmlog(539, static_cast<int32_t>(n->kind));
    return -1;
  }
  sub->interpreter_resume = 1;
  const int32_t check = sqxintc(gcb);
  if (check != 0) return check;
  if (gcb->step_trace) sqxtrce(sub->name, "sb_x");
  // Stop and the error codes -1 to -5 go back as they are; any other result becomes the request
  // for rows.
  const int32_t r = sub->m.sb_x(n, 0);
  if (r == QX_STOP || (r <= -1 && r >= -5)) return r;
  return QX_NEED_ROWS;
}

// In descend, the current node still has to be evaluated; in climb, it is finished and its parent
// decides what comes next.
enum class next { descend, climb };

// One run: from `node`, descending first (resume 0) or climbing first (resume 1).
int32_t run(walk& w, sql_node* node, sql_node* root, bool descend_first) {
  SQLGCB* gcb = w.gcb;
  sql_node* n = node;
  next what = descend_first ? next::descend : next::climb;
  // An absent operand has no node to ask for its parent, so these two remember it: held is the
  // parent to climb to next, and last_parent is the one most recently reached by climbing.
  sql_node* held = nullptr;
  sql_node* last_parent = nullptr;
  for (;;) {
    if (what == next::descend) {
      // Toward the first operand.
      for (;;) {
        if (n == nullptr) {
          push_number(w, standard_missing());
          held = last_parent;
          break;
        }
        if (is_leaf(n)) {
          value_cell c{};
          const int32_t rc = leafexpr(w.step, n, &c);
          if (rc != 0) return rc;
          push(w, c);
          if (is_operand_debug(gcb)) dump_cells(w, 546);
          break;
        }
        // A value list pushes no cell; the IN above it hands the list node to inop.
        if (n->kind == NK_SET) break;
        int32_t start = 0;
        if (n->kind == NK_SWIT) {
          // Only the child chosen by the step's switch value is evaluated, and its value becomes
          // the node's value.
          start = w.step->switch_value;
        } else if (n->kind == NK_CASE) {
          case_work* cw = case_of(gcb, n);
          // Clears what the previous row left behind; a stale match would end this CASE before any
          // branch was tested. Without an operand in child 0, evaluation starts at child 1, the
          // first branch.
          cw->matched = 0;
          cw->operand.kind = 0;
          start = sqwget(n, 0) == nullptr ? 1 : 0;
        } else if (n->kind == NK_WHEN) {
          // A branch without a condition is the ELSE: it matches at once and goes straight to its
          // result in child 1.
          if (sqwget(n, 0) == nullptr) {
            sql_node* c = static_cast<sql_node*>(n->link);
            if (c != nullptr && c->kind == NK_CASE) case_of(gcb, c)->matched = 1;
            start = 1;
          }
        } else if (n->kind == NK_FLST) {
          if (n->count <= 1) {
            n->scratch = 0;
            const int32_t rc = compute(w, n, 0);
            if (rc != 0) return rc;
            break;
          }
          start = 1;
        } else if (n->kind == NK_SUBC || n->kind == NK_SUBA) {
          return suspend(w, n);
        }
        // The scratch field holds the index of the child being evaluated. The climb adds one to
        // find the next child, so the field must be set before going down.
        n->scratch = static_cast<int16_t>(start);
        sql_node* child = sqwget(n, start);
        if (child == nullptr) {
          // An absent operand stands for a missing value.
          push_number(w, standard_missing());
          held = n;
          break;
        }
        n = child;
      }
      what = next::climb;
    }
    // Climb from the finished node n (or from the absent child of `held`).
    sql_node* p = held;
    held = nullptr;
    if (p == nullptr) {
      // The value stays on top of the stack for the caller; the return code only says whether it
      // is true (0) or not (2).
      if (n == root) return cell_true(w.top()) ? 0 : 2;
      p = parent_of(w.step, n);
    }
    last_parent = p;
    if (p == nullptr) return cell_true(w.top()) ? 0 : 2;
    const uint16_t pk = p->kind;
    // Short circuit. The scratch field still holds the index of the operand just finished, so one
    // more is the number of cells to drop: in a AND b with b false it is 1, and both cells give
    // way to a single 0. This must come before scratch is advanced.
    if ((pk == NK_LOR && cell_true(w.top())) || (pk == NK_LAND && !cell_true(w.top()))) {
      *w.used -= p->scratch + 1;
      push_number(w, pk == NK_LOR ? 1 : 0);
      n = p;
      continue;
    }
    const int32_t i = p->scratch + 1;
    p->scratch = static_cast<int16_t>(i);
    const int32_t count = p->count;
    if (pk == NK_CASE) {
      case_work* cw = case_of(gcb, p);
      // The operand of a simple CASE is moved from the stack to the work record, so each branch
      // can be compared with it while the stack holds nothing for the CASE.
      if (i == 1 && sqwget(p, 0) != nullptr && cw->operand.kind == 0) {
        cw->operand = w.top();
        --*w.used;
      }
      // The matched branch left its result on top of the stack, and that cell is now the value of
      // the whole CASE.
      if (cw->matched) {
        n = p;
        continue;
      }
      // No branch matched and there was no ELSE: a text CASE gives an empty text, a numeric one a
      // missing value.
      if (i >= count) {
        if (p->type > 0) push_empty_text(w);
        else push_number(w, standard_missing());
        n = p;
        continue;
      }
      n = sqwget(p, i);
      what = next::descend;
      continue;
    }
    if (pk == NK_WHEN) {
      // The condition's cell is taken off in either case. For CASE 2 WHEN 1 ... WHEN 2 ..., the
      // first branch compares 2 with 1 and climbs without a value, then the CASE moves on to the
      // second, which matches and evaluates its result.
      if (i == 1) {
        const value_cell cond = w.top();
        --*w.used;
        sql_node* c = static_cast<sql_node*>(p->link);
        case_work* cw = case_of(gcb, c);
        bool match;
        if (cw->operand.kind == VC_NUMBER || cw->operand.kind == VC_CHAR)
          match = compare_mode_cmp(gcb, cw->operand, cond) == CMP_EQUAL;
        else
          match = cell_true(cond);
        if (match) {
          cw->matched = 1;
          n = sqwget(p, 1);
          what = next::descend;
          continue;
        }
      }
      n = p;  // climb to the CASE, with a value only when the branch matched
      continue;
    }
    // With a value list only the left side becomes a cell, so the operator is computed with one
    // operand and inop reads the list from the tree. The index lookup below likewise stops after
    // its first child.
    if ((pk == NK_IN || pk == NK_NIN) && i == 1 && sqwget(p, 1) != nullptr && sqwget(p, 1)->kind == NK_SET) {
      const int32_t rc = compute(w, p, 1);
      if (rc != 0) return rc;
      n = p;
      continue;
    }
    if ((pk == NK_INX || pk == NK_NINX) && i == 1) {
      const int32_t rc = compute(w, p, 1);
      if (rc != 0) return rc;
      n = p;
      continue;
    }
    if (format_call(p) && i == 2) {
      const int32_t rc = compute(w, p, 1);
      if (rc != 0) return rc;
      n = p;
      continue;
    }
    if (pk == NK_FCOA && (p->flags2 & NF2_NULLIF) != 0 && count >= 2) {
      // NULLIF(a, b): a missing value when a equals b, else a.
      if (i == 1) {
        n = sqwget(p, 1);
        what = next::descend;
        continue;
      }
      // Both cells are copied before they are dropped, since the pushes that follow write to the
      // same places.
      const value_cell b = w.top();
      const value_cell a = *w.cell(*w.used - 2);
      *w.used -= 2;
      if (compare_mode_cmp(gcb, a, b) != CMP_EQUAL) push(w, a);
      else if (p->type > 0) push_empty_text(w);
      else push_number(w, standard_missing());
      n = p;
      continue;
    }
    if (pk == NK_FCOA) {
      // The first value that is not missing ends the COALESCE, and the last operand is taken even
      // if missing. Otherwise the missing cell is dropped before the next operand, so the node
      // never holds more than one cell.
      if (!cell_missing(w.top()) || i >= count) {
        value_cell v = w.top();
        --*w.used;
        push(w, v);
        n = p;
        continue;
      }
      --*w.used;
      n = sqwget(p, i);
      what = next::descend;
      continue;
    }
    if (pk == NK_SWIT || pk == NK_CMPS) {
      // A row value leaves its members side by side on the stack and is never computed itself; its
      // parent counts them through the row width.
      if (pk == NK_CMPS && i < count) {
        n = sqwget(p, i);
        what = next::descend;
        continue;
      }
      n = p;
      continue;
    }
    if (i < count) {
      n = sqwget(p, i);
      what = next::descend;
      continue;
    }
    const int32_t rc = compute(w, p);
    if (rc != 0) return rc;
    n = p;
  }
}

}  // namespace

void dump_val(const value_cell& c) {
  xpselec(0, -1);
  xpmlog(549);
  if (c.kind == VC_CHAR) xpmlog(552, static_cast<int32_t>(c.length), c.text);
  else if (missing_order(c.number) != 0) xpmlog(550);
  else xpmlog(551, c.number);
  xpselec(0, 0);
}

// Loads a literal, column or subquery parameter into a cell. Text is not copied: the cell points
// into the literal or the row buffer and holds good only while that stays unchanged.
int32_t leafexpr(QxSt* step, sql_node* leaf, value_cell* cell) {
  *cell = value_cell{};
  switch (leaf->kind) {
    case NK_LITN:
      cell->kind = VC_NUMBER;
      cell->number = leaf_number(leaf);
      return 0;
    case NK_LITC:
      cell->kind = VC_CHAR;
      cell->text = as_text(leaf)->text;
      cell->length = static_cast<uint16_t>(leaf_text_length(leaf));
      cell->capacity = cell->length;
      return 0;
    case NK_SYM: {
      const leaf_sym* s = as_sym(leaf);
      // A row number outside the step's row table falls back to row 0.
      const int32_t r = s->row >= 0 && s->row < kStepRows ? s->row : 0;
      char* at = static_cast<char*>(step->rows[r]);
      if (at == nullptr) {
        xpmlog(542, static_cast<int32_t>(leaf->kind));
        return -1;
      }
      at += s->offset;
      // The symbol's own type code wins; when it is 0, the sign of the node's type decides between
      // text (2) and number (1).
      const uint16_t type = s->type_code != 0 ? s->type_code : (leaf->type > 0 ? 2 : 1);
      if (type == 2) {
        cell->kind = VC_CHAR;
        cell->text = at;
        cell->length = s->length;
        cell->capacity = s->length;
      } else {
        cell->kind = VC_NUMBER;
        // Full 8-byte numbers are copied bytewise, so the row offset needs no alignment. Shorter
        // stored numbers are expanded to a double first.
        if (s->length == 8 || s->length == 0) std::memcpy(&cell->number, at, 8);
        else wzrftrc(at, s->length, &cell->number);
      }
      return 0;
    }
    case NK_SUBP: {
      QxSt* q = step->enclosing_subq;
      const int32_t column = as_subp(leaf)->column;
      // Parameter columns count from 1. Their values come from the last row slot of the enclosing
      // subquery step, which must be filled before the expression is evaluated.
      if (q == nullptr || column < 1 || column > q->correlation_count || q->rows[kStepRows - 1] == nullptr) {
        xpmlog(542, static_cast<int32_t>(leaf->kind));
        return -1;
      }
      const step_column& c = q->correlation[column - 1];
      char* at = static_cast<char*>(q->rows[kStepRows - 1]) + c.offset;
      if (c.type == 2) {
        cell->kind = VC_CHAR;
        cell->text = at;
        cell->length = c.length;
        cell->capacity = c.length;
      } else {
        cell->kind = VC_NUMBER;
        if (c.length == 8) std::memcpy(&cell->number, at, 8);
        else wzrftrc(at, c.length, &cell->number);
      }
      return 0;
    }
    default:
      xpmlog(542, static_cast<int32_t>(leaf->kind));
      return -1;
  }
}

// Starts a walk at the node (resume 0) or continues above a node whose value is already on the
// stack. A fresh walk ends at its own node even inside a larger tree; a resumed one climbs until
// there is no parent. A fresh call with no node pushes a missing value and returns 0, not the 2 of
// an untrue result.
int32_t sqxexpi(QxSt* step, sql_node* node, value_cell** stack, int32_t* used, int32_t resume) {
  walk w{step, step->gcb, stack, used};
  if (resume == 0 && node == nullptr) {
    push_number(w, standard_missing());
    return 0;
  }
  return run(w, node, resume == 0 ? node : nullptr, resume == 0);
}

int32_t sqxexic(QxSt* step) {
  SQLGCB* gcb = step->gcb;
  value_cell* stack = static_cast<value_cell*>(step->subq_cells);
  int32_t used = step->subq_cell_count;
  sql_node* node = step->subq_node;
  // Cleared before the walk goes on, because the walk may suspend at another subquery and set it
  // again.
  step->interpreter_resume = 0;
  // The subquery's own stack goes; the suspended one comes back.
  gcb->value_stack = stack;
  // Only the cells in use are known to fit; the next push grows the stack.
  gcb->value_stack_capacity = used;
  walk w{step, gcb, &stack, &used};
  QxSt* sub = qx_step(node);
  sql_node* parent = parent_of(step, node);
  int32_t rc;
  if (sub != nullptr && sub->est_rows == 0 && parent != nullptr &&
      (kind_in(parent->kind, NK_CEQ, NK_CHI) || kind_in(parent->kind, NK_CTEQ, NK_CTHI))) {
    // With no row from the subquery, the whole comparison becomes one missing value. For x =
    // (subquery) the scratch field is 1, so the cell of x is dropped, and the climb goes on from
    // the comparison as if it had been computed.
    used -= parent->scratch;
    if (used < 0) used = 0;
    push_number(w, standard_missing());
    parent->scratch = static_cast<int16_t>(parent->count - 1);
    rc = run(w, parent, nullptr, false);
  } else {
    // Each produced column becomes one cell, so a subquery with several columns acts as a row
    // value. Text cells point into the produced row, which must stay in place until the walk is
    // done with them.
    for (int32_t i = 0; sub != nullptr && i < sub->produced_count; ++i) {
      const step_column& c = sub->produced[i];
      char* at = static_cast<char*>(sub->produced_row) + c.offset;
      value_cell v{};
      if (c.type == 2) {
        v.kind = VC_CHAR;
        v.text = at;
        v.length = c.length;
        v.capacity = c.length;
      } else {
        v.kind = VC_NUMBER;
        if (c.length == 8) std::memcpy(&v.number, at, 8);
        else wzrftrc(at, c.length, &v.number);
      }
      push(w, v);
      if (is_operand_debug(gcb)) {
        xpmlog(545);
        dump_val(v);
      }
    }
    rc = run(w, node, nullptr, false);
  }
  // The stack may have moved and its count changed, so both go back to the step, where the caller
  // finds the result cell.
  step->subq_cells = stack;
  step->subq_cell_count = used;
  return rc == -6 ? QX_ERROR : rc;
}

namespace interp {

double finite_or_noted(sql_node* n, double v) {
  if (std::isfinite(v)) return v;
  // A result past the largest number is missing, never an infinity that could be
  // stored, even as a key; noted once per operator.
  if (!(n->flags2 & NF2_OVERFLOW_NOTED)) {
    n->flags2 |= NF2_OVERFLOW_NOTED;
    xpmlog(538);
  }
  return standard_missing();
}

double do_power(const value_cell* cells, int32_t n) {
  if (n <= 0) return standard_missing();
  double acc = cells[n - 1].number;
  if (missing_order(acc) != 0) return standard_missing();
  // Powers group from the right: for 2, 3, 2 the loop computes 3 to the power 2 as 9, then 2 to
  // the power 9 as 512. One missing operand makes the whole result missing, and a single operand
  // is returned as it is.
  for (int32_t j = n - 2; j >= 0; --j) {
    const double base = cells[j].number;
    if (missing_order(base) != 0) return standard_missing();
    int32_t error = 0;
    acc = zpower(base, acc, &error);
    // Past the largest number: an infinity, which the caller notes once per operator.
    if (error == 1) acc = HUGE_VAL;
    else if (error != 0) return standard_missing();
  }
  return acc;
}

}  // namespace interp
