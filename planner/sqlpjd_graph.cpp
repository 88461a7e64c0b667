// The predicate graph of an inner join and path analysis. The join's comparisons between
// columns are closed under transitivity (a = b and b < c give a < c): a comparison that
// is implied but not written between columns of two inputs is added to the join, one
// that is written twice goes, and a contradiction (a < b and b < a) makes the join
// return no rows. The equalities between inputs make the equality graph, one vertex per
// input; path analysis joins the cheapest paths first (two inputs linked through a
// third), so that a small pair is joined before a large input meets it.
#include <cmath>
#include <utility>
#include <cstring>
#include <vector>

#include "records/qxst.h"
#include "records/sqlgcb.h"
#include "host/abi/m037_nodes.h"
#include "host/abi/m037_services.h"
#include "host/abi/m197_debug.h"
#include "host/abi/m477_sqx.h"
#include "records/global.h"
#include "planner/sqlbld.h"
#include "planner/sqlgph.h"
#include "planner/sqlpjd.h"
#include "planner/sqlpsize.h"
#include "records/sql_node.h"
#include "semantic/sqlrewr.h"
#include "semantic/sqltagn.h"
#include "semantic/sqltrav.h"

namespace {

sql_node* kid(sql_node* n, int32_t i) { return n != nullptr && i < n->count ? sqwget(n, i) : nullptr; }

// Relation bits from column x to column y.
enum : int32_t { R_EQ = 1, R_NE = 2, R_LT = 4, R_LE = 8, R_GT = 16, R_GE = 32, R_FALSE = 64 };

// A zero result means the kind takes no part in the closure. Kinds between NK_CLO and NK_CHI other
// than these six get it, so callers must test for zero before they use the bit.
int32_t forward_bit(uint16_t kind) {
  switch (kind) {
    case NK_CEQ: return R_EQ;
    case NK_CNE: return R_NE;
    case NK_CLT: return R_LT;
    case NK_CLE: return R_LE;
    case NK_CGT: return R_GT;
    case NK_CGE: return R_GE;
    default: return 0;
  }
}

// Turns a relation from x to y into the one from y to x: x < y is y > x, while = and <> read the
// same both ways. It takes one bit at a time; a mask of several bits would come back unchanged.
int32_t reverse_bit(int32_t bit) {
  switch (bit) {
    case R_LT: return R_GT;
    case R_LE: return R_GE;
    case R_GT: return R_LT;
    case R_GE: return R_LE;
    default: return bit;
  }
}

uint16_t kind_of(int32_t bit) {
  switch (bit) {
    case R_NE: return NK_CNE;
    case R_LT: return NK_CLT;
    case R_LE: return NK_CLE;
    case R_GT: return NK_CGT;
    case R_GE: return NK_CGE;
    default: return NK_CEQ;
  }
}

}  // namespace

// Composes two relation masks: a holds from x to i, b from i to y, and the result holds from x to
// y. Equality passes b on as it is, and one strict step makes the whole chain strict: x <= i and i
// < y give x < y. Opposite directions give nothing, and <> survives only next to an equality,
// since x <> i and i < y say nothing about x and y.
int32_t pjd_infer(int32_t a, int32_t b) {
  int32_t r = 0;
  if (a & R_EQ) r |= b & (R_EQ | R_NE | R_LT | R_LE | R_GT | R_GE);
  if ((a & R_NE) && (b & R_EQ)) r |= R_NE;
  if (a & R_LT) {
    if (b & (R_EQ | R_LT | R_LE)) r |= R_LT;
  }
  if (a & R_LE) {
    if (b & (R_EQ | R_LE)) r |= R_LE;
    if (b & R_LT) r |= R_LT;
  }
  if (a & R_GT) {
    if (b & (R_EQ | R_GT | R_GE)) r |= R_GT;
  }
  if (a & R_GE) {
    if (b & (R_EQ | R_GE)) r |= R_GE;
    if (b & R_GT) r |= R_GT;
  }
  return r;
}

// Tests whether one pair's mask contradicts itself. <= together with >= is allowed, because equal
// values satisfy both; < together with <= is merely redundant.
int32_t pjd_unsatisfiable(int32_t r) {
  if ((r & R_EQ) && (r & (R_NE | R_LT | R_GT))) return 1;
  if ((r & R_LT) && (r & (R_GT | R_GE))) return 1;
  if ((r & R_LE) && (r & R_GT)) return 1;
  if ((r & R_GE) && (r & R_LT)) return 1;
  return 0;
}

namespace {

// Both operands must be bare column nodes, so a comparison with a constant or an expression stays
// out of the closure.
bool is_column_comparison(const sql_node* c) {
  return c != nullptr && kind_in(c->kind, NK_CLO, NK_CHI) && c->count >= 2 && c->child[0] != nullptr &&
         c->child[1] != nullptr && c->child[0]->kind == NK_SYM && c->child[1]->kind == NK_SYM;
}

// A symbol that stands for another is compared as that other one, so both spellings of a column
// share one vertex.
const sql_symbol* column_of(const sql_node* sym) {
  const sql_symbol* s = as_sym(sym)->symbol;
  if (s != nullptr && s->kind == SYMK_M && stood_for(s) != nullptr) return stood_for(s);
  return s;
}

// Two symbol nodes are the same column when they share the symbol, or when table tags, number and
// kind all agree. A node without a symbol matches nothing, not even itself.
bool same_syms(const sql_node* a, const sql_node* b) {
  const sql_symbol* x = column_of(a);
  const sql_symbol* y = column_of(b);
  if (x == nullptr || y == nullptr) return false;
  return x == y || (xowxtge(&x->tags, &y->tags) && x->number == y->number && x->kind == y->kind);
}

// A vertex of the closure, not of the equality graph: one compared column and the FROM position of
// its input. The column pointer borrows the node inside a condition, so that condition must
// outlive the vertex.
struct vertex {
  sql_node* column;
  int32_t input;
};

int32_t find_vertex(const std::vector<vertex>& vs, const sql_node* column) {
  for (size_t i = 0; i < vs.size(); ++i)
    if (same_syms(vs[i].column, column)) return static_cast<int32_t>(i);
  return -1;
}

// Whether an input delivers the column (the inputs' select lists say what they deliver).
bool delivered(sql_node* input, const sql_node* column) {
  sql_node* list = kid(input, 0);
  for (int32_t i = 0; list != nullptr && i < list->count; ++i) {
    sql_node* item = sqwget(list, i);
    // A calculated item is known by the column it assigns to, its child 0.
    if (item != nullptr && item->kind == NK_ASGN) item = kid(item, 0);
    if (item != nullptr && item->kind == NK_SYM && same_syms(item, column)) return true;
  }
  return false;
}

double false_value() {
  return qen::binding::g_global != nullptr ? qen::binding::g_global->std_missing : 0.0;
}

// The join returns no rows: its conditions become the false literal. The steps of the
// subqueries in the dropped conditions leave the statement's chain of steps first, since
// the later passes walk that chain.
void make_unsatisfiable(SQLGCB* gcb, sql_node* join) {
  sql_node* never = sqlaloc(gcb, NK_LITN);
  as_litn(never)->value = false_value();
  never->type = -8;
  never->flags |= 0x1;
  // The old condition is fetched before the slot is overwritten, as it still has to be walked and
  // freed below.
  sql_node* old = kid(join, 2);
  sqlset(gcb, join, 2, never);
  if (old != nullptr) {
    for (tree_walk w(gcb, old, TRAV_PRE); sql_node* n = w.next();)
      if (kind_in(n->kind, NK_STLO, NK_STHI) || n->kind == NK_SUBC || n->kind == NK_SUBA) sqldlnk(gcb, n);
    sqlfret(gcb, &old);
  }
  join->flags |= 0x4;
}

// Files a condition under the edge between inputs a and b, creating the edge on first use. The
// pair is keyed with the lower input first, so a = b and b = a share one edge, and several
// equalities between two inputs collect in one list. The list only refers to the node, which
// belongs to the join's condition. Returns -1 when the edge cannot be made.
int32_t add_predicate(SQLGCB* gcb, graph_ops* ops, graph* g, int32_t a, int32_t b, sql_node* c) {
  if (a > b) std::swap(a, b);
  graph_edge* e = nullptr;
  if (ops->get_p_edgedata(ops, g, a, b, &e) != 0 && ops->add_edge(gcb, ops, g, a, b, 1, &e) != 0) return -1;
  if (e == nullptr) return -1;
  auto** head = reinterpret_cast<list_node**>(&e->data);
  ops->lists->insert_back(gcb, head, c);
  return 0;
}

}  // namespace

// Callback for destroying the graph, given the address of an edge's data slot. Only the list goes:
// the conditions stay in use in the join after the graph is gone.
void pjd_free_predicates(SQLGCB* gcb, graph_ops* ops, void** data) {
  auto** head = reinterpret_cast<list_node**>(data);
  ops->lists->destroy_list(gcb, head, nullptr);
  *head = nullptr;
}

// Fills a relation matrix from the written comparisons, closes it, and adds to the join what the
// closure found. A graph is built only when some conjunct is an equality; *out stays null without
// one, after a contradiction, and when an edge cannot be added. The early returns also skip the
// derived conditions at the end.
void pjd_construct_graph(SQLGCB* gcb, graph_ops* ops, graph** out, sql_node* join, int32_t* equality) {
  *out = nullptr;
  *equality = 0;
  sql_node* from = kid(join, 1);
  sql_node* w = kid(join, 2);
  if (w == nullptr || from == nullptr) return;
  // While the duplicates are being removed, an index in this vector is also the child index in the
  // NK_LAND node, so entries are nulled and not erased.
  std::vector<sql_node*> conjuncts;
  if (w->kind == NK_LAND) {
    for (int32_t i = 0; i < w->count; ++i) conjuncts.push_back(sqwget(w, i));
  } else {
    conjuncts.push_back(w);
  }
  // Any equality counts here, even one against a constant, so the flag can be 1 while the graph
  // has no edges.
  for (sql_node* c : conjuncts)
    if (c != nullptr && c->kind == NK_CEQ) *equality = 1;
  graph* g = nullptr;
  if (*equality && ops->init_graph(gcb, ops, &g, from->count, 1) != 0) return;
  // The inputs' own comparisons of two columns take part in the closure (a.x = b.y with
  // b.y = b.w in b gives a.x = b.w); they stay where they are.
  std::vector<sql_node*> inner;
  for (int32_t i = 0; i < from->count; ++i) {
    sql_node* input = sqwget(from, i);
    if (input == nullptr) continue;
    const uint16_t k = input->kind;
    const bool takes = k == NK_OTRU || k == NK_SRC || k == NK_FIL || k == NK_UNIQ || k == NK_SORT || k == NK_STJ ||
                       k == NK_REPS || k == NK_JOIN;
    for (int32_t slot : {2, 3}) {
      // Slot 3 holds a condition only for NK_JOIN among these kinds; for NK_REPS, for one, it
      // holds the step's tables.
      if (!takes || (slot == 3 && k != NK_JOIN)) continue;
      sql_node* cond = kid(input, slot);
      const int32_t n = cond == nullptr ? 0 : cond->kind == NK_LAND ? cond->count : 1;
      for (int32_t j = 0; j < n; ++j) {
        sql_node* c = cond->kind == NK_LAND ? sqwget(cond, j) : cond;
        if (is_column_comparison(c) && forward_bit(c->kind) != 0) inner.push_back(c);
      }
    }
  }
  // The columns compared, each with the input that delivers it.
  std::vector<vertex> vs;
  auto input_of = [&](sql_node* side) { return sqltgff(&side->tags, from); };
  for (sql_node* c : inner) {
    const int32_t a = input_of(c->child[0]), b = input_of(c->child[1]);
    // A negative position means that no input of this join covers the column's tables; such a
    // comparison relates nothing here.
    if (a < 0 || b < 0) continue;
    for (int32_t k = 0; k < 2; ++k)
      if (find_vertex(vs, c->child[k]) < 0) vs.push_back({c->child[k], k == 0 ? a : b});
  }
  for (sql_node* c : conjuncts) {
    if (!is_column_comparison(c)) continue;
    const int32_t a = input_of(c->child[0]), b = input_of(c->child[1]);
    if (a < 0 || b < 0) continue;
    for (int32_t k = 0; k < 2; ++k)
      if (find_vertex(vs, c->child[k]) < 0) vs.push_back({c->child[k], k == 0 ? a : b});
  }
  const int32_t n = static_cast<int32_t>(vs.size());
  // An n by n matrix stored by rows, where at(x, y) holds every relation known from column x to
  // column y. Each entry is written together with its mirror at(y, x).
  std::vector<int32_t> r(static_cast<size_t>(n) * n, 0);
  auto at = [&](int32_t x, int32_t y) -> int32_t& { return r[static_cast<size_t>(x) * n + y]; };
  // Each column equals itself. This lets a cycle show up on the diagonal: a < b, b < c and c < a
  // imply a < a, which clashes with the equality.
  for (int32_t i = 0; i < n; ++i) at(i, i) = R_EQ;
  // The written relations; a comparison written twice goes.
  bool removed = false;
  for (size_t i = 0; i < conjuncts.size(); ++i) {
    sql_node* c = conjuncts[i];
    if (!is_column_comparison(c)) continue;
    const int32_t a = input_of(c->child[0]), b = input_of(c->child[1]);
    if (a < 0 || b < 0) continue;
    const int32_t x = find_vertex(vs, c->child[0]), y = find_vertex(vs, c->child[1]);
    const int32_t bit = forward_bit(c->kind);
    if (x < 0 || y < 0 || bit == 0) continue;
    // The mirrored entry catches the turned spelling too: after a < b, the comparison b > a finds
    // its bit already set and goes. A column compared with itself is exempt, since a = a would
    // otherwise match the diagonal and be taken for a repeat.
    if ((at(x, y) & bit) != 0 && x != y) {
      if (w->kind == NK_LAND) {
        // The slot is emptied before the node is freed, so the tree never holds a dead child. No
        // vertex borrows from the freed node, because an earlier comparison already supplied both
        // columns, and the graph has not been given it yet.
        sqlset(gcb, w, static_cast<int32_t>(i), nullptr);
        sqlfret(gcb, &c);
        conjuncts[i] = nullptr;
        removed = true;
      }
      continue;
    }
    at(x, y) |= bit;
    at(y, x) |= reverse_bit(bit);
    // Only an equality between two different inputs becomes an edge; the other relations serve the
    // closure alone.
    if (g != nullptr && c->kind == NK_CEQ && a != b && add_predicate(gcb, ops, g, a, b, c) != 0) {
      ops->destroy_graph(gcb, ops, &g, &pjd_free_predicates);
      return;
    }
  }
  if (removed) {
    // The condition is detached before simp_and reduces it, since the result may be another node:
    // with one conjunct left, no conjunction is needed. The old pointer w is not read after this.
    sqlset(gcb, join, 2, nullptr);
    sqlset(gcb, join, 2, simp_and(gcb, w));
  }
  // These are entered only after the duplicate check, so a join condition that repeats one inside
  // an input is kept. Having them in the matrix also stops the closure from adding them again as
  // implied.
  for (sql_node* c : inner) {
    const int32_t x = find_vertex(vs, c->child[0]), y = find_vertex(vs, c->child[1]);
    if (x < 0 || y < 0) continue;
    at(x, y) |= forward_bit(c->kind);
    at(y, x) |= reverse_bit(forward_bit(c->kind));
  }
  if (n > 1) {
    // Closure: what the written relations imply; what was not written is kept.
    std::vector<int32_t> r2 = r;
    // The closure works on a copy, so that r still tells what was written. The intermediate column
    // i must be the outermost loop for one sweep to suffice. With a = b and b < c, the round for b
    // composes R_EQ with R_LT and sets R_LT from a to c.
    auto at2 = [&](int32_t x, int32_t y) -> int32_t& { return r2[static_cast<size_t>(x) * n + y]; };
    for (int32_t i = 0; i < n; ++i)
      for (int32_t x = 0; x < n; ++x)
        for (int32_t y = 0; y < n; ++y) at2(x, y) |= pjd_infer(at2(x, i), at2(i, y));
    // The whole matrix is checked before anything is added, so a contradictory join gains no
    // implied conditions first.
    bool contradiction = false;
    for (int32_t x = 0; x < n; ++x)
      for (int32_t y = 0; y < n; ++y)
        if (pjd_unsatisfiable(at2(x, y))) contradiction = true;
    if (contradiction) {
      // The graph goes first because its lists point at conditions that make_unsatisfiable frees.
      if (g != nullptr) ops->destroy_graph(gcb, ops, &g, &pjd_free_predicates);
      make_unsatisfiable(gcb, join);
      return;
    }
    for (int32_t x = 0; x < n; ++x) {
      // Half the matrix is enough: the entry for (y, x) is the mirror of this one, and using both
      // would add each comparison twice.
      for (int32_t y = x + 1; y < n; ++y) {
        const int32_t implied = at2(x, y) & ~at(x, y);
        if (implied == 0) continue;
        // A comparison of two columns of one table goes into that table's input, into
        // the lowest step that has both columns; one of two tables inside one input is
        // left to that input.
        if (vs[x].input == vs[y].input) {
          // Each implied bit becomes a comparison of its own; doubling runs through the six
          // relations from R_EQ to R_GE. The operands are copies, so the new node owns its
          // children and can be freed whole when no step takes it.
          for (int32_t bit = R_EQ; bit <= R_GE; bit <<= 1) {
            if ((implied & bit) == 0) continue;
            sql_node* c = sqlaloc(gcb, kind_of(bit));
            sqlset(gcb, c, 0, sqlcpy(gcb, vs[x].column));
            sqlset(gcb, c, 1, sqlcpy(gcb, vs[y].column));
            c->tags = vs[x].column->tags;
            xowxtgu(&c->tags, &vs[y].column->tags);
            c->type = -8;
            c->flags2 |= kInferred;
            if (!pjd_place_implied(gcb, join, c)) sqlfret(gcb, &c);
          }
          continue;
        }
        // Only comparisons between two inputs that deliver their columns are added.
        if (!delivered(sqwget(from, vs[x].input), vs[x].column) || !delivered(sqwget(from, vs[y].input), vs[y].column))
          continue;
        for (int32_t bit = R_EQ; bit <= R_GE; bit <<= 1) {
          if ((implied & bit) == 0) continue;
          // The column of the lower input goes on the left, and the operator turns with the
          // operands. If x is in input 2, y in input 0 and x < y is implied, the comparison added
          // is y > x.
          const bool first_low = vs[x].input < vs[y].input;
          sql_node* c = sqlaloc(gcb, kind_of(first_low ? bit : reverse_bit(bit)));
          sql_node* l = sqlcpy(gcb, first_low ? vs[x].column : vs[y].column);
          sql_node* rr = sqlcpy(gcb, first_low ? vs[y].column : vs[x].column);
          sqlset(gcb, c, 0, l);
          sqlset(gcb, c, 1, rr);
          c->tags = l->tags;
          xowxtgu(&c->tags, &rr->tags);
          c->type = -8;
          c->flags2 |= kInferred;
          // If the edge cannot be added, the graph is given up but the comparison is not: it still
          // joins the condition below, and the caller gets a null graph.
          if (g != nullptr && bit == R_EQ && add_predicate(gcb, ops, g, vs[x].input, vs[y].input, c) != 0) {
            ops->destroy_graph(gcb, ops, &g, &pjd_free_predicates);
            g = nullptr;
          }
          sqlmand(gcb, c, -1, join, 2);
        }
      }
    }
  }
  pjd_derive_conditions(gcb, join);
  *out = g;
}

namespace {

// A path of two edges through a middle vertex. The first count and bytes1 describe the first end
// with the middle, the second count and bytes2 the middle with the second end, and bytes3 all
// three together. The vertex numbers are the component's own; its map leads back to starting
// inputs.
struct join_path {
  int32_t ends[3];  // first end, middle, second end (component numbering)
  int32_t first_count, second_count;
  double bytes3, bytes1, bytes2;
};

list_node* conditions_of(graph_ops* ops, graph* c, int32_t a, int32_t b) {
  if (a > b) std::swap(a, b);
  graph_edge* e = nullptr;
  if (ops->get_p_edgedata(ops, c, a, b, &e) != 0 || e == nullptr) return nullptr;
  return static_cast<list_node*>(e->data);
}

// Multiplies the reduction factors of at most the first 32 conditions, while *count reports all of
// them. Two conditions of 0.1 each give 0.01; no conditions give 1.
double factor(SQLGCB* gcb, graph_ops* ops, list_node* conditions, int32_t* count) {
  *count = ops->lists->length(conditions);
  double f = 1;
  int32_t i = 0;
  for (list_node* n = conditions; n != nullptr && i < 32; n = n->next, ++i)
    f *= rfact(gcb, static_cast<sql_node*>(n->datum));
  return f;
}

// An input without a step record counts as having no rows, which makes its paths look cheapest.
double rows_of(sql_node* n) {
  const QxSt* st = qx_step(n);
  return st != nullptr ? st->est_rows : 0;
}

// The current position of a starting input: the first input that covers its tables.
int32_t position(const tagset_bits& tags, sql_node* from) { return sqltgff(&tags, from); }

}  // namespace

// Rewrites the join's FROM list by pushing pairs of inputs into joins of their own. *finished
// becomes 1 only when joining a path's first pair leaves two inputs or fewer, and the join has
// then been categorized. Returns -1 when the components cannot be found.
int32_t pjd_analyze_graph(SQLGCB* gcb, graph_ops* ops, graph* g, sql_node* join, int32_t* finished) {
  *finished = 0;
  sql_node* from = kid(join, 1);
  // Tags, row counts and lengths are saved by starting position, because the graph numbers its
  // vertices that way while every pushed join changes the FROM list. Later steps find an input's
  // current place through its saved tags.
  std::vector<tagset_bits> start;
  std::vector<double> rows, lengths;
  for (int32_t i = 0; i < from->count; ++i) {
    sql_node* input = sqwget(from, i);
    start.push_back(input->tags);
    rows.push_back(rows_of(input));
    lengths.push_back(guess_lrecl(input));
  }
  int32_t count = 0;
  list_node* parts = nullptr;
  if (ops->find_connecteds(gcb, ops, g, &count, &parts) != 0) return -1;
  for (list_node* p = parts; p != nullptr && !*finished; p = p->next) {
    graph* c = static_cast<graph*>(p->datum);
    // A path needs three vertices; a smaller component offers no choice of order.
    if (c->count <= 2) continue;
    std::vector<join_path> paths;
    for (int32_t v = 0; v < c->count; ++v) {
      for (list_node* e = c->lists[v]; e != nullptr; e = e->next) {
        const int32_t wv = static_cast<graph_edge*>(e->datum)->target;
        for (int32_t u = 0; u < c->count; ++u) {
          if (u == v || u == wv || !ops->isadjacent(ops, c, wv, u)) continue;
          list_node* second = conditions_of(ops, c, wv, u);
          list_node* first = conditions_of(ops, c, v, wv);
          if (second == nullptr || first == nullptr) continue;
          // A path and its reverse are one, so v-w-u is not recorded again as u-w-v. The same
          // three vertices with another middle are a different path.
          bool seen = false;
          for (const join_path& q : paths)
            seen = seen || (q.ends[1] == wv && ((q.ends[0] == v && q.ends[2] == u) || (q.ends[0] == u && q.ends[2] == v)));
          if (seen) continue;
          join_path jp{};
          jp.ends[0] = v;
          jp.ends[1] = wv;
          jp.ends[2] = u;
          const double f1 = factor(gcb, ops, first, &jp.first_count);
          const double f2 = factor(gcb, ops, second, &jp.second_count);
          const int32_t sv = c->map[v], sw = c->map[wv], su = c->map[u];
          // Estimated rows of a pair are the product of both row counts and the factor. For 1000
          // and 50 rows with a factor of 0.01 that is 500 rows; with lengths 20 and 30 the pair
          // weighs 25000 bytes.
          const double pair1 = careful_mult(rows[sv], careful_mult(f1, rows[sw]));
          const double pair2 = careful_mult(rows[sw], careful_mult(f2, rows[su]));
          jp.bytes1 = our_round(careful_mult(pair1, lengths[sv] + lengths[sw]));
          jp.bytes2 = our_round(careful_mult(pair2, lengths[sw] + lengths[su]));
          jp.bytes3 = our_round(careful_mult(lengths[sv] + lengths[sw] + lengths[su],
                                             careful_mult(careful_mult(f1 * f2 * rows[sv], rows[sw]), rows[su])));
          paths.push_back(jp);
        }
      }
    }
    // An exchange sort that brings the path with the smallest three-way result to the front. On a
    // tie, either a smaller cheapest pair or more conditions is enough to move a path ahead.
    for (size_t i = 0; i + 1 < paths.size(); ++i) {
      for (size_t j = i + 1; j < paths.size(); ++j) {
        const join_path& a = paths[i];
        const join_path& b = paths[j];
        const double amin = a.bytes1 < a.bytes2 ? a.bytes1 : a.bytes2;
        const double bmin = b.bytes1 < b.bytes2 ? b.bytes1 : b.bytes2;
        const bool swap = b.bytes3 < a.bytes3 ||
                          (b.bytes3 == a.bytes3 && (bmin < amin || (a.first_count + a.second_count <
                                                                    b.first_count + b.second_count)));
        if (swap) std::swap(paths[i], paths[j]);
      }
    }
    // Marks the component's vertices that a path has already used. Pass 1 takes paths with all
    // three vertices free, pass 2 those with two free, and pass 3 attaches a vertex left over to a
    // neighbour.
    std::vector<char> taken(static_cast<size_t>(c->count), 0);
    for (int32_t pass = 1; pass <= 3 && !*finished; ++pass) {
      for (const join_path& jp : paths) {
        if (from->count <= 2) break;
        const int32_t v = jp.ends[0], wv = jp.ends[1], u = jp.ends[2];
        const int32_t free_count = !taken[v] + !taken[wv] + !taken[u];
        if (free_count == 0) continue;
        // Which pair of the path goes first: the one of fewer bytes.
        auto by_bytes = [&](int32_t* x, int32_t* y, int32_t* third) {
          // On equal bytes the second pair wins if it has at least as many conditions as the
          // first.
          const bool second_first =
              jp.bytes1 > jp.bytes2 || (jp.bytes1 == jp.bytes2 && jp.first_count <= jp.second_count);
          if (second_first) *x = wv, *y = u, *third = v;
          else *x = v, *y = wv, *third = u;
        };
        int32_t x = -1, y = -1, third = -1;
        if (pass == 1) {
          if (free_count != 3) continue;
          by_bytes(&x, &y, &third);
          taken[v] = taken[wv] = taken[u] = 1;
        } else if (pass == 2) {
          if (free_count != 2) continue;
          // Two free neighbours are joined with each other first. When only the ends are free,
          // they share no edge on this path, so the bytes decide which end meets the middle.
          if (!taken[v] && !taken[wv]) x = v, y = wv, third = u;
          else if (!taken[wv] && !taken[u]) x = wv, y = u, third = v;
          else by_bytes(&x, &y, &third);
          taken[v] = taken[wv] = taken[u] = 1;
        } else {
          if (!taken[v]) x = v, y = wv, third = u, taken[v] = 1;
          else if (!taken[wv]) by_bytes(&x, &y, &third), taken[wv] = 1;
          else x = u, y = wv, third = v, taken[u] = 1;
        }
        // Earlier pushes may have moved or merged these inputs. Equal positions mean both already
        // sit inside one pushed join, so there is nothing left to join.
        const int32_t a = position(start[c->map[x]], from), b = position(start[c->map[y]], from);
        if (a < 0 || b < 0 || a == b) continue;
        sql_node* made = pjd_push_join(gcb, a, b, join);
        // The last pass adds a single input, so no third one follows.
        if (pass == 3) continue;
        if (from->count <= 2) {
          *finished = 1;
          pjd_categorize(gcb, join);
          break;
        }
        // Positions are looked up again because the push has just changed the list. The third
        // input is joined to the new pair unless it is already inside it.
        const int32_t m = position(made->tags, from), t = position(start[c->map[third]], from);
        if (m >= 0 && t >= 0 && m != t) pjd_push_join(gcb, m, t, join);
      }
    }
  }
  ops->free_connecteds(gcb, ops, &parts);
  return 0;
}
