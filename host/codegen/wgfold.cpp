// Folding of a lowered program, once every instruction is lowered and before its jumps
// are resolved. Generated code reaches most values through pointers: a pointer constant
// that holds the address of an argument slot, or an address temporary that an ADDR
// instruction fills from a row word just before the one instruction that reads it. Both
// are resolved here into the operand itself: a read through a pointer constant becomes a
// read of the address it holds, and a temporary read once, by the next operation, becomes
// that operation's own row-relative operand (the row word plus the column's offset), so
// that its ADDR is taken out. A value is then reached in one step and every row runs
// fewer operations. A function done in place reads its arguments where they come from,
// and a number computed into a temporary only moved on is computed into its target.
// Nothing is folded that any operation writes or that a call receives as a pointer word,
// and no operation is taken out that a label or an entry names.
#include <cstring>
#include <unordered_map>
#include <unordered_set>

#include "host/codegen/cgprog.h"

namespace qen::host::cg {
namespace {

// The operands an operation reads through at(), which folding may rewrite; movp reads
// its source as a pointer word and keeps it.
template <typename F>
void each_folding_operand(op& o, const void* const* table, F f) {
  if (o.handler != table[kOpMovP]) f(o.a);
  f(o.b);
  f(o.c);
  f(o.d);
}

}  // namespace

void fold(cg_program* p, const std::vector<int32_t*>& marks) {
  const void* const* table = nullptr;
  execute(p, nullptr, &table);
  std::vector<op>& ops = p->ops;

  // Every place an operation or a call reads or writes, with how often it is named, and
  // the places written as themselves.
  std::unordered_map<const char*, int32_t> named;
  std::unordered_set<const char*> written;
  for (const op& o : ops) {
    if (o.dead) continue;
    for (const ref* r : {&o.a, &o.b, &o.c, &o.d})
      if (r->p != nullptr) ++named[r->p];
    if (o.c.p != nullptr && o.c.ind == 0) written.insert(o.c.p);
    if (o.d.p != nullptr && o.d.ind == 0) written.insert(o.d.p);
    if (o.src_base != nullptr) ++named[o.src_base];
    if (o.dst_base != nullptr) {
      ++named[o.dst_base];
      written.insert(o.dst_base);
    }
  }
  for (const arg& g : p->args) {
    if (g.r.p == nullptr) continue;
    named[g.r.p] += 2;  // a call's argument is never folded away
    written.insert(g.r.p);
  }

  // Reads through pointer constants nothing writes.
  for (op& o : ops) {
    if (o.dead) continue;
    each_folding_operand(o, table, [&](ref& r) {
      if (r.ind == 0 || r.off != 0 || r.segment != CGSEG_PTRCONST || written.count(r.p) != 0) return;
      char* held = nullptr;
      std::memcpy(&held, r.p, sizeof held);
      if (held == nullptr) return;
      --named[r.p];
      ++named[held];
      r.p = held;
      r.ind = 0;
      r.segment = 0;
    });
  }

  std::vector<char> is_marked(ops.size() + 1, 0);
  for (const int32_t* m : marks)
    if (*m >= 0 && *m <= static_cast<int32_t>(ops.size())) is_marked[static_cast<size_t>(*m)] = 1;

  // Address temporaries filled by ADDR and read once, by the next operation.
  for (size_t i = 0; i + 1 < ops.size(); ++i) {
    op& a = ops[i];
    op& next = ops[i + 1];
    if (a.dead || next.dead || a.handler != table[kOpAddr] || is_marked[i + 1]) continue;
    if (a.c.ind != 0 || a.c.segment == 0) continue;
    auto it = named.find(a.c.p);
    if (it == named.end() || it->second != 2) continue;  // the ADDR and its one reader
    ref* reader = nullptr;
    int32_t readers = 0;
    each_folding_operand(next, table, [&](ref& r) {
      if (r.p == a.c.p) {
        ++readers;
        reader = &r;
      }
    });
    if (readers != 1 || reader->ind == 0 || reader->off != 0) continue;
    const bool fixed = reader->fixed;
    if (a.a.ind != 0) {
      *reader = a.a;
      reader->off = a.a.off + a.n;
    } else {
      *reader = ref{};
      reader->p = a.a.p + a.n;
    }
    reader->fixed = fixed;
    a.dead = true;
  }

  // A function done in place reads its arguments where the moves into its block's slots
  // take them from (nothing else reads the slots), and a number computed into a
  // temporary that the next operation only moves on is computed into the move's target.
  auto only_pair = [&](const char* place) {
    auto found = named.find(place);
    return found != named.end() && found->second == 2;
  };
  for (size_t i = 0; i < ops.size(); ++i) {
    op& o = ops[i];
    if (o.dead || (o.handler != table[kOpMod] && o.handler != table[kOpUnary])) continue;
    const int32_t arguments = o.handler == table[kOpMod] ? 2 : 1;
    // Back over the operations already taken out, to the two moves, with no label or
    // entry after either of them.
    size_t j = i;
    for (int32_t moves = 0; moves < arguments && j > 0 && is_marked[j] == 0;) {
      op& m = ops[--j];
      if (m.dead) continue;
      if (m.handler != table[kOpMovN] || m.c.ind != 0) break;
      ref* slot = m.c.p == o.a.p && o.a.ind == 0                    ? &o.a
                  : arguments == 2 && m.c.p == o.b.p && o.b.ind == 0 ? &o.b
                                                                     : nullptr;
      if (slot == nullptr || !only_pair(m.c.p) || m.a.p == o.a.p || m.a.p == o.b.p) break;
      *slot = m.a;
      m.dead = true;
      ++moves;
    }
  }
  for (size_t i = 0; i + 1 < ops.size(); ++i) {
    op& o = ops[i];
    if (o.dead) continue;
    // The next operation kept, with no label or entry up to it.
    size_t j = i + 1;
    while (j < ops.size() && ops[j].dead && is_marked[j] == 0) ++j;
    if (j >= ops.size() || ops[j].dead || is_marked[j] != 0) continue;
    op& next = ops[j];
    if (next.handler != table[kOpMovN]) continue;
    const bool arithmetic = o.handler == table[kOpAdd] || o.handler == table[kOpSub] || o.handler == table[kOpMul] ||
                            o.handler == table[kOpDiv] || o.handler == table[kOpNeg] || o.handler == table[kOpMovN];
    if (!arithmetic || o.c.ind != 0 || o.c.segment == 0 || next.a.ind != 0 || next.a.p != o.c.p) continue;
    if (!only_pair(o.c.p) || next.c.p == o.a.p || next.c.p == o.b.p) continue;
    o.c = next.c;
    next.dead = true;
  }

  // Compaction: a mark on an operation taken out names the next one kept.
  std::vector<int32_t> kept_before(ops.size() + 1, 0);
  int32_t kept = 0;
  for (size_t i = 0; i < ops.size(); ++i) {
    kept_before[i] = kept;
    if (!ops[i].dead) ++kept;
  }
  kept_before[ops.size()] = kept;
  for (int32_t* m : marks)
    if (*m >= 0 && *m <= static_cast<int32_t>(ops.size())) *m = kept_before[static_cast<size_t>(*m)];
  size_t out = 0;
  for (size_t i = 0; i < ops.size(); ++i)
    if (!ops[i].dead) ops[out++] = ops[i];
  ops.resize(out);
}

}  // namespace qen::host::cg
