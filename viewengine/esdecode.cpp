// How a row request of the host names the record it asks for: the request kinds of the
// view engine's row requests (first, by record id, to the end, by number, previous,
// relative, current, next, continue) decoded into a target record number, the same for
// the read driver and the update driver.
#include <cstring>

#include "records/esdcb.h"
#include "records/qxst.h"
#include "viewengine/esdcb_access.h"
#include "viewengine/esdriver.h"

namespace qen::esql {

namespace {
constexpr int64_t kReadEverything = (int64_t{0x7FFFFFFF} << 32) | 0xFFFFFFFEu;
}  // namespace

// The record number a request asks for; false with the engine code set when refused.
bool es_decode(ESDCB* es, const row_request* req, bool pointing, int64_t* target, uint32_t* mark) {
  const int64_t cur = es->current_number;
  auto refuse = [&](int32_t code) {
    es->engine_code = code;
    return false;
  };
  switch (req->kind) {
    case kReqFirst:
      *target = 0;
      *mark = kSequential;
      return true;
    case kReqById:
    case kReqByIdPlain: {
      if (req->kind == kReqById && (req->flags & 0x2) != 0) return refuse(kNotAvailable);
      int64_t number = 0;
      if (req->record_id_record == nullptr) return refuse(kNotAvailable);
      std::memcpy(&number, static_cast<const char*>(req->record_id_record) + 4, sizeof number);
      *target = number;
      *mark = kPositioned;
      return true;
    }
    case kReqEnd:
      *target = kReadEverything;
      es->read_direction = 2;
      *mark = kSequential;
      return true;
    case kReqNumber:
      if ((req->flags & 0x2) != 0) return refuse(kNotAvailable);
      *target = req->number - 1;
      *mark = kPositioned;
      return true;
    case kReqPrevious:
    case kReqNext:
    case kReqCurrent:
      if (cur < 0 && !(pointing && req->kind == kReqCurrent)) return refuse(kNoCurrentRow);
      *target = req->kind == kReqPrevious ? cur - 1 : req->kind == kReqNext ? cur + 1 : cur;
      *mark = kSequential;
      return true;
    case kReqRelative:
      if (pointing) return refuse(kNotAvailable);
      if ((req->flags & 0x2) != 0) {
        // Refused, and the current row is delivered again.
        es->engine_code = kNotAvailable;
        *target = cur;
        return true;
      }
      if (cur < 0) return refuse(kNoCurrentRow);
      *target = cur + req->number;
      *mark = kPositioned;
      return true;
    case kReqContinue:
      if (pointing) return refuse(kNotAvailable);
      if (es->saved_next < 0) return refuse(kNoCurrentRow);
      *target = es->saved_next;
      *mark = kSequential;
      return true;
    default:
      return refuse(kNotAvailable);
  }
}


void es_hand_over(ESDCB* es, int64_t r, void* row) {
  es->current_row = row;
  es->current_number = r;
  std::memset(es->record_id, 0, 4);
  std::memcpy(es->record_id + 4, &r, sizeof r);
  if (auto* req = static_cast<row_request*>(es->host_request)) {
    req->row = row;
    req->number = r + 1;
    req->record_id_record = &es->record_id;
  }
}

const row_request* es_served(ESDCB* es) {
  const auto* req = static_cast<const row_request*>(es->host_request);
  if (req == nullptr) es->engine_code = kNotAvailable;
  return req;
}

int32_t es_note(sql_node* node, int32_t) {
  ESDCB* es = esdcb_of_step(node);
  auto* req = static_cast<row_request*>(es->host_request);
  if (req == nullptr) return QX_ERROR;
  if (req->record_id_buffer != nullptr) std::memcpy(req->record_id_buffer, &es->record_id, sizeof es->record_id);
  req->number = es->current_number + 1;
  return QX_ROW;
}

int32_t es_point_first(ESDCB* es, open_record* record) {
  constexpr int32_t kOpPoint = 33;
  row_request first{};
  first.open = record;
  first.kind = kReqFirst;
  const int32_t e = es_run(es, &first, 0, kOpPoint);
  es->host_request = nullptr;
  return e < 0 ? ret_val(es) : 0;
}

}  // namespace qen::esql
