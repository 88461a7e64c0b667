// Compact tree prints for the parser tests: "(KIND child child ...)" with "-" for an empty
// slot and leaves as KIND:value.
#pragma once
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "host/sqlsvc/nodes.h"
#include "records/sql_node.h"

namespace parser_test {

// Turns a parse tree into one line of text, so that a test can compare a whole tree with a string
// literal. The printer walks the tree depth first, takes the tag of each node from a table keyed
// by kind number, and adds the contents of those leaves it knows how to show. Numeric literals go
// through a formatter of their own, because missing values are stored as special NaN patterns.
inline const char* kind_name(uint16_t kind) {
  static const std::map<int, const char*> names = {
      {0, "NULL"}, {1, "NAME"}, {2, "LITN"}, {3, "LITC"}, {4, "FNAM"}, {5, "STAR"}, {6, "USER"}, {7, "TABL"},
      {8, "WNAM"}, {9, "ANAM"}, {10, "LABL"}, {11, "HNAM"}, {12, "SUBQ"}, {13, "SUBP"}, {14, "SYM"}, {15, "BYNM"},
      {16, "JTAG"}, {17, "UNDO"}, {18, "CLR"}, {19, "FMT"}, {20, "NTGR"}, {21, "FUNC"}, {22, "DREF"}, {23, "SOBT"},
      {24, "SAY"}, {25, "EXTL"}, {26, "XNAM"}, {27, "EXTQ"}, {28, "CMSG"}, {29, "CMTN"}, {30, "CMTU"}, {31, "UNAM"},
      {50, "TDOT"}, {51, "VDOT"}, {52, "ALIA"}, {70, "SAME"}, {95, "VIEW"}, {96, "ILVW"}, {97, "EXTR"}, {100, "UNIO"},
      {101, "UALL"}, {102, "XCPT"}, {103, "XALL"}, {104, "NSCT"}, {105, "NALL"}, {106, "OTRU"}, {122, "SRC"}, {123, "FIL"},
      {124, "JOIN"}, {125, "UNIQ"}, {126, "AGGR"}, {127, "SORT"}, {128, "OTRJ"}, {129, "STJ"}, {130, "SOB"}, {131, "EMTY"},
      {150, "SLCT"}, {151, "SELU"}, {161, "FCAT"}, {162, "REPS"}, {180, "OBJ"}, {181, "FROM"}, {182, "GRP"}, {183, "INTO"},
      {184, "SALL"}, {185, "SANY"}, {200, "EXST"}, {201, "NEXS"}, {220, "LOR"}, {221, "LAND"}, {222, "LNOT"}, {240, "INOT"},
      {241, "IN"}, {242, "NIN"}, {243, "BETW"}, {244, "NBTW"}, {245, "LIKE"}, {246, "NLKE"}, {247, "CONT"}, {248, "NCON"},
      {249, "ISNL"}, {250, "NTNL"}, {251, "TIN"}, {252, "TNIN"}, {253, "INX"}, {254, "NINX"}, {255, "SDX"}, {256, "NSDX"},
      {260, "CEQ"}, {261, "CNE"}, {262, "CLT"}, {263, "CLE"}, {264, "CGT"}, {265, "CGE"}, {270, "CTEQ"}, {271, "CTNE"},
      {272, "CTLT"}, {273, "CTLE"}, {274, "CTGT"}, {275, "CTGE"}, {280, "AADD"}, {281, "ASUB"}, {282, "AMUL"}, {283, "ADIV"},
      {284, "ANEG"}, {285, "APOW"}, {286, "APOS"}, {300, "CONC"}, {305, "MIN"}, {306, "MAX"}, {310, "SWIT"}, {312, "CASE"},
      {313, "WHEN"}, {320, "FLST"}, {321, "FALL"}, {322, "FDIS"}, {323, "FCOA"}, {324, "FTRN"}, {325, "FSUB"}, {326, "FLUP"},
      {327, "FLLO"}, {328, "TRL"}, {329, "LEAD"}, {330, "BOTH"}, {340, "LTON"}, {341, "XTOC"}, {342, "XTOL"}, {360, "RANB"},
      {361, "RANL"}, {362, "RANH"}, {363, "RANN"}, {380, "SET"}, {381, "CMPS"}, {382, "SPRD"}, {500, "CLST"}, {501, "ASGN"},
      {502, "SUBC"}, {503, "ALST"}, {504, "ERLY"}, {505, "OBJE"}, {506, "ORDR"}, {507, "SUBA"}, {508, "LKUP"}, {509, "CGEN"},
      {510, "MLST"}, {520, "TLST"}, {521, "SLST"}, {522, "DLST"}, {540, "ASC"}, {541, "DESC"}, {560, "COLN"}, {561, "COLL"},
      {570, "ESC"}, {600, "SSEL"}, {601, "SDRP"}, {602, "SALT"}, {603, "SCRE"}, {604, "SDES"}, {605, "SUPD"}, {606, "SDEL"},
      {607, "SINS"}, {608, "SVW"}, {609, "SVAL"}, {610, "SGRT"}, {611, "SSET"}, {612, "SCMT"}, {613, "SRBK"}, {614, "SCON"},
      {615, "SDIS"}, {616, "SEXE"}, {650, "DTBL"}, {651, "DVEW"}, {652, "DIND"}, {653, "CDEF"}, {654, "CDCH"}, {655, "CDIN"},
      {656, "CDDE"}, {657, "CTBL"}, {658, "CVEW"}, {659, "CUNI"}, {660, "CNNL"}, {661, "CDRL"}, {662, "CLKE"}, {663, "CAS"},
      {664, "DTBC"}, {666, "USET"}, {667, "ICOL"}, {668, "IVAL"}, {669, "CUNX"}, {670, "CIND"}, {671, "CDDT"}, {672, "ALTA"},
      {673, "ALTD"}, {674, "ALTC"}, {675, "ALTF"}, {676, "ALTP"}, {680, "CCHK"}, {681, "CFK"}, {682, "CNNW"}, {683, "CONS"},
      {684, "CPK"}, {690, "ODC"}, {691, "ODR"}, {692, "ODSN"}, {693, "OUC"}, {694, "OUR"}, {695, "OUSN"}, {700, "VWAL"},
      {701, "VWDT"}, {702, "USIN"}, {998, "VEND"},
  };
  auto it = names.find(kind);
  // A kind absent from the table prints as "?", so two different unlisted kinds look the same in a
  // print.
  return it == names.end() ? "?" : it->second;
}

// Gives a missing value as "." or "." plus its letter, and any other number with up to ten
// significant digits.
inline std::string fmt_number(double d) {
  uint64_t bits;
  std::memcpy(&bits, &d, sizeof bits);
  // Sixteen leading one bits occur only in a NaN with its sign bit set, so no finite number or
  // infinity enters this branch.
  if ((bits >> 48) == 0xFFFF) {
    // The next byte is a signed code whose negation indexes kOrder: 0xFE is -2, position 2, and
    // prints "."; 0xFD is -3, position 3, and prints ".A". A code outside the table falls through
    // to the ordinary print.
    int code = static_cast<int8_t>((bits >> 40) & 0xFF);
    static const char kOrder[] = " _.ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    int pos = -code;
    if (pos == 2) return ".";
    if (pos >= 0 && pos < 29) return std::string(".") + kOrder[pos];
  }
  char b[64];
  // Whole values print without a decimal point, 1.0 as "1". Doubles that differ only beyond the
  // tenth digit print alike.
  std::snprintf(b, sizeof b, "%.10g", d);
  return b;
}

// Leaves are handled first and return; only inner nodes reach the loop over children.
inline std::string print(const sql_node* n) {
  if (n == nullptr) return "-";
  std::string k = kind_name(n->kind);
  if (is_leaf(n)) {
    switch (n->kind) {
      case NK_NAME: case NK_ANAM: case NK_FNAM: case NK_XNAM: case NK_HNAM: case NK_UNAM:
      case NK_WNAM:
        // Names carry their own length, so the string is built from pointer and length and does
        // not rely on a terminator.
        return k + ":" + std::string(as_name(n)->name, as_name(n)->length);
      case NK_LITN: {
        std::string r = k + ":" + fmt_number(as_litn(n)->value);
        // The datetime code is added only when it is not zero: value 5 with code 1 gives LITN:5/1.
        if (as_litn(n)->datetime) r += "/" + std::to_string(as_litn(n)->datetime);
        return r;
      }
      case NK_LITC: case NK_LABL:
        // The quotes keep an empty text visible as ''. Quotes inside the text are not doubled.
        return k + ":'" + std::string(as_text(n)->text, as_text(n)->length) + "'";
      case NK_TABL: {
        const leaf_tabl* t = as_tabl(n);
        // The libref is a fixed field of eight characters padded with blanks. The padding is
        // trimmed, and an entirely blank libref prints no prefix, as in TABL:tab.
        std::string lib(t->libref, 8);
        while (!lib.empty() && lib.back() == ' ') lib.pop_back();
        std::string r = k + ":";
        // A physical path takes the place of libref and member; the two forms are never printed
        // together.
        if (t->physical) r += "'" + std::string(t->physical, t->physical_length) + "'";
        else r += (lib.empty() ? "" : lib + ".") + std::string(t->member, t->member_length);
        if (t->options_length) r += "(" + std::string(t->options, t->options_length) + ")";
        // Only the presence of passwords is shown, not their contents.
        if (t->passwords) r += "[pw]";
        return r;
      }
      case NK_SOBT:
        return k + ":" + std::string(as_sobt(n)->name, as_sobt(n)->length);
      case NK_JTAG:
        return k + ":" + std::to_string(as_jtag(n)->code);
      case NK_FMT: {
        const format_spec& f = as_fmt(n)->spec;
        // The width is printed even when it is 0, the decimals only when they are not: width 8
        // with 2 decimals ends in "8.2", width 9 with none in "9.".
        return k + ":" + std::string(f.name, f.name_length) + std::to_string(f.width) + "." +
               (f.decimals ? std::to_string(f.decimals) : "");
      }
      default:
        // Other leaves print their tag alone, so a test cannot tell apart two of the same kind
        // with different contents.
        return k;
    }
  }
  std::string r = "(" + k;
  // An empty slot still yields its "-", so the children after it keep their positions. A node
  // without children prints as its tag in parentheses, as in (OBJ).
  for (int32_t i = 0; i < n->count; ++i) r += " " + print(qen::host::nodes::get(n, i));
  return r + ")";
}

}  // namespace parser_test
