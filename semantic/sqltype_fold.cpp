// Compile-time evaluation of function calls (`our_yowcfnc`, `constant_func`): a call of a
// deterministic library function whose arguments are all literals is evaluated once
// while it is typed and becomes a literal in the tree. A call whose evaluation reports
// anything (an error, or a note such as an invalid argument), or whose result is not a
// finite number or a missing value, is left as it is: it runs, and reports, at run time.
#include <cctype>
#include <cmath>
#include <cstring>
#include <vector>

#include "records/sqlgcb.h"
#include "host/abi/m037_nodes.h"
#include "host/abi/m037_services.h"
#include "host/abi/m038_functions.h"
#include "host/abi/m477_sqx.h"
#include "records/global.h"
#include "records/sql_node.h"
#include "pushdown/reduce_put.h"
#include "semantic/sqlrewr.h"
#include "semantic/sqltree.h"
#include "semantic/sqltype.h"

namespace {

bool missing(double v) {
  uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  return (bits >> 48) == 0xFFFF;
}

bool same_upper(const char* name, int32_t length, const char* word) {
  const int32_t n = static_cast<int32_t>(std::strlen(word));
  if (length != n) return false;
  for (int32_t i = 0; i < n; ++i)
    if (std::toupper(static_cast<unsigned char>(name[i])) != word[i]) return false;
  return true;
}

int32_t datetime_kind(const char* name, int32_t length) {
  if (same_upper(name, length, "DATEPART") || same_upper(name, length, "DATEJUL") || same_upper(name, length, "MDY") ||
      same_upper(name, length, "YYQ"))
    return LITN_DATE;
  if (same_upper(name, length, "TIMEPART") || same_upper(name, length, "HMS")) return LITN_TIME;
  if (same_upper(name, length, "DHMS")) return LITN_DATETIME;
  return LITN_NUMBER;
}

struct result {
  bool numeric;
  double number;
  const char* text;
  int32_t length;
};

// Calls the function with the literal arguments: 0, or -3 when the host reported
// anything (the call is then left for run time, which reports it).
int32_t execfunc(SQLGCB* gcb, sql_node* call, sql_symbol* s, result* out) {
  auto* args = static_cast<qen::fn_args*>(s->word1);
  if (args == nullptr) return -3;
  std::vector<double> numbers(static_cast<size_t>(call->count));
  std::vector<qen::fn_text> texts(static_cast<size_t>(call->count));
  for (int32_t i = 1; i < call->count && i < args->count; ++i) {
    sql_node* a = sqwget(call, i);
    if (a->kind == NK_LITN) {
      numbers[static_cast<size_t>(i)] = as_litn(a)->value;
      args->slot[i].value = &numbers[static_cast<size_t>(i)];
    } else {
      qen::fn_text& t = texts[static_cast<size_t>(i)];
      t.length = static_cast<uint16_t>(leaf_text_length(a));
      t.capacity = t.length;
      t.text = const_cast<char*>(leaf_text_of(a));
      args->slot[i].value = &t;
    }
  }
  int32_t rc;
  if (s->symbol_class == FCLASS_NUM) {
    double value = qen::binding::g_global != nullptr ? qen::binding::g_global->std_missing : 0;
    rc = xfxfn(gcb->host_task, s->word3, args, &value);
    *out = {true, value, nullptr, 0};
  } else {
    const int32_t capacity = call->type > 0 ? call->type : 1;
    auto* text = static_cast<char*>(sqlmem(gcb, capacity, 2));
    qen::fn_text t{static_cast<uint16_t>(capacity), static_cast<uint16_t>(capacity), text};
    rc = xfxfn(gcb->host_task, s->word3, args, &t);
    *out = {false, 0, text, t.length <= capacity ? t.length : capacity};
  }
  // The argument block is the call's own, used again at run time: no literal's address
  // stays in it.
  for (int32_t i = 1; i < call->count && i < args->count; ++i) args->slot[i].value = nullptr;
  return rc != 0 ? -3 : 0;
}

}  // namespace

int32_t constant_func(SQLGCB* gcb, sql_node* call, const char* name, int32_t length) {
  sql_node* leaf = call->count > 0 ? sqwget(call, 0) : nullptr;
  sql_symbol* s = leaf != nullptr && leaf->kind == NK_SYM ? as_sym(leaf)->symbol : nullptr;
  if (s == nullptr || s->kind != SYMK_F || (s->symbol_class != FCLASS_NUM && s->symbol_class != FCLASS_CHAR))
    return 0;
  int32_t code = 0;
  if (sqlsafe(gcb, leaf, &code) == 0 || code != 0) {
    // DATE, TODAY, TIME and DATETIME are not deterministic, yet fold once per statement.
    reduce_date_time(gcb, call);
    return 0;
  }
  for (int32_t i = 1; i < call->count; ++i) {
    sql_node* a = sqwget(call, i);
    if (a == nullptr || (a->kind != NK_LITN && a->kind != NK_LITC)) return 0;
  }
  if (sqldsfn(gcb, call) != 0) return 0;
  result r{};
  if (execfunc(gcb, call, s, &r) != 0) return 0;
  if (r.numeric && !std::isfinite(r.number) && !missing(r.number)) return 0;
  // The call becomes the literal; its arguments go with it.
  for (int32_t i = 0; i < call->count; ++i) {
    sql_node* c = sqwget(call, i);
    if (c != nullptr) sqlfret(gcb, &c);
  }
  std::memset(call->child, 0, sizeof call->child);
  call->continuation = nullptr;
  std::memset(leaf_payload(call), 0, kLeafPayloadBytes);
  xowxtgi(&call->tags);
  if (r.numeric) {
    call->kind = NK_LITN;
    as_litn(call)->value = r.number;
    as_litn(call)->datetime = datetime_kind(name, length);
    call->type = -8;
  } else {
    call->kind = NK_LITC;
    const int32_t n = r.length > 0 ? r.length : 1;
    leaf_text* t = as_text(call);
    char* place = n < kLeafInlineText ? t->inline_text : static_cast<char*>(sqlmem(gcb, n + 1, 2));
    if (r.length > 0) std::memcpy(place, r.text, static_cast<size_t>(r.length));
    else place[0] = ' ';
    t->text = place;
    t->length = static_cast<int16_t>(n);
    call->type = static_cast<int16_t>(n);
  }
  call->flags |= NF_FOLDED;
  return 1;
}

int32_t our_yowcfnc(SQLGCB* gcb, sql_node* call, const char* name, int32_t length) {
  return constant_func(gcb, call, name, length);
}
