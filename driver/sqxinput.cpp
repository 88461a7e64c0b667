// INPUT of a text into a number (`inputnum`) or into a text (`inputchar`), called by
// compiled code for INPUT calls, through the informat handle of the call's
// function-result symbol. The text is read over at most the informat's width, as the
// interpreter reads it.
//
// A text the informat cannot read (a positive code) gives what the informat stored, the
// missing value or blanks, and no note: compiled code goes on at once. A failing informat
// (a negative code) is reported once for the statement when the call has no
// error-control argument (an informat that cannot be found as the function note of code
// 120837) and the result is missing or blank; with an error-control argument the failure
// is silent. The routine's result is func_rc's: -3 after a failure the informat itself
// raised, which ends the routine as it ends the interpreted clause.
#include <cstring>

#include "driver/sqxdrv.h"
#include "host/abi/m030_formats.h"
#include "records/sql_node.h"
#include "records/sql_symbol.h"
#include "records/value_cell.h"

int32_t func_rc(int32_t code, sql_symbol* function, void* result);

namespace {

constexpr int32_t kInformatUnknownNote = 120837;

// The width and decimals the text is read with: the call's own, else the symbol's.
void read_settings(const sql_symbol* symbol, const format_spec* written, qen::format_request* request) {
  int32_t width = symbol->format.width, decimals = symbol->format.decimals;
  if (written != nullptr && written->width > 0) width = written->width;
  if (written != nullptr && written->decimals > 0) decimals = written->decimals;
  request->width = width;
  request->decimals = decimals > 0 ? decimals : 0;
}

// A negative code: reported unless the call carries an error-control argument (then the
// result is only replaced).
int32_t failed(sql_node* call, sql_symbol* symbol, int32_t code, void* result, void (*replace)(void*)) {
  replace(result);
  if (call == nullptr || call->count != 3) return 0;
  const uint32_t masked = static_cast<uint32_t>(code) & kCodeMask;
  if (masked == static_cast<uint32_t>(qen::kFormatNotFound) || masked == static_cast<uint32_t>(qen::kInformatNotFound))
    code = kInformatUnknownNote;
  return func_rc(code, symbol, result);
}

}  // namespace

int32_t inputnum(sql_node* call, sql_symbol* symbol, const format_spec* written, const char_descriptor* text,
                 double* result) {
  qen::format_request request{text->text, text->current_length, result, 8, 0, 0, 0};
  read_settings(symbol, written, &request);
  const int32_t rc = xffmt(&request, symbol->word3);
  if (rc >= 0) return 0;
  return failed(call, symbol, rc, result, [](void* r) { *static_cast<double*>(r) = standard_missing(); });
}

int32_t inputchar(sql_node* call, sql_symbol* symbol, const format_spec* written, const char_descriptor* text,
                  char_descriptor* result) {
  qen::format_request request{text->text, text->current_length, result->text, result->declared_length, 0, 0, 0};
  read_settings(symbol, written, &request);
  const int32_t rc = xffmt(&request, symbol->word3);
  if (rc >= 0) {
    result->current_length = result->declared_length;
    return 0;
  }
  return failed(call, symbol, rc, result, [](void* r) {
    auto* d = static_cast<char_descriptor*>(r);
    std::memset(d->text, ' ', d->declared_length);
    d->current_length = d->declared_length;
  });
}
