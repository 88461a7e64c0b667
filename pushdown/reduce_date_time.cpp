// Folding DATE, TODAY, TIME and DATETIME into literals (`reduce_date_time`). The instant
// is taken once per statement, at the first fold, and kept in the control block: every
// use within one statement sees the same date and time, even across midnight.
// Statement initialisation clears the mark.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "records/sqlgcb.h"
#include "host/abi/m037_nodes.h"
#include "host/abi/m037_services.h"
#include "host/abi/m040_macro.h"
#include "host/abi/m155_datetime.h"
#include "host/abi/m477_sqx.h"
#include "pushdown/put_rewrite.h"
#include "pushdown/reduce_put.h"
#include "records/sql_node.h"

namespace {

// SYS_SQLCONSTDATETIME set to a number that truncates to 0 switches folding off.
bool folding_off(SQLGCB* gcb) {
  if ((gcb->opts.option_bits & OPT_NO_CONST_DATETIME) != 0) return true;
  const char* value = nullptr;
  int32_t length = 0;
  if (xjsymgc(gcb->source_track, "SYS_SQLCONSTDATETIME", 20, &value, &length, 78, 0) <= 0 || value == nullptr)
    return false;
  std::string text(value, static_cast<size_t>(length > 0 ? length : 0));
  xjsymfr(gcb->source_track, value);
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  if (end == text.c_str()) return false;
  while (*end == ' ') ++end;
  return *end == '\0' && std::isfinite(v) && std::trunc(v) == 0;
}

}  // namespace

int32_t reduce_date_time(SQLGCB* gcb, sql_node* call) {
  if (folding_off(gcb)) return 1;
  if (call == nullptr || call->kind != NK_FLST || call->count < 1) return 0;
  const sql_node* leaf = node_child(call, 0);
  if (leaf == nullptr || leaf->kind != NK_SYM || as_sym(leaf)->symbol == nullptr) return 0;
  const sql_symbol* s = as_sym(leaf)->symbol;
  if (s->kind != SYMK_F || s->name_length > 8) return 0;
  char name[9] = "        ";
  std::memcpy(name, s->name, s->name_length);
  for (char& c : name) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
  int32_t which;
  if (std::memcmp(name, "DATE    ", 8) == 0 || std::memcmp(name, "TODAY   ", 8) == 0) which = 0;
  else if (std::memcmp(name, "TIME    ", 8) == 0) which = 1;
  else if (std::memcmp(name, "DATETIME", 8) == 0) which = 2;
  else return 0;
  if (!gcb->datetime_taken) {
    gcb->datetime_constants[0] = static_cast<double>(ztoday());
    gcb->datetime_constants[1] = static_cast<double>(ztime());
    gcb->datetime_constants[2] = wzdttme();
    gcb->datetime_taken = 1;
  }
  put_rewrite::become_leaf(gcb, call, NK_LITN);
  call->type = -8;
  as_litn(call)->value = gcb->datetime_constants[which];
  as_litn(call)->datetime = which == 0 ? LITN_DATE : which == 1 ? LITN_TIME : LITN_DATETIME;
  call->flags |= NF_FOLDED;
  return 1;
}
