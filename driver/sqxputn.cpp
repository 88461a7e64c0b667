// PUT of a number (`sqxputn`) or of a character value (`sqxputc`) into the result text of
// a PUT call, through the format handle of the call's function-result symbol. Compiled
// code calls them for PUT calls; the format reduction calls them through the export table
// to fold PUT over a literal while the statement is typed.
#include <cstring>

#include "host/abi/m030_formats.h"
#include "host/abi/m030_supervisor.h"
#include "records/global.h"
#include "records/sql_node.h"
#include "records/sql_symbol.h"
#include "driver/sqxdrv.h"
#include "runtime/wzstedit.h"

namespace {

// A failed format is reported once per symbol; the result is blanks.
int32_t put_failed(int32_t code, sql_symbol* symbol, char_descriptor* result) {
  if (symbol->once_flag == 0) {
    symbol->once_flag = 1;
    xprrlog(0, code);
  }
  std::memset(result->text, ' ', result->current_length);
  return -3;
}

int32_t apply(sql_node* call, sql_symbol* symbol, const void* source, int32_t source_length, char_descriptor* result,
              int32_t* produced) {
  bool report = true;
  char justification = 0;
  if (call != nullptr && call->count > 3) report = sqwget(call, 3) == nullptr;
  if (call != nullptr && call->count > 4) {
    const sql_node* j = sqwget(call, 4);
    if (j != nullptr && j->kind == NK_LITC && leaf_text_length(j) > 0) justification = leaf_text_of(j)[0];
  }
  qen::format_request request{source, source_length, result->text, result->declared_length, 0, 0, 0};
  const int32_t rc = xffmt(&request, symbol->word3);
  *produced = request.produced;
  if (rc < 0) {
    if (report) return put_failed(rc, symbol, result);
    std::memset(result->text, ' ', result->declared_length);
    return 0;
  }
  if (justification != 0) wzstjls(result->text, result->declared_length, justification, 0, 0);
  return 0;
}

}  // namespace

int32_t sqxputn(sql_node* call, sql_symbol* symbol, void*, double number, char_descriptor* result) {
  result->current_length = result->declared_length;
  int32_t produced = 0;
  return apply(call, symbol, &number, 8, result, &produced);
}

int32_t sqxputc(sql_node* call, sql_symbol* symbol, const char_descriptor* text, char_descriptor* result) {
  int32_t produced = 0;
  const int32_t rc = apply(call, symbol, text->text, text->current_length, result, &produced);
  if (rc == 0 && produced > 0 && produced <= result->declared_length)
    result->current_length = static_cast<uint16_t>(produced);
  return rc;
}
