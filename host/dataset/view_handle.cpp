// Table handles over views that the view engine reads (libraries assigned with
// `--lib NAME=views:DIR`, marked "views not expanded"). SQL does not expand such a view:
// it opens it like a table, and this handle passes every table service on to the view's
// open record in the engine:
// - open: the engine opens the view (esoopen) in the handle's mode, then describes its
//   columns (esvprjl); the descriptions become the handle's variables, laid over the
//   engine's row, so the variable services, get and put vectors work unchanged;
// - reads and positioning become row requests (first, next, previous, by record id); the
//   view's record id is the engine's 12 bytes;
// - add, rewrite, delete and force go to the engine's update driver (a view opened for
//   update whose plan can be updated);
// - a WHERE installed by a scan is also handed to the engine (esowset); when the engine
//   takes all of it, the host applies nothing more.
// Codes the engine answers for the view are worded naming the view.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "host/abi/esql_engine.h"
#include "host/dataset/refusal.h"
#include "host/dataset/table.h"
#include "host/kernel/kernel.h"
#include "host/library/view_library.h"
#include "records/sql_node.h"

namespace qen::host::table {

struct engine_view {
  esql::engine_vector* vector = nullptr;
  esql::open_record record{};
  std::vector<esql::column_entry> columns;
  std::vector<void*> descriptors;
  std::string display;             // LIB.NAME, for messages
  const void* pushed = nullptr;    // the installed WHERE the engine applies (whole or in part)
  uint8_t target[12] = {};         // record id of the next exact read
  bool open = false;
};

namespace {

constexpr int32_t kRecordIdLength = 12;
constexpr char kEngineName[] = "QENESQL ";
constexpr uint32_t kEndMask = 0x3FFFFFu;
constexpr uint32_t kChangeModes = 0x10000008u;
constexpr size_t kDeepestViews = 32;
constexpr uint32_t kCannotChange = 0x4;  // a column description's mark  // views opened inside views, one chain

// The views being opened, outermost first: an open plans the view's query, which opens
// the views it reads, so a view that reads itself would open forever.
std::vector<std::string>& opening() {
  static std::vector<std::string> chain;
  return chain;
}

// Refuses a view already being opened further out (or a chain too deep to follow).
int32_t refuse_loop(const std::string& display) {
  const std::vector<std::string>& chain = opening();
  auto first = std::find(chain.begin(), chain.end(), display);
  if (first != chain.end()) {
    std::string path;
    for (auto it = first; it != chain.end(); ++it) path += *it + " -> ";
    return refuse(ds::kNotAvailable, "The view " + display + " reads itself: " + path + display + ".");
  }
  if (chain.size() >= kDeepestViews)
    return refuse(ds::kNotAvailable, "The view " + display + " lies inside more than " +
                                         std::to_string(kDeepestViews) + " views read through the view engine.");
  return 0;
}

template <class F>
F word(const engine_view& v, int32_t w) {
  return v.vector != nullptr ? reinterpret_cast<F>(v.vector->words[w]) : nullptr;
}

void blank(char* out, size_t n, const std::string& s) {
  std::memset(out, ' ', n);
  std::memcpy(out, s.data(), s.size() < n ? s.size() : n);
}

bool is(int32_t code, int32_t want) {
  return (static_cast<uint32_t>(code) & ds::kMask) == (static_cast<uint32_t>(want) & ds::kMask);
}

// The engine's codes for the view, in words naming it; other codes pass as they are.
int32_t worded(const engine_view& v, int32_t code) {
  if (code >= 0) return 0;
  if (is(code, static_cast<int32_t>(0x8041F806u)))
    return refuse(code, "The view " + v.display +
                            " cannot be changed: its query does not read one table through a scan or a filter.");
  if (is(code, static_cast<int32_t>(0x8002E005u)))
    return refuse(code, "A row was rejected by the condition of view " + v.display + ".");
  if (is(code, static_cast<int32_t>(0x8042E015u)))
    return refuse(code, "A table under the view " + v.display + " could not be opened.");
  if (is(code, static_cast<int32_t>(0x8042E001u)))
    return refuse(code, "The view " + v.display + " could not be read through the view engine.");
  if (is(code, esql::kNotAvailable))
    return refuse(code, "The view engine cannot serve this request on the view " + v.display + ".");
  return code;
}

// The engine's answers "no more rows" and "before the first row" end a read.
bool no_row(int32_t code) {
  const uint32_t low = static_cast<uint32_t>(code) & kEndMask;
  return low == static_cast<uint32_t>(esql::kEndOfRows) || low == static_cast<uint32_t>(esql::kBeforeFirst);
}

// A table under the view whose text was cut makes the view's rows lose characters too.
void take_char_loss(open_table& t) {
  if ((t.view->record.flag_word & 0x2u) != 0) t.h.flags |= ds::kFlagCharLoss;
}

void deliver(open_table& t, ds::record_request* r, const esql::row_request& q) {
  const auto n = static_cast<size_t>(t.view->record.row_length);
  if (t.record.size() < n) {
    t.record.resize(n + 8);
    t.h.record = t.record.data();
  }
  if (q.row != nullptr) std::memcpy(t.record.data(), q.row, n);
  if (r->buffer != nullptr && r->buffer != t.record.data()) std::memcpy(r->buffer, t.record.data(), n);
  if (q.record_id_record != nullptr) {
    std::memcpy(t.rid.data(), q.record_id_record, kRecordIdLength);
  } else {
    const int64_t from_zero = q.number - 1;
    std::memset(t.rid.data(), 0, 4);
    std::memcpy(t.rid.data() + 4, &from_zero, 8);
  }
  if (r->rid != nullptr && r->rid != t.rid.data()) std::memcpy(r->rid, t.rid.data(), kRecordIdLength);
  t.current = static_cast<uint64_t>(q.number > 0 ? q.number : 1);
  ++t.h.record_number;
  r->record_number = t.h.record_number;
}

// A clause the engine was given (whole or some of its conjuncts) stays only while the
// scan's installed WHERE is the one it came from; a WHERE dropped or replaced without a
// new one handed over is taken back.
int32_t pushed_still_current(open_table& t) {
  engine_view& v = *t.view;
  if (v.pushed == nullptr || v.pushed == t.h.where_installed) return 0;
  v.pushed = nullptr;
  auto set = word<esql::esowset_fn>(v, esql::kEsowset);
  const int32_t rc = set != nullptr ? set(&v.record, nullptr) : esql::kNotAvailable;
  return rc < 0 ? worded(v, rc) : 0;
}

int32_t describe_columns(engine_view& v, state& s, const std::string& name) {
  auto& m = s.meta;
  const int32_t n = v.record.column_count;
  v.columns.assign(static_cast<size_t>(n > 0 ? n : 0), esql::column_entry{});
  v.descriptors.assign(v.columns.size(), nullptr);
  v.record.column_list = v.columns.data();
  v.record.descriptors = v.descriptors.data();
  auto list = word<esql::esvprjl_fn>(v, esql::kEsvprjl);
  if (list == nullptr) return esql::kNotAvailable;
  int32_t rc = list(&v.record, nullptr, nullptr);
  if (rc < 0) return rc;
  m.type = "VIEW    ";
  m.name = name;
  m.record_length = v.record.row_length;
  m.label.assign(v.record.label, static_cast<size_t>(v.record.label_length > 0 ? v.record.label_length : 0));
  for (size_t i = 0; i < v.columns.size(); ++i) {
    const esql::column_entry& c = v.columns[i];
    const auto* d = static_cast<const ds::var_desc*>(v.descriptors[i]);
    if (d == nullptr || d->name == nullptr || d->name_length <= 0) return esql::kNotAvailable;
    if (c.offset < 0 || c.length <= 0 || c.offset + c.length > v.record.row_length) return esql::kNotAvailable;
    store::variable var;
    var.name.assign(d->name, static_cast<size_t>(d->name_length));
    if (d->label != nullptr && d->label_length > 0) var.label.assign(d->label, static_cast<size_t>(d->label_length));
    if (d->format != nullptr && d->format_length > 0) var.format.assign(d->format, static_cast<size_t>(d->format_length));
    if (d->informat != nullptr && d->informat_length > 0)
      var.informat.assign(d->informat, static_cast<size_t>(d->informat_length));
    var.format_width = d->format_width;
    var.format_decimals = d->format_decimals;
    var.informat_width = d->informat_width;
    var.informat_decimals = d->informat_decimals;
    var.type = c.type == 2 ? 2 : 1;
    var.length = c.length;
    var.offset = c.offset;
    var.flags = d->flags;
    m.vars.push_back(std::move(var));
  }
  return 0;
}

}  // namespace

void engine_view_closer::operator()(engine_view* v) const {
  if (v != nullptr && v->open)
    if (auto close = word<esql::esoclos_fn>(*v, esql::kEsoclos)) close(&v->record, 0);
  delete v;
}

int32_t open_view(lib::library* l, MDB_txn* txn, const std::string& libref, const std::string& name,
                  uint32_t mode, uint32_t access, std::unique_ptr<open_table>* out) {
  out->reset();
  store::member_meta member;
  if (store::read_member(txn, l, "VIEW    ", name, &member) != 0) return ds::kNoMember;
  std::unique_ptr<engine_view, engine_view_closer> v(new engine_view);
  v->display = libref + "." + name;
  v->vector = lib::view_engine();
  auto open = word<esql::esoopen_fn>(*v, esql::kEsoopen);
  if (open == nullptr) return worded(*v, esql::kNotAvailable);
  esql::open_request request{};
  blank(request.libref, 8, libref);
  request.name_length = static_cast<int16_t>(name.size());
  blank(request.name, 32, name);
  request.open_mode = mode;
  request.task = host::task();
  int32_t rc = refuse_loop(v->display);
  if (rc < 0) return rc;
  opening().push_back(v->display);
  rc = open(v->vector, &v->record, &request);
  opening().pop_back();
  if (rc < 0) return worded(*v, rc);
  v->open = true;
  // The handle keeps the library (its users count) but no transaction of its own: the
  // engine's tables keep theirs.
  auto t = std::make_unique<open_table>();
  t->lib = l;
  t->libref = libref;
  t->st = std::make_shared<state>();
  t->st->lib = l;
  rc = describe_columns(*v, *t->st, name);
  if (rc < 0) return worded(*v, rc);
  t->st->meta.created = t->st->meta.modified = member.created;
  auto& h = t->h;
  std::memcpy(h.tag, "QENDSH  ", 8);
  // The table methods pass a view's requests on to the engine.
  h.read = table::read_method;
  h.add = table::add_method;
  h.fetch = table::fetch_method;
  h.open_mode = mode;
  h.access = access;
  t->rid.assign(kRecordIdLength, 0);
  h.rid = t->rid.data();
  h.rid_length = kRecordIdLength;
  t->record.assign(static_cast<size_t>(v->record.row_length) + 8, 0);
  h.record = t->record.data();
  h.record_length = v->record.row_length;
  h.host = t.get();
  t->view = std::move(v);
  *out = std::move(t);
  return 0;
}

int32_t view_read(open_table& t, ds::record_request* r) {
  engine_view& v = *t.view;
  if (int32_t rc = pushed_still_current(t); rc < 0) return rc;
  auto get = word<esql::esorow_fn>(v, esql::kEsoget);
  if (get == nullptr) return worded(v, esql::kNotAvailable);
  esql::row_request q{};
  q.open = &v.record;
  switch (t.next) {
    case next_read::first: q.kind = esql::kReqFirst; break;
    case next_read::forward: q.kind = esql::kReqNext; break;
    case next_read::backward: q.kind = esql::kReqPrevious; break;
    case next_read::exact:
      q.kind = esql::kReqById;
      q.record_id_record = v.target;
      break;
  }
  const int32_t rc = get(&q);
  if (rc != 0 && no_row(rc)) return ds::kEnd;
  if (rc < 0) return worded(v, rc);
  deliver(t, r, q);
  take_char_loss(t);
  if (t.next != next_read::backward) t.next = next_read::forward;
  return 0;
}

int32_t view_point(open_table& t, ds::record_request* r) {
  switch (r->kind) {
    case 1: {
      // The engine is pointed at its first row too: a view read only forward starts
      // its plan again.
      auto point = word<esql::esorow_fn>(*t.view, esql::kEsopnt);
      if (point == nullptr) return worded(*t.view, esql::kNotAvailable);
      esql::row_request q{};
      q.open = &t.view->record;
      q.kind = esql::kReqFirst;
      const int32_t rc = point(&q);
      if (rc < 0) return worded(*t.view, rc);
      t.next = next_read::first;
      t.current = 0;
      t.h.record_number = 0;
      return 0;
    }
    case 2:
    case 102: {
      const uint8_t* id = r->rid ? r->rid : t.rid.data();
      std::memcpy(t.view->target, id, kRecordIdLength);
      t.next = next_read::exact;
      return 0;
    }
    case 9:
    case 11: t.next = next_read::forward; return 0;
    case 5: t.next = next_read::backward; return 0;
    default: return ds::kNotAvailable;
  }
}

namespace {

// A row handed to the engine's update driver: add (0) or rewrite (1).
int32_t change(open_table& t, ds::record_request* r, bool rewrite) {
  engine_view& v = *t.view;
  auto run = word<esql::esorow_fn>(v, rewrite ? esql::kEsoupd : esql::kEsoadd);
  if (run == nullptr) return worded(v, esql::kNotAvailable);
  v.record.row = r != nullptr && r->buffer != nullptr ? r->buffer : t.record.data();
  esql::row_request q{};
  q.open = &v.record;
  q.flags = 0x8;  // the host recalculates nothing: the engine's plan computes the view's columns
  const int32_t rc = run(&q);
  v.record.row = nullptr;
  take_char_loss(t);
  if (rc < 0) return worded(v, rc);
  if (!rewrite && q.record_id_record != nullptr) {
    std::memcpy(t.rid.data(), q.record_id_record, kRecordIdLength);
    if (r != nullptr && r->rid != nullptr && r->rid != t.rid.data()) std::memcpy(r->rid, t.rid.data(), kRecordIdLength);
  }
  return 0;
}

}  // namespace

int32_t view_add(open_table& t, ds::record_request* r) {
  if (!(t.h.access & 0x1)) return ds::kReadOnly;
  // A value given to a column the view computes would be lost: the row is refused.
  const uint8_t* row = r != nullptr && r->buffer != nullptr ? r->buffer : t.record.data();
  for (const store::variable& v : t.st->meta.vars) {
    if ((v.flags & kCannotChange) == 0) continue;
    const uint8_t* value = row + v.offset;
    if (v.type == 2 ? store::is_blank(value, v.length) : store::is_missing_number(value)) continue;
    return refuse(ds::kNotAvailable,
                  "Column " + v.name + " of view " + t.view->display + " is calculated and cannot be given a value.");
  }
  return change(t, r, false);
}

int32_t view_update(open_table& t, ds::record_request* r) {
  if (!(t.h.access & 0x2)) return ds::kReadOnly;
  if (!t.current) return ds::kNoCurrent;
  return change(t, r, true);
}

int32_t view_delete(open_table& t) {
  if (!(t.h.access & 0x4)) return ds::kReadOnly;
  if (!t.current) return ds::kNoCurrent;
  auto del = word<esql::esorecord_fn>(*t.view, esql::kEsodel);
  if (del == nullptr) return worded(*t.view, esql::kNotAvailable);
  return worded(*t.view, del(&t.view->record));
}

int32_t view_force(open_table& t) {
  auto force = word<esql::esorecord_fn>(*t.view, esql::kEsoforc);
  if (force == nullptr) return 0;
  return worded(*t.view, force(&t.view->record));
}

int32_t view_reopen(open_table& t, uint32_t mode) {
  auto reopen = word<esql::esoropn_fn>(*t.view, esql::kEsoropn);
  if (reopen == nullptr) return worded(*t.view, esql::kNotAvailable);
  // Open for changes, the view keeps no clause of the host's (see sqwnew): the host
  // applies it again.
  if ((mode & kChangeModes) != 0 && t.view->pushed != nullptr) {
    t.view->pushed = nullptr;
    if (auto set = word<esql::esowset_fn>(*t.view, esql::kEsowset)) {
      const int32_t rc = set(&t.view->record, nullptr);
      if (rc < 0) return worded(*t.view, rc);
    }
    if (t.h.where_installed != nullptr) t.h.flags |= ds::kFlagFilter;
  }
  const int32_t rc = reopen(&t.view->record, mode);
  if (rc < 0) return worded(*t.view, rc);
  t.next = next_read::first;
  t.current = 0;
  t.h.record_number = 0;
  return 0;
}

int32_t view_close(open_table& t, int32_t flags) {
  engine_view& v = *t.view;
  int32_t rc = 0;
  if (v.open) {
    // The engine's close flag 0x1 would delete the view's member: never passed on.
    auto close = word<esql::esoclos_fn>(v, esql::kEsoclos);
    rc = close != nullptr ? close(&v.record, 0) : 0;
    v.open = false;
  }
  if ((flags & ds::kCloseAbandon) && t.h.access) lib::doom(t.lib);
  return rc < 0 ? worded(v, rc) : 0;
}

int32_t refuse_view_definition(open_table& t) {
  if (!t.view) return 0;
  return refuse(ds::kNotAvailable, "The view " + t.view->display +
                                       " has no indexes, constraints or column attributes of its own to change.");
}

bool view_info(open_table& t, int32_t item, void* area, int32_t* code) {
  *code = 0;
  switch (item) {
    case 2: case 3: case 24: {
      const int64_t unknown = -1;  // a view's rows are only known by reading them
      std::memcpy(area, &unknown, 8);
      return true;
    }
    case 9: std::memcpy(area, &kRecordIdLength, 4); return true;
    case 16: case 46:
      std::memcpy(area, item == 16 ? kEngineName : "VIEW    ", 8);
      return true;
    case 28: {
      const int32_t none = 0;  // no row statistics
      std::memcpy(area, &none, 4);
      return true;
    }
    default: return false;
  }
}

int32_t view_where(ds::handle* h, const void* installed, sql_node* by_name) {
  open_table* t = of(h);
  if (t == nullptr || !t->view) return 1;
  engine_view& v = *t->view;
  auto set = word<esql::esowset_fn>(v, esql::kEsowset);
  if (set == nullptr) return esql::kNotAllPushed;
  const int32_t rc = set(&v.record, by_name);
  v.pushed = rc >= 0 && by_name != nullptr ? installed : nullptr;
  if (rc < 0) return worded(v, rc);
  t->next = next_read::first;
  t->current = 0;
  return rc == 0 && by_name != nullptr ? 0 : esql::kNotAllPushed;
}

}  // namespace qen::host::table
