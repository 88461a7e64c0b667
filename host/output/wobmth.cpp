// The output objects and their methods: the object factory (xobinit), the output
// manager, data tables with their column definitions and rows, and the published
// outputs that the listing writes when a table ends. `wobmth` looks a method up in the
// object's class and then in its parents.
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/abi/m047_objfactory.h"
#include "host/abi/m326_objects.h"
#include "host/kernel/kernel.h"
#include "host/options/options.h"
#include "host/output/objects.h"
#include "host/output/output.h"
#include "host/print/print.h"

namespace qen::host {

// Turns numbered method calls on host objects into tables in the listing. A caller gets the
// factory from xobinit and sends methods through wobmth; the create method makes managers, data
// tables or collections. Columns are defined with addresses in the caller's memory, and adding a
// row reads those addresses and formats the values at once. Publishing ties a table to an output
// object, and a table is written at its end only if it was published and not cancelled. Managers
// and tables belong to the list of their creator, a manager's own or the process-wide one, while
// callers hold raw pointers.
extern int g_tables_written;  // listing.cpp

namespace {

// Method numbers.
constexpr int32_t kRelease = 4;
constexpr int32_t kCreate = 147;
constexpr int32_t kEndColumns = 298;
constexpr int32_t kEndTable = 299;
constexpr int32_t kTableAttribute = 316;
constexpr int32_t kAddRow = 329;
constexpr int32_t kDefineColumn = 338;
constexpr int32_t kPublish = 422;
constexpr int32_t kReleaseOutput = 428;
constexpr int32_t kGroup = 435;
constexpr int32_t kCloseOutput = 438;
constexpr int32_t kEndSubmission = 456;

// Attribute ids.
constexpr uint16_t kAttrKind = 103, kAttrLabel = 296, kAttrName = 138, kAttrFamily = 143,
                   kAttrOut = 144, kAttrClass = 146, kAttrLength = 289, kAttrValue = 285,
                   kAttrTextCell = 343, kAttrTypeName = 339, kAttrFormat = 340, kAttrWidth = 272,
                   kAttrDecimals = 270, kAttrExtraName = 311, kAttrExtraValue = 287;

// Characters are copied by their given length, so they need no terminating NUL. An attribute of
// another type gives an empty string, which callers cannot tell from an empty text.
std::string attr_text(const object_attribute& a) {
  if (a.type == OA_TEXT) return text_of(a.value.text);
  if (a.type == OA_STRING && a.value.chars) return std::string(a.value.chars, a.length);
  return {};
}

std::string lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return s;
}

std::string trim_right(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == 0)) s.pop_back();
  return s;
}

// NULs are dropped at the end only; at the front just blanks go.
std::string trim(std::string s) {
  s = trim_right(std::move(s));
  size_t b = s.find_first_not_of(' ');
  return b == std::string::npos ? std::string() : s.substr(b);
}

// Null until set_value_formatter() is called. When set, column_value() asks it first and goes on
// to the host's own formats if it returns false.
value_formatter g_formatter = nullptr;

// A column's definition together with the formatted text of its rows. Width 0 and decimals -1
// remain when the caller gives neither.
struct column_def {
  bool numeric = false;
  std::string name, label, type_name, format;
  int32_t length = 8;
  // Borrowed from the caller and read again at each added row, so it must stay valid for as long
  // as rows are added.
  const void* address = nullptr;
  // True when the address holds a pointer to the text rather than the text itself.
  bool text_cell = false;
  int32_t width = 0, decimals = -1;
  int32_t flow_min = 0, flow_max = 0;
  std::vector<std::string> values;
  // The column's format, looked up at its first value: 0 not yet, 1 found, 2 not there.
  int format_state = 0;
  // Meaningful only while format_state is 1.
  prepared_format prepared;
};

struct table_object;

// Made by publish(). Output and table point at each other and neither owns the other.
struct output_object : host_object {
  table_object* table = nullptr;
  std::string title;
};

// Owns the tables created through it and the outputs it published; destroying the manager destroys
// them and ends the life of their handles.
struct manager_object : host_object {
  std::vector<std::unique_ptr<host_object>> owned;
};

// The flags are only ever set, not cleared: columns_done closes the definition, ended closes the
// rows, and cancelled keeps the table out of the listing.
struct table_object : host_object {
  std::string name, label;
  std::vector<column_def> columns;
  size_t rows = 0;
  bool columns_done = false, ended = false, cancelled = false;
  output_object* output = nullptr;
};

int32_t object_method_base(host_object*, int32_t method, int32_t, object_attribute*);
int32_t factory_method(host_object* self, int32_t method, int32_t count, object_attribute* attrs);
int32_t manager_method(host_object* self, int32_t method, int32_t count, object_attribute* attrs);
int32_t table_method(host_object* self, int32_t method, int32_t count, object_attribute* attrs);
// Outputs have no methods of their own, so a release falls to the Object class, which does not
// find them among the loose objects and returns 0 without freeing anything.
int32_t output_method(host_object*, int32_t, int32_t, object_attribute*) { return kObjectNoMethod; }

const object_class kObjectClass{"Object", nullptr, &object_method_base};
const object_class kFactoryClass{"ObjectFactory", &kObjectClass, &factory_method};
const object_class kManagerClass{"OutputManager", &kObjectClass, &manager_method};
const object_class kTableClass{"DataTable", &kObjectClass, &table_method};
const object_class kOutputClass{"Output", &kObjectClass, &output_method};

// Owns what the factory creates directly. Being a local static, it is built at first use.
std::vector<std::unique_ptr<host_object>>& loose_objects() {
  static std::vector<std::unique_ptr<host_object>> v;
  return v;
}

// Release by the base class: an object made by the factory itself goes away.
int32_t object_method_base(host_object* self, int32_t method, int32_t, object_attribute*) {
  if (method != kRelease) return kObjectNoMethod;
  auto& v = loose_objects();
  for (auto it = v.begin(); it != v.end(); ++it)
    if (it->get() == self) {
      // This destroys self, so nothing may touch the object afterwards.
      v.erase(it);
      return 0;
    }
  // The factory and objects owned by a manager are not in the list. Releasing them still succeeds,
  // and a manager's objects live on until the manager goes.
  return 0;
}

table_object* new_table(std::vector<std::unique_ptr<host_object>>& owner, int32_t count, object_attribute* attrs) {
  auto t = std::make_unique<table_object>();
  t->cls = &kTableClass;
  for (int32_t i = 0; i < count; ++i) {
    if (attrs[i].id == kAttrName) t->name = attr_text(attrs[i]);
    if (attrs[i].id == kAttrLabel) t->label = attr_text(attrs[i]);
  }
  // The raw pointer is taken before the move empties t; the object itself does not move, so the
  // pointer stays good as the owner list grows.
  table_object* p = t.get();
  owner.push_back(std::move(t));
  return p;
}

// 147: (143 family) (146 kind: "manager" or "data") (144 out) (138 name) (296 label).
int32_t create(std::vector<std::unique_ptr<host_object>>& owner, bool managers_allowed, int32_t count,
               object_attribute* attrs) {
  std::string kind, family;
  object_attribute* out = nullptr;
  for (int32_t i = 0; i < count; ++i) {
    if (attrs[i].id == kAttrClass) kind = lower(attr_text(attrs[i]));
    if (attrs[i].id == kAttrFamily) family = lower(attr_text(attrs[i]));
    // The address of the caller's own attribute is kept, because the new object is handed back
    // through it.
    if (attrs[i].id == kAttrOut && attrs[i].type == OA_OBJECT) out = &attrs[i];
  }
  // Checked before anything is made, so a call with no place for the result creates nothing.
  if (out == nullptr) return kObjectBadAttribute;
  // Tested before the kinds below, since here kind names a collection class. The collection is not
  // added to owner.
  if (family == "collection") {
    host_object* c = make_collection(kind);
    if (c == nullptr) return kObjectBadAttribute;
    out->value.object = c;
    return 0;
  }
  // Only the factory passes managers_allowed as true; a manager asked for another manager ends at
  // kObjectBadAttribute.
  if (kind == "manager" && managers_allowed) {
    auto m = std::make_unique<manager_object>();
    m->cls = &kManagerClass;
    out->value.object = m.get();
    owner.push_back(std::move(m));
    return 0;
  }
  if (kind == "data") {
    out->value.object = new_table(owner, count, attrs);
    return 0;
  }
  return kObjectBadAttribute;
}

int32_t factory_method(host_object*, int32_t method, int32_t count, object_attribute* attrs) {
  if (method == kCreate) return create(loose_objects(), true, count, attrs);
  return kObjectNoMethod;
}

void write_table(table_object* t) {
  listing_table lt;
  lt.title = t->output ? t->output->title : std::string();
  // The label stands in only for a title that is truly empty. A title of blanks passes this test
  // and is then trimmed to nothing, so the table has no title.
  if (lt.title.empty()) lt.title = t->label;
  lt.title = trim(lt.title);
  lt.rows = t->rows;
  listing_format format = current_listing_format();
  for (auto& c : t->columns) {
    listing_column lc;
    lc.name = c.name;
    std::string label = trim_right(c.label);
    // A blank label stays blank; a missing one falls back to the name.
    lc.label = c.label.empty() ? c.name : label;
    // In CSV, a column without a name, or with one starting with "#TEM", takes its trimmed label
    // as name. The rfind from position 0 is a prefix test.
    if (format == listing_format::csv && (lc.name.empty() || lc.name.rfind("#TEM", 0) == 0)) lc.name = label;
    lc.numeric = c.numeric;
    // Other columns keep flow_max at 0, which means no wrapping.
    if (c.type_name == "flowcharacter" && c.flow_max > 0) {
      lc.flow_min = c.flow_min;
      lc.flow_max = c.flow_max;
    }
    // The values are moved out, so a table can be written once only; the ended flag in
    // table_method() sees to that.
    lc.values = std::move(c.values);
    lt.columns.push_back(std::move(lc));
  }
  print_flush(destination::listing);
  // The counter is tested before it is raised: the first table sees 0 and gets no blank line, the
  // second sees 1 and does.
  if (g_tables_written++ > 0) print_out(destination::listing);
  render_table_lines(lt, format, [](std::string_view line) {
    print_append(destination::listing, line);
    print_out(destination::listing);
  });
}

// The text between leading blanks (when `left`) and trailing blanks or NULs.
std::string trimmed(std::string_view s, bool left) {
  size_t e = s.size();
  while (e > 0 && (s[e - 1] == ' ' || s[e - 1] == 0)) --e;
  size_t b = 0;
  if (left)
    while (b < e && s[b] == ' ') ++b;
  return std::string(s.substr(b, e - b));
}

// A value through the column's own format (numbers without one through BEST8.).
bool through_format(column_def& c, const void* value, int32_t length, std::string* out) {
  // The lookup runs once per column. A failure is remembered as 2, so later rows do not repeat it.
  if (c.format_state == 0) {
    // A number without a format gets width 8 here whatever c.width holds.
    int32_t width = c.numeric && c.format.empty() ? 8 : c.width;
    c.format_state = prepare_column_format(c.format, width, c.decimals, c.numeric, &c.prepared) ? 1 : 2;
  }
  return c.format_state == 1 && apply_column_format(c.prepared, value, length, out);
}

// Tries the hook first, then the column's format, then a plain rendering. Missing numbers leave
// this path right after the hook.
std::string column_value(column_def& c) {
  if (c.address == nullptr) return {};
  if (c.numeric) {
    double v = 0;
    // Copied bytewise because the caller's address need not be aligned for a double.
    std::memcpy(&v, c.address, sizeof v);
    std::string out;
    if (g_formatter && g_formatter(c.format, c.width, c.decimals, true, &v, 8, &out)) return trim(out);
    // Missing values are listed as the MISSING option says, whatever the format.
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    // A missing value is a NaN, so it is known by its top 16 bits and not by comparison. Ordinary
    // numbers differ there: -1.0 starts with 0xBFF0 and negative infinity with 0xFFF0.
    if ((bits >> 48) == 0xFFFF) return render_number(v, "", 0, -1);
    if (through_format(c, &v, 8, &out)) return trimmed(out, true);
    // Without a format, decimals of -1 select BEST even if the caller gave decimals.
    return trim(render_number(v, c.format, c.width, c.format.empty() ? -1 : c.decimals));
  }
  const char* text = static_cast<const char*>(c.address);
  // Only the magnitude counts: a length of -20 reads 20 bytes.
  int32_t length = c.length < 0 ? -c.length : c.length;
  if (c.text_cell) {
    std::memcpy(&text, c.address, sizeof text);
    if (text == nullptr) return {};
    // The text ends at its first NUL or at the length. The default length of 8 reads at most 8
    // bytes, while a length of 0 allows up to 32767.
    length = static_cast<int32_t>(strnlen(text, static_cast<size_t>(length > 0 ? length : 32767)));
  }
  std::string out;
  if (g_formatter && g_formatter(c.format, c.width, c.decimals, false, text, length, &out)) return trim_right(out);
  // Character values are listed as stored unless the column names a format of its own.
  if (!c.format.empty() && through_format(c, text, length, &out)) return trimmed(out, false);
  // Leading blanks are kept, so indented text stays indented.
  return trimmed(std::string_view(text, static_cast<size_t>(length)), false);
}

int32_t define_column(table_object* t, int32_t count, object_attribute* attrs) {
  if (t->columns_done) return kObjectBadAttribute;
  column_def c;
  std::string extra;  // the name an extra value (287) belongs to
  for (int32_t i = 0; i < count; ++i) {
    const object_attribute& a = attrs[i];
    switch (a.id) {
      // Kind 5 makes the column numeric; other kinds leave it a character column.
      case kAttrKind: c.numeric = a.value.number == 5; break;
      case kAttrName: c.name = attr_text(a); break;
      case kAttrLabel: c.label = attr_text(a); break;
      case kAttrLength: c.length = static_cast<int32_t>(a.value.number); break;
      case kAttrValue: c.address = a.value.address; break;
      case kAttrTextCell: c.address = a.value.address; c.text_cell = true; break;
      case kAttrTypeName: c.type_name = attr_text(a); break;
      // Trimmed so that a format of blanks counts as none in the empty() tests of column_value().
      case kAttrFormat: c.format = trim(attr_text(a)); break;
      case kAttrWidth: c.width = static_cast<int32_t>(a.value.number); break;
      case kAttrDecimals: c.decimals = static_cast<int32_t>(a.value.number); break;
      case kAttrExtraName: extra = attr_text(a); break;
      case kAttrExtraValue:
        // The name must come before its value in the list: "flowmin" followed by 10 sets flow_min
        // to 10. Values under other names are ignored.
        if (extra == "flowmin") c.flow_min = static_cast<int32_t>(a.value.number);
        if (extra == "flowmax") c.flow_max = static_cast<int32_t>(a.value.number);
        break;  // the width hint "wmax" is not needed: widths follow the values
      default: break;
    }
  }
  // Done after the loop so that it wins over the kind attribute in whatever order they came. The
  // address is then read as a double.
  if (c.type_name == "Obsno") c.numeric = true;
  if (c.address == nullptr) return kObjectBadAttribute;
  t->columns.push_back(std::move(c));
  return 0;
}

int32_t table_method(host_object* self, int32_t method, int32_t count, object_attribute* attrs) {
  auto* t = static_cast<table_object*>(self);
  switch (method) {
    case kDefineColumn: return define_column(t, count, attrs);
    case kEndColumns: t->columns_done = true; return 0;
    case kTableAttribute: return 0;
    case kAddRow:
      if (t->ended) return kObjectBadAttribute;
      // Formatting happens now, so the caller may overwrite its variables before the next row.
      for (auto& c : t->columns) c.values.push_back(column_value(c));
      ++t->rows;
      return 0;
    case kEndTable:
      // An unpublished or cancelled table ends quietly with 0, and so does a second end call.
      if (!t->ended && t->output != nullptr && !t->cancelled) write_table(t);
      t->ended = true;
      return 0;
    default: return kObjectNoMethod;
  }
}

// 422: (0, 12, out) (0, 12, table) (339 template) (138 name) (296 label).
int32_t publish(manager_object* m, int32_t count, object_attribute* attrs) {
  object_attribute* out = nullptr;
  table_object* table = nullptr;
  std::string title;
  for (int32_t i = 0; i < count; ++i) {
    if (attrs[i].type == OA_OBJECT && attrs[i].id == 0) {
      // Both attributes have id 0 and are told apart by order: the first receives the output, the
      // next one is the table.
      if (out == nullptr) out = &attrs[i];
      else table = static_cast<table_object*>(attrs[i].value.object);
    }
    if (attrs[i].id == kAttrLabel) title = attr_text(attrs[i]);
  }
  // The cast above proves nothing about the object; comparing its class does. Nothing has been
  // changed yet when this refuses.
  if (out == nullptr || table == nullptr || table->cls != &kTableClass) return kObjectBadAttribute;
  auto o = std::make_unique<output_object>();
  o->cls = &kOutputClass;
  o->table = table;
  o->title = title;
  // Publishing a table again makes the newest output the one whose title is used.
  table->output = o.get();
  out->value.object = o.get();
  m->owned.push_back(std::move(o));
  return 0;
}

// 428: the output is done with; a table that never ended is cancelled, not written.
int32_t release_output(int32_t count, object_attribute* attrs) {
  for (int32_t i = 0; i < count; ++i) {
    if (attrs[i].type != OA_OBJECT || attrs[i].value.object == nullptr) continue;
    auto* o = static_cast<host_object*>(attrs[i].value.object);
    if (o->cls == &kOutputClass) {
      auto* out = static_cast<output_object*>(o);
      // Nothing is freed here, as the manager still owns the output. For a table that has ended,
      // the release changes nothing.
      if (out->table && !out->table->ended) out->table->cancelled = true;
    }
  }
  return 0;
}

int32_t manager_method(host_object* self, int32_t method, int32_t count, object_attribute* attrs) {
  auto* m = static_cast<manager_object*>(self);
  switch (method) {
    case kCreate: return create(m->owned, false, count, attrs);
    case kPublish: return publish(m, count, attrs);
    case kReleaseOutput: return release_output(count, attrs);
    case kCloseOutput: return 0;
    case kGroup: return 0;
    case kEndSubmission: print_flush(destination::listing); return 0;
    // Handled here and not left to the Object class, so that the listing is flushed first. The
    // erase destroys the manager with its tables and outputs; tables that have not ended are
    // dropped unwritten, and neither self nor m may be used after it.
    case kRelease: {
      print_flush(destination::listing);
      auto& v = loose_objects();
      for (auto it = v.begin(); it != v.end(); ++it)
        if (it->get() == self) {
          v.erase(it);
          break;
        }
      return 0;
    }
    default: return kObjectNoMethod;
  }
}

int32_t h_wobmth(void* object, void* object_class_ptr, int32_t method, int32_t count, object_attribute* attrs) {
  if (object == nullptr) return kObjectBadAttribute;
  auto* self = static_cast<host_object*>(object);
  // A given class starts the search there instead of at the object's own class. It must fit the
  // object, because the methods cast self without checking.
  const object_class* c = object_class_ptr ? static_cast<const object_class*>(object_class_ptr) : self->cls;
  if (count > 0 && attrs == nullptr) return kObjectBadAttribute;
  // Releasing a data table shows the walk: table_method() answers kObjectNoMethod, then the Object
  // class finds the table and erases it. Other codes, errors included, stop the search. The walk
  // reads only classes, not the object, after a method has run.
  for (; c != nullptr; c = c->parent) {
    int32_t rc = c->method(self, method, count, attrs);
    if (rc != kObjectNoMethod) return rc;
  }
  return kObjectNoMethod;
}

int32_t h_xobinit(void** factory, int32_t) {
  if (factory == nullptr) return static_cast<int32_t>(0x80000002u);
  *factory = object_factory();
  return 0;
}

registrar r([] {
  QEN_PROVIDE(wobmth, &h_wobmth);
  QEN_PROVIDE(xobinit, &h_xobinit);
});

}  // namespace

// The factory is a static object outside loose_objects(), so releasing it has no effect and its
// pointer stays the same for the whole process.
host_object* object_factory() {
  static host_object* f = [] {
    struct factory_object : host_object {};
    static factory_object o;
    o.cls = &kFactoryClass;
    return &o;
  }();
  return f;
}

// Null turns the hook off. Rows already added keep the text they have.
void set_value_formatter(value_formatter formatter) { g_formatter = formatter; }

}  // namespace qen::host
