// Binding of a code stream: the written instructions are lowered into a flat program of
// pre-decoded operations. Each operand is resolved to the address where its value lies
// (a segment item, a run-time word, an immediate kept beside the program, or the address
// held in a pointer item), pushes are gathered into their call, area descriptions into
// their copy, and jumps are resolved to program positions. Objects placed in the stream
// receive the address of the operation that follows the place.
#include <cstring>
#include <string>
#include <unordered_map>

#include "host/codegen/cgprog.h"
#include "host/functions/library.h"

namespace qen::host::cg {
namespace {

// The call shapes the interpreter can make: argument classes, then the result.
const char* const kShapes[] = {"PPP:I", "DDP:V", "PP:I", "PPPP:I", "PPIP:I", "PPPDP:I",
                               "PPPPP:I", "IPP:I", "DP:I", "PPPP:V"};

struct lowering {
  cg_program* p;
  const void* const* table;
  std::unordered_map<int64_t, int32_t> label_at;  // label handle -> op index
  std::vector<std::pair<int32_t, int32_t>> entries;  // object index -> op index
  std::vector<arg> pending;
  struct area {
    char* base;
    int32_t own;
    int64_t offset;
    int64_t length;
  };
  std::vector<area> areas;
  int32_t error = 0;

  item* item_of(int64_t h) {
    const int32_t cls = handle_class(h), i = handle_index(h);
    if (cls < 1 || cls >= kObjectClass || i >= static_cast<int32_t>(p->items.size())) return nullptr;
    item& it = p->items[static_cast<size_t>(i)];
    return it.segment == cls ? &it : nullptr;
  }

  char* immediate(int64_t v) {
    p->immediates.push_back(v);
    return reinterpret_cast<char*>(&p->immediates.back());
  }

  // Operand at position 0, 1, 2 (a, b, c) of instruction in.
  ref resolve(const cg_instr& in, int32_t pos) {
    static const int32_t imm_bit[3] = {CGM_IMM_A, CGM_IMM_B, CGM_IMM_C};
    static const int32_t ptr_bit[3] = {CGM_PTR_A, CGM_PTR_B, CGM_PTR_C};
    static const int32_t fix_bit[3] = {CGM_FIX_A, CGM_FIX_B, CGM_FIX_C};
    const int64_t v = pos == 0 ? in.a : pos == 1 ? in.b : in.c;
    ref r;
    r.fixed = (in.mode & fix_bit[pos]) != 0;
    if (in.mode & imm_bit[pos]) {
      r.p = immediate(v);
      return r;
    }
    r.ind = (in.mode & ptr_bit[pos]) != 0 ? 1 : 0;
    const int32_t cls = handle_class(v), i = handle_index(v);
    if (cls == kObjectClass && i < static_cast<int32_t>(p->objects.size())) {
      r.p = static_cast<char*>(p->objects[static_cast<size_t>(i)]);
      return r;
    }
    if (item* it = item_of(v); it != nullptr) {
      r.p = it->type == CGT_CHAR ? reinterpret_cast<char*>(&it->desc) : it->data.data();
      r.segment = p->segments[static_cast<size_t>(it->segment - 1)];
      return r;
    }
    error = kCgBadHandle;
    return r;
  }

  void* routine_of(int64_t h) {
    const int32_t cls = handle_class(h), i = handle_index(h);
    if (cls == kExternClass && i < static_cast<int32_t>(p->externs.size())) {
      void* f = p->externs[static_cast<size_t>(i)];
      if (f == nullptr) error = kCgUndefined;
      return f;
    }
    if (cls == kRoutineClass && i < static_cast<int32_t>(p->routines.size())) return p->routines[static_cast<size_t>(i)];
    error = kCgBadHandle;
    return nullptr;
  }

  op& add(int32_t handler, const cg_instr& in, int32_t position) {
    op o;
    o.handler = table[handler];
    o.opcode = in.opcode;
    o.type = in.type;
    o.mode = in.mode;
    o.position = position;
    p->ops.push_back(o);
    return p->ops.back();
  }

  // A call of MOD or of a numeric function of one argument through its argument block,
  // done in place: the arguments are read from the block's value slots, as the library
  // reads them. Only a call of the shape compiled code makes (the block, then the result
  // by address) over a block of numeric arguments of the function's count is taken; any
  // other stays a call.
  bool in_place(void* routine, const cg_instr& in, int32_t position) {
    static const void* const mod = fn::routine_of("MOD");
    if (routine == nullptr || pending.size() != 2) return false;
    const fn::unary_kernel* kernel = routine == mod ? nullptr : fn::unary_kernel_of(routine);
    if (routine != mod && kernel == nullptr) return false;
    const int32_t arguments = kernel != nullptr ? 1 : 2;
    const arg& block_arg = pending[0];
    const arg& result = pending[1];
    if (block_arg.cls != 'P' || block_arg.type != CGT_ADDR || block_arg.by_address || block_arg.r.ind) return false;
    if (result.cls != 'P' || result.type != CGT_NUM || !result.by_address) return false;
    fn_args* block = nullptr;
    std::memcpy(&block, block_arg.r.p, sizeof block);
    if (block == nullptr || block->count != arguments + 1) return false;
    for (int32_t i = 1; i <= arguments; ++i) {
      const uint8_t code = block->slot[i].code;
      if ((code != 1 && code != 5) || block->slot[i].value == nullptr) return false;
    }
    take_out_call_setup(result.r);
    op& o = add(kernel != nullptr ? kOpUnary : kOpMod, in, position);
    o.block = block;
    o.routine = const_cast<fn::unary_kernel*>(kernel);
    o.a.p = static_cast<char*>(block->slot[1].value);
    if (arguments == 2) o.b.p = static_cast<char*>(block->slot[2].value);
    o.c = resolve(in, 2);
    o.d = result.r;
    return true;
  }

  // Whether a label or an entry names the operation at index i.
  bool marked(int32_t i) const {
    for (const auto& [label, at] : label_at)
      if (at == i) return true;
    for (const auto& [object, at] : entries)
      if (at == i) return true;
    return false;
  }

  // A function done in place raises no math error and never resumes: the words that
  // compiled code sets for a call (the result preset missing, the unit, the resume label
  // and the in-call flag, written just before the call) serve nothing, and the in-call
  // flag that is cleared after the call stays clear. The operations are taken out when
  // they come in that order with no label among them; the flag's word is remembered so
  // that its clearing after the call goes too.
  void take_out_call_setup(const ref& result) {
    const int32_t k = static_cast<int32_t>(p->ops.size());
    if (k < 4) return;
    op* w = &p->ops[static_cast<size_t>(k - 4)];
    if (w[0].handler != table[kOpMovN] || w[0].c.ind != 0 || w[0].c.p != result.p || result.ind != 0) return;
    if (w[1].handler != table[kOpMovP] || w[2].handler != table[kOpMovL] || w[3].handler != table[kOpMovI]) return;
    if (w[3].a.p == nullptr || w[3].a.segment != 0 || w[3].c.ind != 0) return;
    int32_t one = 0;
    std::memcpy(&one, w[3].a.p, sizeof one);
    if (one != 1 || (w[3].mode & CGM_IMM_A) == 0) return;
    for (int32_t i = k - 3; i <= k; ++i)
      if (marked(i)) return;
    for (int32_t i = 0; i < 4; ++i) w[i].dead = true;
    in_call_word = w[3].c.p;
  }
  char* in_call_word = nullptr;

  bool is_label(int64_t h) {
    item* it = item_of(h);
    return it != nullptr && it->type == CGT_LABEL;
  }

  void one(const cg_instr& in, int32_t position) {
    const int32_t t = in.type;
    switch (in.opcode) {
      case CGO_PLACE: {
        if (is_label(in.c)) {
          label_at[in.c] = static_cast<int32_t>(p->ops.size());
        } else if (handle_class(in.c) == kObjectClass && handle_index(in.c) < static_cast<int32_t>(p->objects.size())) {
          entries.emplace_back(handle_index(in.c), static_cast<int32_t>(p->ops.size()));
        } else {
          error = kCgBadHandle;
        }
        return;
      }
      case CGO_ADD: case CGO_SUB: case CGO_MUL: case CGO_DIV: {
        static const int32_t h[] = {kOpAdd, kOpSub, kOpMul, kOpDiv};
        op& o = add(h[in.opcode - CGO_ADD], in, position);
        o.a = resolve(in, 0);
        o.b = resolve(in, 1);
        o.c = resolve(in, 2);
        return;
      }
      case CGO_NEG: {
        op& o = add(kOpNeg, in, position);
        o.a = resolve(in, 0);
        o.c = resolve(in, 2);
        return;
      }
      case CGO_MAX: case CGO_MIN: {
        const bool text = t == CGT_CHAR;
        op& o = add(in.opcode == CGO_MAX ? (text ? kOpMaxC : kOpMaxN) : (text ? kOpMinC : kOpMinN), in, position);
        o.a = resolve(in, 0);
        o.b = resolve(in, 1);
        o.c = resolve(in, 2);
        return;
      }
      case CGO_ISMISS: {
        op& o = add(kOpIsMiss, in, position);
        o.a = resolve(in, 0);
        o.c = resolve(in, 2);
        return;
      }
      case CGO_PUSH: {
        arg g{};
        g.type = t;
        g.by_address = (in.mode & CGM_BY_ADDR) != 0;
        // The value pushed is operand c; its mode bits are those of position 3 or 1.
        cg_instr as_c = in;
        if (in.mode & CGM_IMM_A) as_c.mode |= CGM_IMM_C;
        if (in.mode & CGM_PTR_A) as_c.mode |= CGM_PTR_C;
        g.r = resolve(as_c, 2);
        g.cls = (t == CGT_NUM && !g.by_address) ? 'D' : (t == CGT_INT && !g.by_address) ? 'I' : 'P';
        if (t != CGT_NUM && t != CGT_INT && t != CGT_ADDR && t != CGT_CHAR) error = kCgBadInstruction;
        pending.push_back(g);
        return;
      }
      case CGO_CALL: {
        std::string shape;
        for (const arg& g : pending) shape += g.cls;
        shape += t == CGT_INT ? ":I" : ":V";
        int32_t id = -1;
        for (int32_t k = 0; k < static_cast<int32_t>(sizeof kShapes / sizeof kShapes[0]); ++k)
          if (shape == kShapes[k]) id = k;
        if (id < 0) {
          error = kCgCallShape;
          return;
        }
        void* routine = routine_of(in.a);
        if (t == CGT_INT && in_place(routine, in, position)) {
          pending.clear();
          return;
        }
        op& o = add(kOpCall, in, position);
        o.routine = routine;
        o.shape = id;
        o.first_arg = static_cast<int32_t>(p->args.size());
        o.arg_count = static_cast<int32_t>(pending.size());
        for (const arg& g : pending) p->args.push_back(g);
        pending.clear();
        if (t == CGT_INT) o.c = resolve(in, 2);
        return;
      }
      case CGO_JUMP: {
        if (is_label(in.c)) {
          add(kOpJump, in, position).label = in.c;
        } else {
          op& o = add(kOpJumpVia, in, position);
          o.c = resolve(in, 2);
        }
        return;
      }
      case CGO_JFALSE: case CGO_JTRUE: {
        const bool yes = in.opcode == CGO_JTRUE;
        op& o = add(t == CGT_INT ? (yes ? kOpJtI : kOpJfI) : (yes ? kOpJtN : kOpJfN), in, position);
        o.a = resolve(in, 0);
        o.label = in.c;
        if (t != CGT_INT && t != CGT_NUM) error = kCgBadInstruction;
        return;
      }
      case CGO_JEQ: case CGO_JNE: case CGO_JGE: case CGO_JGT: case CGO_JLE: case CGO_JLT: {
        // Masks over less (1), equal (2), greater (4).
        static const int32_t mask[] = {2, 5, 6, 4, 3, 1};
        // The test of a function's code for 0 just after it was done in place becomes
        // that operation's own jump.
        if (in.opcode == CGO_JEQ && t == CGT_INT && (in.mode & CGM_IMM_B) != 0 && in.b == 0 && !p->ops.empty() &&
            (p->ops.back().handler == table[kOpMod] || p->ops.back().handler == table[kOpUnary]) &&
            p->ops.back().label < 0 &&
            !marked(static_cast<int32_t>(p->ops.size()))) {
          const ref tested = resolve(in, 0);
          if (tested.ind == 0 && tested.p == p->ops.back().c.p) {
            p->ops.back().label = in.c;
            return;
          }
        }
        op& o = add(t == CGT_CHAR ? kOpCmpC : t == CGT_INT ? kOpCmpI : kOpCmpN, in, position);
        o.a = resolve(in, 0);
        o.b = resolve(in, 1);
        o.n = mask[in.opcode - CGO_JEQ];
        o.label = in.c;
        return;
      }
      case CGO_RETURN: {
        if (t == CGT_INT) {
          op& o = add(kOpReturnIf, in, position);
          o.a = resolve(in, 0);
          o.c = resolve(in, 2);
        } else {
          op& o = add(kOpReturn, in, position);
          o.n = in.c;
        }
        return;
      }
      case CGO_AREA: {
        area ar{};
        if (in.mode & CGM_IMM_A) {
          ar.base = reinterpret_cast<char*>(static_cast<intptr_t>(in.a));
          ar.own = 1;
        } else {
          cg_instr plain = in;
          plain.mode &= ~(CGM_PTR_A | CGM_OWN_A);
          ar.base = resolve(plain, 0).p;
          ar.own = (in.mode & CGM_OWN_A) != 0 ? 1 : 0;
        }
        ar.offset = in.b;
        ar.length = in.c;
        areas.push_back(ar);
        return;
      }
      case CGO_ADDR: {
        op& o = add(kOpAddr, in, position);
        cg_instr plain = in;
        plain.mode &= ~CGM_PTR_A;
        o.a = resolve(plain, 0);
        // An object names a word that holds the address meant, unless 0x1000 asks for
        // the storage's own address.
        o.a.ind = handle_class(in.a) == kObjectClass && (in.mode & (CGM_OWN_A | CGM_IMM_A)) == 0 ? 1 : 0;
        o.n = in.b;
        o.c = resolve(in, 2);
        return;
      }
      case CGO_MOVE: {
        int32_t h = t == CGT_ADDR ? kOpMovP : t == CGT_INT ? kOpMovI : t == CGT_CHAR ? kOpMovC
                  : t == CGT_NUM ? kOpMovN : t == CGT_LABEL ? kOpMovL : t == CGT_BYTES ? kOpMovShort : -1;
        if (h < 0) {
          error = kCgBadInstruction;
          return;
        }
        op& o = add(h, in, position);
        if (h == kOpMovI && in_call_word != nullptr) {
          // Until a call sets the in-call flag again, its clearings are taken out.
          const ref target = resolve(in, 2);
          if (target.ind == 0 && target.p == in_call_word) {
            if ((in.mode & CGM_IMM_A) != 0 && in.a == 0) o.dead = true;
            else in_call_word = nullptr;
          }
        }
        if (t == CGT_LABEL) {
          o.label = in.a;
        } else {
          cg_instr src = in;
          if (t == CGT_ADDR) src.mode &= ~CGM_PTR_A;  // an address moves as the word itself
          o.a = resolve(src, 0);
        }
        o.c = resolve(in, 2);
        o.n = in.b;
        if (t == CGT_BYTES && (in.b < 1 || in.b > 8)) error = kCgBadInstruction;
        return;
      }
      case CGO_COPY: {
        if (areas.size() < 2) {
          error = kCgBadInstruction;
          return;
        }
        op& o = add(t == CGT_NUM ? kOpCopyN : kOpCopyB, in, position);
        const area& s = areas[areas.size() - 2];
        const area& d = areas[areas.size() - 1];
        o.src_base = s.base;
        o.src_own = s.own;
        o.src_offset = s.offset;
        o.src_length = s.length;
        o.dst_base = d.base;
        o.dst_own = d.own;
        o.dst_offset = d.offset;
        o.dst_length = d.length;
        areas.clear();
        if (o.src_length < 0 || o.dst_length < 0 || (t == CGT_NUM && (o.src_length > 8 || o.dst_length > 8)))
          error = kCgBadInstruction;
        return;
      }
      case CGO_CONCAT: {
        op& o = add(kOpConcat, in, position);
        o.a = resolve(in, 0);
        o.b = resolve(in, 1);
        o.c = resolve(in, 2);
        return;
      }
      default:
        error = kCgBadInstruction;
    }
  }
};

}  // namespace

int32_t lower(code_stream* s) {
  cg_program* p = s->program;
  lowering lw{p, nullptr, {}, {}, {}, {}, 0};
  const void* const* table = nullptr;
  execute(p, nullptr, &table);
  lw.table = table;
  p->ops.clear();
  p->ops.reserve(p->written.size() + 1);
  for (size_t i = 0; i < p->written.size() && lw.error == 0; ++i) lw.one(p->written[i], static_cast<int32_t>(i));
  if (lw.error != 0) return lw.error;
  if (!lw.pending.empty()) return kCgBadInstruction;
  cg_instr end{};
  lw.add(kOpEnd, end, static_cast<int32_t>(p->written.size()));
  std::vector<int32_t*> marks;
  for (auto& [label, at] : lw.label_at) marks.push_back(&at);
  for (auto& [object, at] : lw.entries) marks.push_back(&at);
  fold(p, marks);
  for (op& o : p->ops) {
    if (o.label < 0) continue;
    auto it = lw.label_at.find(o.label);
    if (it == lw.label_at.end()) return kCgUnbound;
    o.target = &p->ops[static_cast<size_t>(it->second)];
  }
  for (const auto& [object, at] : lw.entries) {
    const op* code = &p->ops[static_cast<size_t>(at)];
    std::memcpy(p->objects[static_cast<size_t>(object)], &code, sizeof code);
  }
  return 0;
}

}  // namespace qen::host::cg
