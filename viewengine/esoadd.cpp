// The host's requests that change an open view (`esoadd`, `esoupd`, `esodel`,
// `esoforc`, `esoreca`): each runs the matching slot of the view's driver through the
// execution entry. Only the update driver, installed on a view opened for update whose
// plan can be updated, serves them; a view opened for input refuses them.
#include "records/esdcb.h"
#include "viewengine/esdcb_access.h"
#include "viewengine/esengine.h"

namespace {

using namespace qen::esql;

constexpr int32_t kOpUpdate = 39;
constexpr int32_t kOpAdd = 40;
constexpr int32_t kOpDelete = 41;
constexpr int32_t kOpRecalculate = 42;
constexpr int32_t kOpForce = 43;
constexpr uint32_t kOpenInput = 0x1;
constexpr uint8_t kQuietRecalculate = 0x8;

int32_t run(ESDCB* es, row_request* request, int32_t operation) {
  const int32_t e = es_run(es, request, 0, operation);
  if (e < 0) return ret_val(es);
  return es_answer(es);
}

// A row added or rewritten: with computed columns the host is told to recalculate it,
// unless the request asked not to hear that.
int32_t changed(ESDCB* es, const row_request* request, int32_t code) {
  if ((static_cast<uint32_t>(code) & 0x3FFFFFu) == 0 && code >= 0 && es->calculated_columns) code = kEsRecalculate;
  if (code == kEsRecalculate && (request->flags & kQuietRecalculate) != 0) code = 0;
  return code;
}

int32_t change_row(row_request* request, int32_t operation) {
  ESDCB* es = esdcb_of(request);
  if (es == nullptr) return kNotAvailable;
  if ((es->open_mode & kOpenInput) != 0) return kNotAvailable;
  es->view_row = request->open->row;
  const int32_t code = changed(es, request, run(es, request, operation));
  check_charloss(es, request->open);
  return code;
}

}  // namespace

int32_t esoadd(row_request* request) { return change_row(request, kOpAdd); }
int32_t esoupd(row_request* request) { return change_row(request, kOpUpdate); }

int32_t esodel(open_record* record) {
  ESDCB* es = esdcb_of(record);
  if (es == nullptr) return kNotAvailable;
  if ((es->open_mode & kOpenInput) != 0) return kNotAvailable;
  return run(es, nullptr, kOpDelete);
}

int32_t esoforc(open_record* record) {
  ESDCB* es = esdcb_of(record);
  if (es == nullptr) return kNotAvailable;
  return run(es, nullptr, kOpForce);
}

int32_t esoreca(open_record* record, void* row) {
  ESDCB* es = esdcb_of(record);
  if (es == nullptr) return kNotAvailable;
  es->view_row = row;
  return run(es, nullptr, kOpRecalculate);
}
