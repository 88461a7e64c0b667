// Whether a function the host does not know is the database's (sqludf): the table that
// serves the call (a column argument's table, else the first table of the enclosing query
// block), its engine, and the exact, bytewise match against the function map of the
// database behind it, here an SQLite database file reached through its ODBC driver.
#include <cstring>
#include <deque>
#include <string>

#include "dbmstext/sqludf.h"
#include "host/abi/m038_functions.h"
#include "records/ds_ref.h"
#include "records/sql_symbol.h"
#include "tests/dbmstext/dbmstext_support.h"
#include "tests/host/dbms/sqlite_connection.h"

namespace {

using dbmstext_test::TextTest;

constexpr int32_t kNotFound = static_cast<int32_t>(0x80000000u);

class DatabaseFunction : public TextTest {
 protected:
  void SetUp() override {
    TextTest::SetUp();
    database.open("UDF");
  }
  void TearDown() override {
    gcb->current_stmt = nullptr;
    database.close();
    TextTest::TearDown();
  }
  // A table of library UDF (the database) or of the host's own engine.
  ds_ref* table(const char* libref, const char* engine, bool open) {
    ds_ref& r = refs.emplace_back();
    std::memset(r.libref, ' ', 8);
    std::memcpy(r.libref, libref, std::strlen(libref));
    std::memcpy(r.engine, engine, 8);
    r.handle = open ? &r : nullptr;  // only asked whether it is open
    return &r;
  }
  sql_node* column_of(ds_ref* t) {
    sql_symbol& s = symbols.emplace_back();
    s.kind = SYMK_V;
    s.owner = t;
    std::memcpy(s.name, "v", 1);
    s.name_length = 1;
    sql_node* n = make(NK_SYM, {});
    as_sym(n)->symbol = &s;
    return n;
  }
  sql_node* tabl(ds_ref* t) {
    sql_node* n = make(NK_TABL, {});
    as_tabl(n)->ref = t;
    return n;
  }
  sql_node* call(std::initializer_list<sql_node*> arguments) {
    sql_node* c = make(NK_FLST, {make(NK_FNAM, {})});
    for (sql_node* a : arguments) sqlset(gcb, c, -1, a);
    return c;
  }
  // Asks about `name` for `c` as the statement `statement` holds it.
  int32_t ask(sql_node* statement, sql_node* c, const char* name) {
    gcb->current_stmt = statement;
    qen::function_descriptor d{};
    d.min_args = 3;
    d.max_args = 4;
    d.flags = 0x2;
    const int32_t rc = sqludf(gcb, c, name, static_cast<int32_t>(std::strlen(name)), &d);
    if (rc == 0) {
      EXPECT_EQ(d.min_args, 0);
      EXPECT_EQ(d.max_args, 0);
      EXPECT_EQ(d.flags, 0u);
    }
    return rc;
  }
  dbms_test::sqlite_connection database;
  std::deque<ds_ref> refs;
  std::deque<sql_symbol> symbols;
};

TEST_F(DatabaseFunction, TheMapOfTheDatabaseServingTheCallIsSearchedExactly) {
  ds_ref* external = table("UDF", "ODBC    ", true);
  const struct {
    const char* name;
    int32_t rc;
  } cases[] = {
      {"POWER", 0},          // the database's own
      {"ABS", 0},            // a host function the map also names
      {"power", kNotFound},  // differs only in case
      {"POWE", kNotFound},   // a prefix of an entry
      {"POWERS", kNotFound},
      {"NOSUCHFUNCTION", kNotFound},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    sql_node* f = call({column_of(external), make(NK_LITN, {})});
    sql_node* q = make(NK_SLCT, {make(NK_OBJ, {f})});
    EXPECT_EQ(ask(make(NK_SSEL, {q}), f, c.name), c.rc);
  }
}

TEST_F(DatabaseFunction, TheServingTableIsTheArgumentsOrTheQueryBlocks) {
  ds_ref* external = table("UDF", "ODBC    ", true);
  ds_ref* native = table("WORK", "QENDSV  ", true);
  ds_ref* closed = table("UDF", "ODBC    ", false);
  ds_ref* gone = table("NOLIB", "ODBC    ", true);  // no connection of that name
  const struct {
    ds_ref* argument;  // the call's column argument, or none
    ds_ref* from;      // the first table of the enclosing block
    int32_t rc;
  } cases[] = {
      {external, native, 0},           // the argument's table decides
      {native, external, kNotFound},
      {nullptr, external, 0},          // no column argument: the block's first table
      {nullptr, native, kNotFound},
      {nullptr, closed, kNotFound},
      {nullptr, gone, kNotFound},
      {closed, external, kNotFound},
  };
  for (const auto& c : cases) {
    sql_node* f = c.argument != nullptr ? call({column_of(c.argument)}) : call({make(NK_LITN, {})});
    // The call stands in the WHERE of a block whose FROM is a list.
    sql_node* q = make(NK_SLCT, {make(NK_OBJ, {}), make(NK_FROM, {tabl(c.from), tabl(native)}), make(NK_CGT, {f, make(NK_LITN, {})})});
    EXPECT_EQ(ask(make(NK_SSEL, {q}), f, "POWER"), c.rc) << (&c - cases);
  }
  // A call outside any query block, or not in the statement at all.
  sql_node* f = call({make(NK_LITN, {})});
  EXPECT_EQ(ask(make(NK_SSEL, {make(NK_OBJ, {f})}), f, "POWER"), kNotFound);
  EXPECT_EQ(ask(make(NK_SSEL, {make(NK_SLCT, {make(NK_OBJ, {}), tabl(external)})}), f, "POWER"), kNotFound);
}

}  // namespace
