// The statement tree node (`sql_node`), its leaf payloads and the node-kind vocabulary.
// Every module walks the same trees: the parser builds them through the node services of
// module 37, the passes rewrite them in place, the planner hangs step records on them.
// The record is a plain standard-layout struct; leaves keep their value from the `count`
// word on (the payload area, 128 bytes up to `continuation`), read through the typed
// views below.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "records/ds_ref.h"      // tagset_bits, ds_ref, table_ident
#include "records/sql_symbol.h"  // sql_symbol, format_spec

inline constexpr int32_t kNodeSlots = 15;       // child slots per block
inline constexpr int32_t kLeafPayloadBytes = 128;  // `count` .. end of child[14]
inline constexpr int32_t kLeafInlineText = 48;  // inline text of LITC/LABL/EXTQ/CMSG, NUL included

struct sql_node {
  uint16_t kind;          // node kind (NK_*); a leaf exactly when kind <= NK_LFHI
  int16_t type;           // <0 numeric of that many bytes, >0 character length, 0 untyped, -99 error
  int16_t scratch;        // per-pass scratch (the interpreter's child index)
  uint16_t reserved0;
  uint32_t flags;
  uint32_t flags2;
  void* link;             // steps: QxSt; expressions: parent; TABL as parsed: library context
  void* code_thread;      // compiled code of the expression, or null
  int32_t count;          // inner nodes: number of children (all blocks)
  int32_t reserved1;
  sql_node* child[kNodeSlots];
  sql_node* continuation;  // next block (children 15..29, ...) or the extra pointer
  tagset_bits tags;        // table numbers the subtree refers to
  void* extra;             // ILVW: table_ident; view association when flags & NF_VIEW_ASSOC
};

namespace qen {
using ::sql_node;
}

// Shared flag bits (the others are private to the passes that set them).
enum : uint32_t {
  NF_VIEW_ASSOC = 0x80,       // `extra` holds a view association
  NF_DBMS_FUNCTION = 0x10000,  // FLST: a function only the external database has (typing)
  NF_FOLDED = 0x80000,        // value folded to a constant before run time
  NF_UPDATE_VIEW = 0x200000,  // TABL: a table under a view opened for update through the view engine
  NF_TARGET_REFUSED = 0x800000,  // TABL: the statement naming it is refused
  NF_GENERATION = 0x1000000,     // TABL: a generation number was given
  NF_NAME_REFUSED = 0x2000000,   // TABL: the name itself is refused
  NF_INNER_WRITTEN = 0x20000000, // JOIN: written with INNER JOIN (never flattened)
};
enum : uint32_t {
  NF2_DBKEY_SCAN = 0x1000000,  // condition of a table scan of a DBKEY merge join
  NF2_NULLIF = 0x2000000,      // FCOA: written as NULLIF (typed as COALESCE, evaluated as NULLIF)
  NF2_LITERAL_ROWS = 0x4000000,  // IVAL: every value is a literal; tree walks skip the rows
  NF2_DIVISION_NOTED = 0x40000000,  // ADIV: its division by zero has been noted
  NF2_OVERFLOW_NOTED = 0x20000000,  // arithmetic: its result past the largest number has been noted
  NF2_FUNCTION_NOTED = 0x10000000,  // function call in the host's WHERE: its invalid argument has been noted
};

// Node kinds and range markers. Markers repeat the codes of the kinds they bound.
enum : uint16_t {
  // leaves
  NK_NULL = 0, NK_NAME = 1, NK_LITN = 2, NK_LITC = 3, NK_FNAM = 4, NK_STAR = 5, NK_USER = 6,
  NK_TABL = 7, NK_WNAM = 8, NK_ANAM = 9, NK_LABL = 10, NK_HNAM = 11, NK_SUBQ = 12,
  NK_SUBP = 13, NK_SYM = 14, NK_BYNM = 15, NK_JTAG = 16, NK_UNDO = 17, NK_CLR = 18,
  NK_FMT = 19, NK_NTGR = 20, NK_FUNC = 21, NK_DREF = 22, NK_SOBT = 23, NK_SAY = 24,
  NK_EXTL = 25, NK_XNAM = 26, NK_EXTQ = 27, NK_CMSG = 28, NK_CMTN = 29, NK_CMTU = 30,
  NK_UNAM = 31,
  NK_LFLO = 0, NK_LFHI = 35,
  // qualified names
  NK_TDOT = 50, NK_VDOT = 51, NK_ALIA = 52, NK_SAME = 70,
  // steps
  NK_VIEW = 95, NK_ILVW = 96, NK_EXTR = 97,
  NK_UNIO = 100, NK_UALL = 101, NK_XCPT = 102, NK_XALL = 103, NK_NSCT = 104, NK_NALL = 105,
  NK_OTRU = 106,
  NK_SETL = 100, NK_SETH = 106,
  NK_SRC = 122, NK_FIL = 123, NK_JOIN = 124, NK_UNIQ = 125, NK_AGGR = 126, NK_SORT = 127,
  NK_OTRJ = 128, NK_STJ = 129, NK_SOB = 130, NK_EMTY = 131, NK_SLCT = 150, NK_SELU = 151,
  NK_FCAT = 161, NK_REPS = 162,
  NK_STLO = 95, NK_STHI = 162,
  // clause lists
  NK_OBJ = 180, NK_FROM = 181, NK_GRP = 182, NK_INTO = 183, NK_SALL = 184, NK_SANY = 185,
  // expressions
  NK_EXST = 200, NK_NEXS = 201,
  NK_LOR = 220, NK_LAND = 221, NK_LNOT = 222,
  NK_LGLO = 220, NK_LGHI = 222,
  NK_INOT = 240, NK_IN = 241, NK_NIN = 242, NK_BETW = 243, NK_NBTW = 244, NK_LIKE = 245,
  NK_NLKE = 246, NK_CONT = 247, NK_NCON = 248, NK_ISNL = 249, NK_NTNL = 250, NK_TIN = 251,
  NK_TNIN = 252, NK_INX = 253, NK_NINX = 254, NK_SDX = 255, NK_NSDX = 256,
  NK_ISLO = 240, NK_ISHI = 256,
  NK_CEQ = 260, NK_CNE = 261, NK_CLT = 262, NK_CLE = 263, NK_CGT = 264, NK_CGE = 265,
  NK_CLO = 260, NK_CHI = 265,
  NK_CTEQ = 270, NK_CTNE = 271, NK_CTLT = 272, NK_CTLE = 273, NK_CTGT = 274, NK_CTGE = 275,
  NK_CTLO = 270, NK_CTHI = 275,
  NK_BOLO = 200, NK_BOHI = 275,
  NK_AADD = 280, NK_ASUB = 281, NK_AMUL = 282, NK_ADIV = 283, NK_ANEG = 284, NK_APOW = 285,
  NK_APOS = 286,
  NK_ARLO = 280, NK_ARHI = 286,
  NK_CONC = 300, NK_MIN = 305, NK_MAX = 306, NK_SWIT = 310, NK_CASE = 312, NK_WHEN = 313,
  NK_FLST = 320, NK_FALL = 321, NK_FDIS = 322, NK_FCOA = 323, NK_FTRN = 324, NK_FSUB = 325,
  NK_FLUP = 326, NK_FLLO = 327, NK_TRL = 328, NK_LEAD = 329, NK_BOTH = 330,
  NK_LTON = 340, NK_XTOC = 341, NK_XTOL = 342,
  NK_XLO = 340, NK_XHI = 342,
  NK_RANB = 360, NK_RANL = 361, NK_RANH = 362, NK_RANN = 363,
  NK_SET = 380, NK_CMPS = 381, NK_SPRD = 382,
  NK_EXLO = 200, NK_EXHI = 382,
  // items
  NK_CLST = 500, NK_ASGN = 501, NK_SUBC = 502, NK_ALST = 503, NK_ERLY = 504, NK_OBJE = 505,
  NK_ORDR = 506, NK_SUBA = 507, NK_LKUP = 508, NK_CGEN = 509, NK_MLST = 510, NK_TLST = 520,
  NK_SLST = 521, NK_DLST = 522, NK_ASC = 540, NK_DESC = 541, NK_COLN = 560, NK_COLL = 561,
  NK_ESC = 570,
  NK_OPLO = 100, NK_OPHI = 570,
  // statements
  NK_SSEL = 600, NK_SDRP = 601, NK_SALT = 602, NK_SCRE = 603, NK_SDES = 604, NK_SUPD = 605,
  NK_SDEL = 606, NK_SINS = 607, NK_SVW = 608, NK_SVAL = 609, NK_SGRT = 610, NK_SSET = 611,
  NK_SCMT = 612, NK_SRBK = 613, NK_SCON = 614, NK_SDIS = 615, NK_SEXE = 616,
  NK_STML = 600, NK_STMH = 616,
  // definition items
  NK_DTBL = 650, NK_DVEW = 651, NK_DIND = 652, NK_CDEF = 653, NK_CDCH = 654, NK_CDIN = 655,
  NK_CDDE = 656, NK_CTBL = 657, NK_CVEW = 658, NK_CUNI = 659, NK_CNNL = 660, NK_CDRL = 661,
  NK_CLKE = 662, NK_CAS = 663, NK_DTBC = 664, NK_USET = 666, NK_ICOL = 667, NK_IVAL = 668,
  NK_CUNX = 669, NK_CIND = 670, NK_CDDT = 671, NK_ALTA = 672, NK_ALTD = 673, NK_ALTC = 674,
  NK_ALTF = 675, NK_ALTP = 676, NK_CCHK = 680, NK_CFK = 681, NK_CNNW = 682, NK_CONS = 683,
  NK_CPK = 684, NK_ODC = 690, NK_ODR = 691, NK_ODSN = 692, NK_OUC = 693, NK_OUR = 694,
  NK_OUSN = 695, NK_VWAL = 700, NK_VWDT = 701, NK_USIN = 702,
  NK_VEND = 998,
};

// Join codes of a JTAG leaf: kind + 10 (standard missing-value rules) + 100 NATURAL / 200 UNION.
enum : int32_t {
  JT_INNER = 0, JT_LEFT = 1, JT_RIGHT = 2, JT_FULL = 3,
  JT_ANSIMISS = 10, JT_NATURAL = 100, JT_UNION = 200,
};

// Date/time kind word of a LITN leaf.
enum : int32_t { LITN_NUMBER = 0, LITN_DATE = 1, LITN_TIME = 2, LITN_DATETIME = 3 };

inline bool is_leaf_kind(uint16_t kind) { return kind <= NK_LFHI; }
inline bool is_leaf(const sql_node* n) { return n->kind <= NK_LFHI; }
// Kind-0 nodes also serve as plain holders of children (the node services store and read
// their children); every other leaf kind never has any, whatever its count word holds.
inline bool holds_children(const sql_node* n) { return n->kind == NK_NULL || n->kind > NK_LFHI; }
// A VALUES list marked as all literals: the walks of the passes do not enter its rows.
inline bool literal_rows_marked(const sql_node* n) { return (n->flags2 & NF2_LITERAL_ROWS) != 0; }
inline bool kind_in(uint16_t kind, uint16_t lo, uint16_t hi) { return kind >= lo && kind <= hi; }

// Inline reader for a child known to be below 15 (sqwget walks the continuation chain).
inline sql_node* node_child(const sql_node* n, int32_t i) {
  if (n == nullptr || !holds_children(n) || i < 0 || i >= kNodeSlots || i >= n->count) return nullptr;
  return n->child[i];
}

// Block k (0 the node itself) of a node's chain of continuation blocks, null on a broken
// chain. The block last reached is remembered per node (for a few nodes at a time, so that
// moving items from one long list to another keeps both): reading a long list child by
// child, or appending to it, walks from there instead of from the node, so that a pass
// over a list costs its length rather than its square. A remembered block serves only the
// same node with the same first continuation block, no fewer children, and the same first
// child in that block (a node rebuilt in place fails one of these); the process is
// single-threaded.
inline sql_node* chain_block(const sql_node* n, int32_t k) {
  struct remembered {
    const sql_node* node;
    const sql_node* first;
    int32_t count;
    int32_t index;
    sql_node* block;
    const sql_node* probe;
  };
  static remembered table[16]{};
  const sql_node* b = n;
  int32_t at = 0;
  if (k < 2) {
    for (; at < k && b != nullptr; ++at) b = b->continuation;
    return const_cast<sql_node*>(b);
  }
  const auto address = reinterpret_cast<uintptr_t>(n);
  remembered& last = table[((address >> 4) ^ (address >> 10)) & 15];
  if (last.node == n && last.first == n->continuation && last.count <= n->count && last.index <= k &&
      last.block->child[0] == last.probe) {
    b = last.block;
    at = last.index;
  }
  for (; at < k && b != nullptr; ++at) b = b->continuation;
  auto* block = const_cast<sql_node*>(b);
  if (block != nullptr) last = {n, n->continuation, n->count, k, block, block->child[0]};
  return block;
}

// ---- leaf payloads (from `count` on) -------------------------------------------------
// Each view is laid over the payload area; they are declared may_alias because the same
// bytes are also the `count` and `child` words of the record. Decisions on the layouts:
// name leaves keep a signed 16-bit length and a signed 32-bit number word (column numbers
// go there) [Q9]; the TABL's 36-byte record is the password block of three {kind, 8-byte
// value} entries, behind a pointer [Q4], and its generation number and two reference
// words follow the physical name [Q5]; SOBT holds name, length, alias and numbers in the
// order of leaf_sobt [Q10]; FMT is a format_spec [Q11]; SYM's row number is 16 bits [Q12].
#define QEN_LEAF __attribute__((may_alias))

// Password (open-attribute) record of a table name: read, write and alter entries; an
// entry is set when its kind word is nonzero.
struct open_attribute_entry {
  int32_t kind;
  char value[8];
};
struct open_attributes {
  open_attribute_entry entry[3];  // 0 read, 1 write, 2 alter
};
static_assert(sizeof(open_attributes) == 36, "open-attribute record is 36 bytes");

struct QEN_LEAF leaf_litn {  // LITN
  double value;
  int32_t datetime;  // LITN_NUMBER .. LITN_DATETIME
};

struct QEN_LEAF leaf_text {  // LITC, LABL, EXTQ, CMSG
  char* text;        // may point at inline_text (a node copy re-points it)
  int16_t length;
  char inline_text[kLeafInlineText];
};

struct QEN_LEAF leaf_name {  // NAME, ANAM, WNAM, FNAM, XNAM, UNAM, HNAM, FUNC
  void* value;       // NAME: the ds_ref once known; 0 as parsed
  char name[34];     // up to 32 characters, NUL after the name (FNAM is compared with it)
  int16_t length;
  int32_t number;    // item / sequence / column number; its sign is a flag
  int32_t generated; // generated-name flag (parser: 0)
  void* word1;       // FUNC: argument descriptor
  void* word2;       // FUNC: the F symbol
};

struct QEN_LEAF leaf_sym {  // SYM
  sql_symbol* symbol;
  int32_t offset;     // byte offset of the column in its row (buffer binding)
  int16_t row;        // row number 0..7 (buffer binding)
  uint16_t length;
  uint16_t type_code; // 1 numeric, 2 character
  uint16_t reserved;
  uint32_t flags;
};

struct QEN_LEAF leaf_subp {  // SUBP
  int16_t column;  // from 1, among the correlation columns of the enclosing query
};

struct QEN_LEAF leaf_tabl {  // TABL (link word: library context, or null)
  ds_ref* ref;               // after binding
  char libref[8];            // blank padded; a leading blank = default library
  char member[32];
  int16_t member_length;
  uint16_t options_length;   // data-set options text (passwords removed)
  const char* options;       // not NUL-terminated
  open_attributes* passwords;  // null when the name carried none
  const char* physical;      // quoted physical name, or null
  int32_t physical_length;
  int32_t generation;        // GENNUM= of DROP INDEX etc., 0 when none
  int32_t ref1;              // reference words (0 as parsed)
  int32_t ref2;
};

struct QEN_LEAF leaf_sobt {  // SOBT (its own tag set is the node's `tags`)
  char name[34];
  int16_t length;
  int16_t alias_length;
  int16_t table_number;      // the statement's table number (resolution)
  const char* alias;
  int32_t dictionary;        // dictionary-table number from 1
};

struct QEN_LEAF leaf_jtag {  // JTAG (the preserved side's tag set is the node's `tags`)
  int32_t code;              // JT_* sum
  int16_t markers;           // 0x1 first, 0x2 anti, 0x4 only_one
  int16_t number;
  sql_node* conjuncts;       // LAND list of moved ON conjuncts, or null
};

struct QEN_LEAF leaf_fmt {  // FMT
  format_spec spec;          // no name: name_length 0; absent width/decimals: 0
};

struct QEN_LEAF leaf_extl {  // EXTL (CONNECTION TO source)
  const char* dbms;
  int16_t dbms_length;
  int16_t connection_length;
  int32_t options_length;
  const char* connection;
  const char* options;       // as written; printers show it through the blotting service
  const char* query;
  int32_t query_length;
  int16_t alias_length;      // 0 = none
  char alias[34];
};

#undef QEN_LEAF

static_assert(offsetof(sql_node, continuation) - offsetof(sql_node, count) == kLeafPayloadBytes);
static_assert(sizeof(leaf_name) <= kLeafPayloadBytes && sizeof(leaf_tabl) <= kLeafPayloadBytes &&
              sizeof(leaf_text) <= kLeafPayloadBytes && sizeof(leaf_extl) <= kLeafPayloadBytes &&
              sizeof(leaf_sym) <= kLeafPayloadBytes && sizeof(leaf_sobt) <= kLeafPayloadBytes);

inline void* leaf_payload(sql_node* n) { return &n->count; }
inline const void* leaf_payload(const sql_node* n) { return &n->count; }

#define QEN_LEAF_ACCESS(fn, T)                                                     \
  inline T* fn(sql_node* n) { return static_cast<T*>(leaf_payload(n)); }           \
  inline const T* fn(const sql_node* n) { return static_cast<const T*>(leaf_payload(n)); }
QEN_LEAF_ACCESS(as_litn, leaf_litn)
QEN_LEAF_ACCESS(as_text, leaf_text)
QEN_LEAF_ACCESS(as_name, leaf_name)
QEN_LEAF_ACCESS(as_sym, leaf_sym)
QEN_LEAF_ACCESS(as_subp, leaf_subp)
QEN_LEAF_ACCESS(as_tabl, leaf_tabl)
QEN_LEAF_ACCESS(as_sobt, leaf_sobt)
QEN_LEAF_ACCESS(as_jtag, leaf_jtag)
QEN_LEAF_ACCESS(as_fmt, leaf_fmt)
QEN_LEAF_ACCESS(as_extl, leaf_extl)
#undef QEN_LEAF_ACCESS

// Leaf helpers. Names longer than 32 characters are cut (the parser reports them first).
inline void leaf_set_name(sql_node* n, const char* text, int32_t length) {
  leaf_name* p = as_name(n);
  if (length < 0) length = 0;
  if (length > 32) length = 32;
  std::memset(p->name, 0, sizeof p->name);
  if (length > 0) std::memcpy(p->name, text, static_cast<size_t>(length));
  p->length = static_cast<int16_t>(length);
}

inline double leaf_number(const sql_node* n) { return as_litn(n)->value; }
inline const char* leaf_text_of(const sql_node* n) { return as_text(n)->text; }
inline int32_t leaf_text_length(const sql_node* n) { return as_text(n)->length; }
inline bool leaf_text_inline(const sql_node* n) {
  return as_text(n)->text == as_text(n)->inline_text;
}

// The symbol an M symbol stands for: the column it carries up, named by the SYM node in
// its third word; null for any other symbol.
inline sql_symbol* stood_for(const sql_symbol* m) {
  if (m == nullptr || m->kind != SYMK_M || m->word3 == nullptr) return nullptr;
  const auto* n = static_cast<const sql_node*>(m->word3);
  return n->kind == NK_SYM ? as_sym(n)->symbol : nullptr;
}
