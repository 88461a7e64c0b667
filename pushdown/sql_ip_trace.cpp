// The trace word of implicit pass-through, read from SYS_SQL_IP_TRACE: the words NOTE,
// SOURCE and TREE in any order and with any separators, or ALL (tested first) and NONE.
#include "pushdown/sql_ip_trace.h"

#include <string>

#include "host/abi/m040_macro.h"
#include "records/sqlgcb.h"

uint32_t sql_ip_trace_of(const char* text, int32_t length) {
  if (text == nullptr || length <= 0) return 0;
  std::string s(text, static_cast<size_t>(length < 32 ? length : 32));
  for (char& c : s) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
  if (s.find("ALL") != std::string::npos) return IP_TRACE_NOTE | IP_TRACE_SOURCE | IP_TRACE_TREE;
  if (s.find("NONE") != std::string::npos) return 0;
  uint32_t word = 0;
  if (s.find("NOTE") != std::string::npos) word |= IP_TRACE_NOTE;
  if (s.find("SOURCE") != std::string::npos) word |= IP_TRACE_SOURCE;
  if (s.find("TREE") != std::string::npos) word |= IP_TRACE_TREE;
  return word;
}

uint32_t sql_ip_trace(SQLGCB* gcb) {
  const char* value = nullptr;
  int32_t length = 0;
  if (xjsymgc(gcb->source_track, "SYS_SQL_IP_TRACE", 16, &value, &length, 78, 0) <= 0 || value == nullptr) return 0;
  const uint32_t word = sql_ip_trace_of(value, length);
  xjsymfr(gcb->source_track, value);
  return word;
}
