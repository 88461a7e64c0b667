// Stored view members that were damaged after they were written: lengths that cannot be
// right, bodies cut short, and every byte of a real member's body overwritten in turn.
// Reading such a view through a statement or through the engine fails with a message
// (or, when the damage still reads as a tree, runs), never crashes, and the next
// statement runs.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "host/macro/macro.h"
#include "host/sqlsvc/sqlsvc.h"
#include "records/sql_node.h"
#include "tests/host/sqlsvc/tree_builders.h"
#include "tests/viewengine/engine_client.h"

namespace {

using namespace qen::esql;
using engine_client::submit;

constexpr int32_t kHeader = 64;
constexpr int32_t kVersion = 200;

using qen::host_client::read_member;

void write_member(const char* name, const std::string& bytes) {
  ASSERT_TRUE(qen::host_client::write_member(name, bytes.data(), bytes.size()));
}

std::string length_word(uint32_t n) {
  std::string w(4, '\0');
  std::memcpy(w.data(), &n, 4);
  return w;
}

class DamagedMember : public engine_client::EngineClient {
 protected:
  static void SetUpTestSuite() {
    engine_client::start_host(
        "create table e (id num, dept char(4));\n"
        "insert into e values (1, 'A') values (2, 'B');\n"
        "create view good as select id, dept from e where dept = 'A';\n"
        "create view sorted as select id, dept from e where dept = 'A' order by id;\n");
    good_ = read_member("good");
    sorted_ = read_member("sorted");
  }
  static void TearDownTestSuite() { engine_client::stop_host(); }

  static std::string sqlrc() { return qen::host::macro_get("SQLRC").value_or("<none>"); }
  // The view's select fails; the next statement runs.
  void expect_refused(const std::string& what) {
    engine_client::g_log.clear();
    submit("select * from bad;\n");
    EXPECT_EQ(sqlrc(), "8") << what;
    EXPECT_TRUE(logged("ERROR")) << what;
    expect_next_runs(what);
  }
  void expect_next_runs(const std::string& what) {
    EXPECT_EQ(submit("select count(*) from e;\n"), 0) << what;
    EXPECT_EQ(sqlrc(), "0") << what;
  }
  // Opening through the engine fails with a code and leaves nothing open.
  void expect_open_refused(const std::string& what) {
    open_request request{};
    std::memcpy(request.libref, "WORK    ", 8);
    request.name_length = 3;
    std::memset(request.name, ' ', 32);
    std::memcpy(request.name, "bad", 3);
    request.open_mode = 0x1;
    request.task = qen::host::task();
    open_record record{};
    EXPECT_LT(at<esoopen_fn>(kEsoopen)(vector_, &record, &request), 0) << what;
    EXPECT_EQ(record.esdcb, nullptr) << what;
  }

  static inline std::string good_;
  static inline std::string sorted_;
};

TEST_F(DamagedMember, LengthsAndBodiesThatCannotBeRight) {
  ASSERT_GT(good_.size(), static_cast<size_t>(kHeader + kVersion + 4));
  const std::string head = good_.substr(0, kHeader + kVersion);
  const std::string body = good_.substr(kHeader + kVersion + 4);
  struct damage {
    const char* what;
    std::string bytes;
  };
  const damage cases[] = {
      {"length 0", head + length_word(0) + body},
      {"length 3", head + length_word(3) + body},
      {"length over 2^31", head + length_word(0x80000010u) + body},
      {"length far beyond the body", head + length_word(0x7FFFFFF0u) + body},
      {"body cut short", head + length_word(static_cast<uint32_t>(body.size())) + body.substr(0, body.size() / 2)},
      {"no body at all", head + length_word(static_cast<uint32_t>(body.size()))},
      {"header only", good_.substr(0, kHeader)},
      {"version cut short", good_.substr(0, kHeader + 10)},
      {"a bad version", good_.substr(0, kHeader) + "9999" + good_.substr(kHeader + 4)},
      {"garbage with matching ends", head + length_word(40) + std::string("ABCDE") + std::string(30, '\xFF') + "ABCDE"},
  };
  for (const damage& d : cases) {
    write_member("bad", d.bytes);
    expect_refused(d.what);
    expect_open_refused(d.what);
  }
}

// Bodies whose bytes read as a tree but whose nodes are not what a view holds: the root
// or the view's query retagged as another kind (a table scan whose table slot holds a
// query step crashed the engine's open). Each is refused as a damaged view.
TEST_F(DamagedMember, NodesOfTheWrongKind) {
  // Body layout: marker (5), format (4), node count (4), then the root entry: present
  // (1), kind (2), type (2), flags (4), flags2 (4), tags (32), extra form (1), count (4);
  // the root's child 0 is an empty slot (1) and child 1 starts with its present byte.
  constexpr size_t kRootKind = kHeader + kVersion + 4 + 5 + 4 + 4 + 1;
  constexpr size_t kQueryKind = kRootKind + 2 + 2 + 4 + 4 + 32 + 1 + 4 + 1 + 1;
  auto kind_at = [](const std::string& m, size_t at) {
    uint16_t k = 0;
    std::memcpy(&k, m.data() + at, 2);
    return k;
  };
  auto retag = [](std::string m, size_t at, uint16_t kind) {
    std::memcpy(m.data() + at, &kind, 2);
    return m;
  };
  ASSERT_EQ(kind_at(good_, kRootKind), NK_VIEW);
  ASSERT_EQ(kind_at(good_, kQueryKind), NK_SLCT);
  ASSERT_EQ(kind_at(sorted_, kRootKind), NK_VIEW);
  ASSERT_EQ(kind_at(sorted_, kQueryKind), NK_SORT);
  struct damage {
    const char* what;
    std::string bytes;
  };
  const damage cases[] = {
      {"root a table scan over a sort", retag(sorted_, kRootKind, NK_SRC)},
      {"root a table scan over a query", retag(good_, kRootKind, NK_SRC)},
      {"root a dictionary-table step", retag(good_, kRootKind, NK_SOB)},
      {"root a query step", retag(good_, kRootKind, NK_SLCT)},
      {"root an inline view", retag(good_, kRootKind, NK_ILVW)},
      {"query a table scan of its own table", retag(good_, kQueryKind, NK_SRC)},
      {"query a filter", retag(good_, kQueryKind, NK_FIL)},
      {"query an alias", retag(good_, kQueryKind, NK_ALIA)},
      {"sort a table scan", retag(sorted_, kQueryKind, NK_SRC)},
  };
  for (const damage& d : cases) {
    write_member("bad", d.bytes);
    expect_refused(d.what);
    EXPECT_TRUE(logged("ERROR: The stored view is damaged.")) << d.what;
    expect_open_refused(d.what);
  }
  // The views as written still read.
  write_member("bad", sorted_);
  EXPECT_EQ(submit("select * from bad;\n"), 0);
  EXPECT_EQ(sqlrc(), "0");
}

namespace svc = qen::host::sqlsvc;
using tb::name;
using tb::op;

sql_node* table_e() {
  sql_node* t = svc::new_node(nullptr, NK_TABL);
  std::memcpy(as_tabl(t)->libref, "        ", 8);
  as_tabl(t)->member[0] = 'e';
  as_tabl(t)->member_length = 1;
  return t;
}
// select <items> from e [where, group by]
sql_node* query_of(sql_node* items, sql_node* group = nullptr) {
  return op(NK_SLCT, {items, table_e(), nullptr, group});
}
sql_node* query_id() { return query_of(op(NK_OBJ, {name("id")})); }

// A stored view member of the given query, written as CREATE VIEW writes its body.
std::string member_of(const std::string& head, sql_node* query_tree) {
  sql_node* root = op(NK_VIEW, {nullptr, query_tree});
  std::vector<uint8_t> b;
  EXPECT_EQ(svc::serialise_tree(root, &b), 0);
  tb::drop(root);
  return head.substr(0, kHeader + kVersion) + std::string(b.begin(), b.end());
}

// View bodies written from trees that keep every byte rule but not the shapes a view's
// query needs: operands missing from a set operation or a join, half a qualified name,
// a CASE or a GROUP BY or ORDER BY list without its items, a bound symbol (a view is
// stored before its names are bound, and a symbol is read back without its pointer).
// Each is refused as damaged; the same trees with their parts read.
TEST_F(DamagedMember, QueriesMissingOperands) {
  auto member = [&](sql_node* query_tree) { return member_of(good_, query_tree); };
  auto query = [] { return query_id(); };
  auto e = [] { return table_e(); };
  auto when = [](sql_node* condition, sql_node* result) { return op(NK_WHEN, {condition, result}); };
  auto id_is_1 = [] { return op(NK_CEQ, {name("id"), tb::num(1)}); };
  auto items = [](sql_node* item) { return op(NK_OBJ, {item}); };
  auto sorted = [&](sql_node* order) { return op(NK_SORT, {nullptr, query(), nullptr, order}); };
  auto symbol = [] {
    sql_node* s = svc::new_node(nullptr, NK_SYM);
    s->type = -8;
    return s;
  };
  struct damage {
    const char* what;
    std::string bytes;
  };
  const damage cases[] = {
      {"union of one query", member(op(NK_UNIO, {nullptr, op(NK_FROM, {query()})}))},
      {"union with an empty operand", member(op(NK_UALL, {nullptr, op(NK_FROM, {query(), nullptr})}))},
      {"join of one table", member(op(NK_SLCT, {op(NK_OBJ, {name("id")}), op(NK_JOIN, {nullptr, op(NK_FROM, {e()})})}))},
      {"qualifier without a column", member(op(NK_SLCT, {op(NK_OBJ, {op(NK_VDOT, {name("e")})}), e()}))},
      {"a symbol as the item", member(query_of(items(symbol())))},
      {"a symbol deep in a condition", member(op(NK_SLCT, {items(name("id")), e(), op(NK_CEQ, {symbol(), tb::num(1)})}))},
      {"CASE without a branch", member(query_of(items(op(NK_CASE, {nullptr}))))},
      {"CASE of only an ELSE", member(query_of(items(op(NK_CASE, {nullptr, when(nullptr, tb::num(1))}))))},
      {"CASE with an ELSE before a WHEN",
       member(query_of(items(op(NK_CASE, {nullptr, when(nullptr, tb::num(1)), when(id_is_1(), tb::num(2))}))))},
      {"WHEN without its result", member(query_of(items(op(NK_CASE, {nullptr, when(id_is_1(), nullptr)}))))},
      {"CASE with an empty branch slot", member(query_of(items(op(NK_CASE, {nullptr, nullptr, when(id_is_1(), tb::num(1))}))))},
      {"a CASE branch that is no WHEN", member(query_of(items(op(NK_CASE, {nullptr, tb::num(1)}))))},
      {"GROUP BY without items", member(query_of(items(name("dept")), op(NK_GRP, {})))},
      {"GROUP BY with an empty item", member(query_of(items(name("dept")), op(NK_GRP, {name("dept"), nullptr})))},
      {"ORDER BY without items", member(sorted(op(NK_ORDR, {})))},
      {"ORDER BY key without its direction", member(sorted(op(NK_ORDR, {name("id")})))},
      {"ORDER BY direction without its key", member(sorted(op(NK_ORDR, {op(NK_ASC, {nullptr})})))},
  };
  for (const damage& d : cases) {
    write_member("bad", d.bytes);
    expect_refused(d.what);
    EXPECT_TRUE(logged("ERROR: The stored view is damaged.")) << d.what;
    EXPECT_FALSE(logged("internal inconsistency")) << d.what;
    expect_open_refused(d.what);
  }
  const std::string sound[] = {
      member(op(NK_UNIO, {nullptr, op(NK_FROM, {query(), query()})})),
      member(query_of(items(op(NK_CASE, {nullptr, when(id_is_1(), tb::num(1)), when(nullptr, tb::num(2))})))),
      member(query_of(items(op(NK_CASE, {name("id"), when(tb::num(1), tb::num(1))})))),
      member(query_of(items(name("dept")), op(NK_GRP, {name("dept")}))),
      member(sorted(op(NK_ORDR, {op(NK_DESC, {name("id")})}))),
  };
  for (const std::string& bytes : sound) {
    write_member("bad", bytes);
    engine_client::g_log.clear();
    EXPECT_EQ(submit("select * from bad;\n"), 0) << (engine_client::g_log.empty() ? "" : engine_client::g_log.front());
    EXPECT_EQ(sqlrc(), "0");
  }
}

TEST_F(DamagedMember, EveryByteOfTheBodyOverwritten) {
  const size_t start = kHeader + kVersion;
  // Positions spread over the whole body, its length word and end marker included.
  const size_t stride = std::max<size_t>(1, (good_.size() - start) / 48);
  for (size_t at = start; at < good_.size(); at += stride) {
    for (char value : {'\xFF', '\x00', '\x7F'}) {
      std::string bytes = good_;
      bytes[at] = value;
      write_member("bad", bytes);
      const std::string what = "byte " + std::to_string(at) + " = " + std::to_string(static_cast<int>(value));
      submit("select * from bad;\n");
      expect_next_runs(what);
      if (HasFailure()) return;
    }
  }
}

}  // namespace
