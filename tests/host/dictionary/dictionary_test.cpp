// The dictionary tables: the table and column lists as the planner reads them, the rows
// of TABLES, COLUMNS, INDEXES and TABLE_CONSTRAINTS over a library, and the SOB operator
// filling its produced row through the methods its installer gives it.
#include <algorithm>
#include <map>

#include "records/qxst.h"
#include "host/abi/m272_dictionary.h"
#include "host/dataset/table.h"
#include "host/dictionary/dictionary.h"
#include "records/sql_node.h"
#include "records/sql_symbol.h"
#include "tests/host/dataset/ds_fixture.h"
#include "tests/host/sqlsvc/tree_builders.h"

namespace dstest {
namespace {

namespace dict = qen::host::dict;
using qen::dict::column_entry;
using qen::dict::table_entry;

class Dictionary : public DataSet {
 protected:
  // Library T: table PEOPLE (ID num, NAME char 10, DEPT char 4) with a composite index,
  // a unique simple index, a primary key and a NOT NULL; table DEPTS with one row.
  void SetUp() override {
    DataSet::SetUp();
    create("PEOPLE", {{"ID", 1, 8}, {"NAME", 2, 10}, {"DEPT", 2, 4}},
           {{1.0, "Ann", "R"}, {2.0, "Bob", "S"}, {3.0, "Cy", "R"}});
    create("DEPTS", {{"DEPT", 2, 4}}, {{"R"}});
    handle* h = nullptr;
    ASSERT_EQ(open("PEOPLE", 0x18000008, &h), 0);
    std::vector<int32_t> nd = {2, 3}, id = {1};
    index_definition composite{"ND", 2, 5, 0, nd.data(), 2};
    index_definition unique{"NAME", 4, 5, 0x2 | 0x4, nd.data(), 1};
    ASSERT_EQ(xikdef2(h, &composite, 0), 0);
    ASSERT_EQ(xikdef2(h, &unique, 0), 0);
    constraint_record pk{};
    pk.type = 8;
    pk.h = h;
    pk.request = 1;
    pk.name = "PKID";
    pk.name_length = 4;
    pk.columns = id.data();
    pk.count = 1;
    ASSERT_EQ(xocset(&pk), 0);
    ASSERT_EQ(xoclose(h, 0), 0);
    ASSERT_EQ(qen::host::end_statement(true), 0);
  }

  static void create_in(const char* name, const char* libref) {
    handle* h = nullptr;
    ASSERT_EQ(open(name, 0x2000002, &h, libref), 0);
    var_desc d;
    xvnamei(&d);
    d.name = "Z";
    d.name_length = 1;
    d.type = 1;
    d.length = 8;
    ASSERT_EQ(xvputt(h, 1, &d), 0);
    ASSERT_EQ(xoclose(h, 0), 0);
  }

  static int32_t open_drop(const char* name) {
    name_block nb{};
    std::memcpy(nb.libref, "T       ", 8);
    nb.name_length = static_cast<int16_t>(std::strlen(name));
    std::memcpy(nb.name, name, std::strlen(name));
    std::memcpy(nb.member_type, "DATA    ", 8);
    return xddel2(nullptr, &nb, nullptr, 0, 0, -1000);
  }

  // The table's rows of library T as "COLUMN=value" texts joined by ";" for the named
  // columns.
  static std::vector<std::string> read(int32_t table, std::vector<const char*> columns) {
    dict::table_rows t;
    EXPECT_EQ(dict::read_rows(table, &t), 0);
    std::vector<std::string> out;
    int32_t lib = dict::find_column(table, "LIBNAME");
    for (size_t r = 0; r < t.rows.size(); ++r) {
      if (t.rows[r][static_cast<size_t>(lib)].text != "T") continue;
      std::string line;
      for (const char* name : columns) {
        int32_t c = dict::find_column(table, name);
        EXPECT_GE(c, 0) << name;
        if (c < 0) continue;
        const dict::cell& v = t.rows[r][static_cast<size_t>(c)];
        if (!line.empty()) line += ";";
        if (dict::column_list()[c].length < 0) {
          char buf[32];
          std::snprintf(buf, sizeof buf, "%g", v.number);
          line += v.set ? buf : ".";
        } else {
          line += v.text;
        }
      }
      out.push_back(line);
    }
    return out;
  }
};

TEST_F(Dictionary, ListsAsThePlannerReadsThem) {
  const table_entry* tables = sqxsobt();
  const column_entry* columns = sqxsobv();
  ASSERT_EQ(tables, dict::table_list());
  ASSERT_EQ(columns, dict::column_list());
  // Named tables sit at fixed positions; the unused rest of the 30 entries is empty.
  struct { const char* name; int32_t number; } named[] = {
      {"TABLES", 1}, {"columns", 2}, {"Indexes", 3}, {"TABLE_CONSTRAINTS  ", 4}, {"NOSUCH", 0}, {"", 0}};
  for (auto& n : named) EXPECT_EQ(dict::find_table(n.name), n.number) << n.name;
  for (int32_t i = 6; i < qen::dict::kTables; ++i) EXPECT_EQ(tables[i].name_length, 0) << i;
  // Every used table has columns; each table's column count matches the masks, every
  // column belongs to some table, and the list ends at an empty mask.
  std::map<int32_t, int32_t> counted;
  int32_t n = 0;
  for (; columns[n].mask != 0; ++n) {
    EXPECT_EQ(static_cast<size_t>(columns[n].name_length), std::strlen(columns[n].name));
    EXPECT_EQ(columns[n].word, n + 1);
    EXPECT_TRUE(columns[n].length == -8 || columns[n].length > 0) << columns[n].name;
    for (int32_t t = 1; t <= qen::dict::kTables; ++t)
      if (columns[n].mask & (1u << (t - 1))) ++counted[t];
  }
  EXPECT_EQ(n, dict::column_count());
  for (int32_t t = 1; t <= qen::dict::kTables; ++t)
    EXPECT_EQ(counted[t], tables[t - 1].columns) << t;
  EXPECT_GT(counted[1], 0);
  // A column name of another table is not found in this one.
  EXPECT_GE(dict::find_column(dict::kColumns, "varnum"), 0);
  EXPECT_EQ(dict::find_column(dict::kTables, "VARNUM"), -1);
}

TEST_F(Dictionary, RowsOfTheFourTables) {
  EXPECT_EQ(read(dict::kTables, {"MEMNAME", "MEMTYPE", "NOBS", "NVAR", "OBSLEN", "NUM_INDEXES"}),
            (std::vector<std::string>{"DEPTS;DATA;1;1;4;0", "PEOPLE;DATA;3;3;22;2"}));
  EXPECT_EQ(read(dict::kColumns, {"MEMNAME", "NAME", "TYPE", "LENGTH", "VARNUM", "IDXUSAGE", "NOTNULL"}),
            (std::vector<std::string>{"DEPTS;DEPT;char;4;1;;no", "PEOPLE;ID;num;8;1;;yes",
                                      "PEOPLE;NAME;char;10;2;BOTH;no", "PEOPLE;DEPT;char;4;3;COMPOSITE;no"}));
  EXPECT_EQ(read(dict::kIndexes, {"MEMNAME", "INDXNAME", "NAME", "IDXUSAGE", "INDXPOS", "UNIQUE", "NOMISS"}),
            (std::vector<std::string>{"PEOPLE;ND;NAME;COMPOSITE;0;;", "PEOPLE;ND;DEPT;COMPOSITE;1;;",
                                      "PEOPLE;NAME;NAME;SIMPLE;.;yes;yes"}));
  EXPECT_EQ(read(dict::kTableConstraints, {"MEMNAME", "CONSTRAINT_NAME", "CONSTRAINT_TYPE", "COLUMNS"}),
            (std::vector<std::string>{"PEOPLE;PKID;PRIMARY KEY;ID"}));
  dict::table_rows bad;
  EXPECT_EQ(dict::read_rows(7, &bad), kBadArgument);
  EXPECT_EQ(dict::read_rows(0, &bad), kBadArgument);
}

TEST_F(Dictionary, RowsFollowTheLibraries) {
  // A dropped table leaves the dictionary; a second library's tables come in libref order.
  ASSERT_EQ(open_drop("DEPTS"), 0);
  ASSERT_EQ(qen::host::end_statement(true), 0);
  EXPECT_EQ(read(dict::kTables, {"MEMNAME"}), (std::vector<std::string>{"PEOPLE"}));
  char tmpl[] = "/tmp/qendictXXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  ASSERT_EQ(qen::host::assign_library("A2", tmpl), 0);
  create_in("ZED", "A2");
  dict::table_rows t;
  ASSERT_EQ(dict::read_rows(dict::kTables, &t), 0);
  std::vector<std::string> seen;
  for (auto& row : t.rows)
    seen.push_back(row[static_cast<size_t>(dict::find_column(1, "LIBNAME"))].text + "." +
                   row[static_cast<size_t>(dict::find_column(1, "MEMNAME"))].text);
  auto a2 = std::find(seen.begin(), seen.end(), "A2.ZED");
  auto t1 = std::find(seen.begin(), seen.end(), "T.PEOPLE");
  EXPECT_TRUE(a2 != seen.end() && t1 != seen.end() && a2 < t1);
  qen::host::end_statement(false);
  qen::host::deassign_library("A2");
  std::error_code ec;
  std::filesystem::remove_all(tmpl, ec);
}

// A SOB step as the planner and the driver would hand it over: the dictionary leaf in
// slot 1, produced columns naming dictionary columns by their symbols.
struct sob_fixture {
  sql_node step_node{}, leaf{};
  QxSt step{};
  std::vector<sql_symbol> symbols;
  std::vector<step_column> produced;
  std::vector<uint8_t> row;

  sob_fixture(int32_t table, std::vector<std::pair<const char*, int32_t>> columns) {
    leaf.kind = NK_SOBT;
    as_sobt(&leaf)->dictionary = table;
    step_node.kind = 130;
    step_node.count = 2;
    step_node.child[1] = &leaf;
    step_node.link = &step;
    symbols.resize(columns.size());
    int32_t offset = 0;
    for (size_t i = 0; i < columns.size(); ++i) {
      std::memcpy(symbols[i].name, columns[i].first, std::strlen(columns[i].first));
      symbols[i].name_length = static_cast<uint16_t>(std::strlen(columns[i].first));
      step_column c{};
      c.symbol = &symbols[i];
      c.length = static_cast<uint16_t>(columns[i].second);
      c.type = columns[i].second == 8 ? 1 : 2;
      c.offset = offset;
      offset += columns[i].second;
      produced.push_back(c);
    }
    row.resize(static_cast<size_t>(offset));
    step.produced = produced.data();
    step.produced_count = static_cast<int32_t>(produced.size());
    step.produced_row = row.data();
    step.row_length = offset;
    sqxsob(&step_node);
  }
  int32_t call(qx_slot slot) { return (step.m.*slot)(&step_node, 0); }
};

TEST_F(Dictionary, OperatorFillsItsProducedRow) {
  sob_fixture f(dict::kColumns, {{"memname", 6}, {"NAME", 4}, {"LENGTH", 8}});
  EXPECT_STREQ(f.step.name, "sqxsob");
  ASSERT_EQ(f.call(&qx_methods::init), QX_ROW);
  ASSERT_EQ(f.call(&qx_methods::open), QX_ROW);
  std::vector<std::string> got;
  while (f.call(&qx_methods::get_next) == QX_ROW) {
    double length;
    std::memcpy(&length, f.row.data() + 10, 8);
    got.push_back(std::string(reinterpret_cast<char*>(f.row.data()), 10) + "|" + std::to_string(int(length)));
  }
  EXPECT_EQ(f.step.end_of_data, 1u);
  EXPECT_EQ(got, (std::vector<std::string>{"DEPTS DEPT|4", "PEOPLEID  |8", "PEOPLENAME|10", "PEOPLEDEPT|4"}));
  // A rewind delivers the rows again; the read-only methods refuse.
  ASSERT_EQ(f.call(&qx_methods::rewind), QX_ROW);
  EXPECT_EQ(f.call(&qx_methods::get_next), QX_ROW);
  for (qx_slot slot : {&qx_methods::add, &qx_methods::del, &qx_methods::update, &qx_methods::open_vu})
    EXPECT_EQ(f.call(slot), QX_INTERNAL);
  EXPECT_EQ(f.call(&qx_methods::close), QX_ROW);
  EXPECT_EQ(f.call(&qx_methods::term), QX_ROW);
  EXPECT_EQ(f.step.op_state, nullptr);
}

TEST_F(Dictionary, OperatorRefusals) {
  // A column the table lacks, a leaf of the wrong kind and a read before the open are
  // internal faults, never rows.
  sob_fixture unknown(dict::kTables, {{"VARNUM", 8}});
  EXPECT_EQ(unknown.call(&qx_methods::get_next), QX_INTERNAL);
  EXPECT_EQ(unknown.call(&qx_methods::open), QX_INTERNAL);
  unknown.call(&qx_methods::term);
  sob_fixture wrong(dict::kTables, {{"NOBS", 8}});
  wrong.leaf.kind = NK_TABL;
  EXPECT_EQ(wrong.call(&qx_methods::open), QX_INTERNAL);
  wrong.call(&qx_methods::term);
}

// The conditions planning leaves in the step: rows that fail them are skipped; one that
// cannot be evaluated is an error, never a row.
TEST_F(Dictionary, OperatorTestsItsConditions) {
  sql_symbol memname{};
  std::memcpy(memname.name, "MEMNAME", 7);
  memname.name_length = 7;
  sql_node* sym = qen::host::sqlsvc::new_node(nullptr, NK_SYM);
  as_sym(sym)->symbol = &memname;
  struct {
    const char* what;
    sql_node* condition;
    std::vector<std::string> names;
  } cases[] = {
      {"MEMNAME = 'PEOPLE'", tb::op(260, {sym, tb::text("PEOPLE")}), {"ID", "NAME", "DEPT"}},
      {"LENGTH > 4 (by name)", tb::op(264, {tb::name("length"), tb::num(4)}), {"ID", "NAME"}},
      {"NAME = 'nobody'", tb::op(260, {tb::name("NAME"), tb::text("nobody")}), {}},
  };
  for (auto& c : cases) {
    sob_fixture f(dict::kColumns, {{"LIBNAME", 8}, {"NAME", 8}});
    f.step_node.count = 3;
    f.step_node.child[2] = c.condition;
    ASSERT_EQ(f.call(&qx_methods::open), QX_ROW) << c.what;
    std::vector<std::string> got;
    while (f.call(&qx_methods::get_next) == QX_ROW) {
      if (std::string(reinterpret_cast<char*>(f.row.data()), 8) != "T       ") continue;
      std::string name(reinterpret_cast<char*>(f.row.data()) + 8, 8);
      got.push_back(name.substr(0, name.find(' ')));
    }
    EXPECT_EQ(got, c.names) << c.what;
    f.call(&qx_methods::term);
  }
  sob_fixture bad(dict::kColumns, {{"NAME", 8}});
  sql_node* unknown_column = tb::op(260, {tb::name("NOSUCH"), tb::num(1)});
  bad.step_node.count = 3;
  bad.step_node.child[2] = unknown_column;
  ASSERT_EQ(bad.call(&qx_methods::open), QX_ROW);
  EXPECT_EQ(bad.call(&qx_methods::get_next), QX_ERROR);
  bad.call(&qx_methods::term);
  tb::drop(unknown_column);
  for (auto& c : cases) {
    if (c.condition->child[0] == sym) c.condition->child[0] = nullptr;
    tb::drop(c.condition);
  }
  tb::drop(sym);
}

}  // namespace
}  // namespace dstest
