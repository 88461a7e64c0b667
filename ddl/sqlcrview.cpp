// CREATE VIEW: the view's statement tree, normalised and serialised, stored as a catalog
// member of type VIEW behind a 64-byte header ("QENESQL " and zeros) and a 200-byte
// version block ("0003", the creation date and time, zeros). A failure after the member
// was opened discards it, so no partial view member remains; the statement's transaction
// keeps the library as it was.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "ddl/sqlcrea.h"
#include "ddl/sqlcrview.h"
#include "ddl/name_taken.h"
#include "ddl/name_subject.h"
#include "host/abi/m030_supervisor.h"
#include "host/abi/m037_nodes.h"
#include "host/abi/m037_services.h"
#include "host/abi/m039_members.h"
#include "host/abi/m039_utilfile.h"
#include "host/abi/m054_sqlp.h"
#include "host/abi/m155_datetime.h"
#include "host/abi/m203_dataset.h"
#include "host/abi/m477_sqx.h"
#include "records/sql_node.h"
#include "records/sqlgcb.h"
#include "runtime/blot_text.h"

namespace {

constexpr int32_t kLabelLimit = 256;

bool notes_wanted(const SQLGCB* gcb) { return !(gcb->opts.option_bits & OPT_NO_LOOP_NOTE); }

// A USING LIBNAME clause text (libref [engine] ['path'] [option=value ...]) that gives a
// password option: the member would keep its value in the clear, so the view is refused
// (message 843, naming the libref and the option). The value itself is never printed.
bool keeps_a_secret(const sql_node* clause) {
  if (!is_leaf(clause)) return false;
  const std::string text(leaf_text_of(clause), static_cast<size_t>(std::max(0, leaf_text_length(clause))));
  size_t lib_end = text.find_first_not_of(' ');
  const size_t lib_begin = lib_end == std::string::npos ? text.size() : lib_end;
  lib_end = text.find(' ', lib_begin);
  if (lib_end == std::string::npos) lib_end = text.size();
  char quote = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quote != 0) {
      if (c == quote) quote = 0;
      continue;
    }
    if (c == '\'' || c == '"') {
      quote = c;
    } else if (c == '=') {
      size_t end = i;
      while (end > 0 && text[end - 1] == ' ') --end;
      size_t begin = end;
      while (begin > 0 && text[begin - 1] != ' ' && text[begin - 1] != '=' && text[begin - 1] != '\'' &&
             text[begin - 1] != '"')
        --begin;
      if (end > begin && blot_name(text.data() + begin, static_cast<int32_t>(end - begin))) {
        xpmlog(843, static_cast<int>(lib_end - lib_begin), text.data() + lib_begin, static_cast<int>(end - begin),
               text.data() + begin);
        return true;
      }
    }
  }
  return false;
}

void say_member(SQLGCB* gcb, const sql_node* tabl) {
  const leaf_tabl* t = as_tabl(tabl);
  sqlplm(gcb, t->libref, t->member_length, t->member, t->physical, t->physical_length);
}

// A label of up to 256 characters, or none.
struct fished_label {
  int16_t length = 0;
  char text[kLabelLimit];
};

}  // namespace

// LABEL= out of a view name's options text; 1 when the text holds anything else.
int32_t fishlabel(SQLGCB*, fished_label* label, const char* text, int32_t length) {
  label->length = 0;
  int32_t other = 0;
  int32_t state = 0;
  int32_t at = 0;
  auto blank = [&] {
    while (at < length && (text[at] == ' ' || text[at] == '\t' || text[at] == '\n')) ++at;
  };
  while (true) {
    blank();
    if (at >= length) break;
    std::string token;
    bool quoted = false;
    const char c = text[at];
    if (c == '\'' || c == '"') {
      quoted = true;
      ++at;
      while (at < length) {
        if (text[at] == c) {
          if (at + 1 < length && text[at + 1] == c) {
            token += c;
            at += 2;
            continue;
          }
          ++at;
          break;
        }
        token += text[at++];
      }
    } else if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_') {
      while (at < length && ((text[at] >= 'A' && text[at] <= 'Z') || (text[at] >= 'a' && text[at] <= 'z') ||
                             (text[at] >= '0' && text[at] <= '9') || text[at] == '_'))
        token += text[at++];
    } else {
      token += text[at++];
    }
    // Names come upper-cased from the host's scanner, so LABEL is found in any case.
    std::string upper = token;
    for (char& ch : upper)
      if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 32);
    if (state == 0 && !quoted && upper == "LABEL") {
      state = 1;
    } else if (state == 1 && !quoted && token == "=") {
      state = 2;
    } else if (state == 2) {
      const size_t n = token.size() < static_cast<size_t>(kLabelLimit) ? token.size() : kLabelLimit;
      std::memcpy(label->text, token.data(), n);
      label->length = static_cast<int16_t>(token.size() > static_cast<size_t>(kLabelLimit) ? kLabelLimit + 1 : n);
      state = 0;
    } else {
      other = 1;
      state = 0;
    }
  }
  return other;
}

// 0 when the library can hold the view, 1 when not (reported).
int32_t view_library_check(SQLGCB* gcb, const char* libref) {
  qen::ds::library_info info;
  std::memset(&info, 0, sizeof info);
  const int32_t code = xhlinf2(gcb->host_task, libref, &info);
  if (code < 0) {
    xprrlog(0, code);
    return 1;
  }
  if (info.byte37 & 0x10) {
    xpmlog(187);
    return 1;
  }
  return 0;
}

int32_t cr_view(SQLGCB* gcb, sql_node* cvew) {
  // Labels inside the view are 256 characters at most.
  {
    std::vector<sql_node*> stack{cvew};
    while (!stack.empty()) {
      sql_node* n = stack.back();
      stack.pop_back();
      if (n == nullptr) continue;
      if (n->kind == NK_LABL && leaf_text_length(n) > kLabelLimit) {
        xpmlog(200);
        gcb->status_flags |= SQ_ERROR;
        return -1;
      }
      if (!holds_children(n)) continue;
      for (int32_t i = 0; i < n->count; ++i) stack.push_back(def_child(n, i));
    }
  }
  sql_node* tabl = def_child(cvew, 2);
  if (tabl == nullptr || tabl->kind != NK_TABL) return -1;
  leaf_tabl* t = as_tabl(tabl);
  if (t->ref2 > 0) {
    qen::ds::open_request request;
    std::memset(&request, 0, sizeof request);
    request.words[0] = t->ref1;
    request.words[1] = t->ref2;
    request.open_flags = qen::ds::kOpenResolveOnly;
    qen::ds::handle* h = nullptr;
    const int32_t code = xoopen(&request, &h);
    if (request.name_length <= 0) {
      gcb->status_flags |= SQ_ERROR;
      xprrlog(0, code);
      return -1;
    }
    std::memcpy(t->libref, request.libref, 8);
    std::memcpy(t->member, request.name, 32);
    t->member_length = request.name_length;
  }
  if (sqlpnas(gcb, 0) == 0) return 0;
  if (view_library_check(gcb, t->libref) != 0) {
    gcb->status_flags |= SQ_ERROR;
    return -1;
  }
  if (name_taken(gcb, tabl, "DATA    ")) return -1;
  qen::xc_request request;
  std::memset(&request, 0, sizeof request);
  std::memcpy(request.libref, t->libref, 8);
  request.name_length = t->member_length;
  std::memcpy(request.name, t->member, sizeof request.name);
  std::memcpy(request.member_type, "VIEW    ", 8);
  request.flags = 0x2000002u;
  request.word120 = 4;
  request.task = gcb->host_task;

  // The stored tree: an empty column list goes, the clause texts become labels.
  if (sql_node* columns = def_child(cvew, 4); columns != nullptr && columns->count == 0) sqlset(gcb, cvew, 4, nullptr);
  while (cvew->count > 0 && def_child(cvew, cvew->count - 1) == nullptr) --cvew->count;
  if (sql_node* libs = def_child(cvew, 5))
    for (int32_t i = 0; i < libs->count; ++i)
      if (sql_node* item = def_child(libs, i)) {
        if (keeps_a_secret(item)) {
          gcb->status_flags |= SQ_ERROR;
          return -1;
        }
        item->kind = NK_LABL;
      }
  if (sql_node* text = def_child(cvew, 7)) text->kind = NK_LABL;
  cvew->kind = NK_VIEW;
  if (sqlrsem(gcb, cvew) != 0) {
    xpmlog(147);
    return -1;
  }

  void* member = nullptr;
  int32_t code = xcopen(&request, &member);
  if ((static_cast<uint32_t>(code) & qen::ds::kMask) == (static_cast<uint32_t>(qen::ds::kBadName) & qen::ds::kMask))
    name_subject(code, t->libref, t->member_length, t->member);
  if (sqlxvmm(gcb, code) != 0 || member == nullptr) {
    xpmlog(147);
    return -1;
  }
  if (code > 0) {
    gcb->status_flags |= SQ_NOTE;
    if (notes_wanted(gcb)) xprrlog(0, code);
  }
  // The library the open settled on names the view in the messages.
  if (request.libref[0] != ' ' && request.libref[0] != 0) std::memcpy(t->libref, request.libref, 8);
  bool failed = false;
  if (t->options != nullptr && t->options_length > 0) {
    fished_label label;
    if (fishlabel(gcb, &label, t->options, t->options_length) != 0) {
      if (notes_wanted(gcb)) {
        xpselec(0, -1);
        xpm(172, static_cast<int>(t->options_length), t->options);
        say_member(gcb, tabl);
        xpmout(758);
        xpselec(0, 0);
      }
      gcb->status_flags |= SQ_NOTE;
    }
    if (label.length > kLabelLimit) {
      xpmlog(201);
      gcb->status_flags |= SQ_ERROR;
      failed = true;
    } else if (label.length > 0) {
      sql_node* leaf = sqlaloc(gcb, NK_LABL);
      leaf_text* p = as_text(leaf);
      char* copy = static_cast<char*>(sqlmem(gcb, label.length + 1, 0));
      std::memcpy(copy, label.text, static_cast<size_t>(label.length));
      copy[label.length] = 0;
      p->text = copy;
      p->length = label.length;
      sqlset(gcb, cvew, 6, leaf);
    }
  }
  if (!failed) {
    char header[64];
    std::memset(header, 0, sizeof header);
    std::memcpy(header, "QENESQL ", 8);
    unsigned char version[200];
    std::memset(version, 0, sizeof version);
    std::memcpy(version, "0003", 4);
    const double created = static_cast<double>(ztoday()) * 86400.0 + static_cast<double>(ztime());
    std::memcpy(version + 4, &created, sizeof created);
    qen::sqlsvc::tree_piece* first = nullptr;
    const int32_t put = sqwtput(cvew, gcb->stmt_pool, &first);
    failed = sqlxver(xcwrite(member, header, sizeof header)) != 0 || put < 0 || sqlxver(put) != 0 ||
             sqlxver(xcwrite(member, version, sizeof version)) != 0;
    for (const qen::sqlsvc::tree_piece* p = first; !failed && p != nullptr; p = p->next)
      failed = sqlxver(xcwrite(member, p->bytes, p->length)) != 0;
  }
  const int32_t closed = xcclose(member, failed ? 1 : 0);
  if (!failed && sqlxver(closed) != 0) failed = true;
  if (failed) {
    xpmlog(147);
    gcb->status_flags |= SQ_ERROR;
    return -1;
  }
  xpselec(0, -1);
  xpm(165);
  say_member(gcb, tabl);
  xpmout(166);
  xpselec(0, 0);
  qen::ds::name_block name;
  std::memset(&name, 0, sizeof name);
  std::memcpy(name.libref, t->libref, 8);
  name.name_length = t->member_length;
  std::memcpy(name.name, t->member, sizeof name.name);
  std::memcpy(name.member_type, "VIEW    ", 8);
  xoslast(&name);
  return 0;
}
