// The pass-through's link to databases as push-down and the SQL text generator use it:
// connection options, the name callback of each dialect, and the engine that yhlload
// hands out, against an SQLite database file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "host/abi/m039_dbms.h"
#include "host/abi/m281_passthru.h"
#include "host/dbms/dialects.h"
#include "host/dbms/odbc_link.h"
#include "host/kernel/kernel.h"
#include "host/macro/macro.h"
#include "records/dbms_engine.h"
#include "tests/host/dbms/sqlite_connection.h"

namespace {

namespace dbms = qen::host::dbms;

struct option_case {
  const char* options;
  const char* connect_string;  // null: refused
  std::vector<std::string> secrets;
};

TEST(ConnectionOptions, BecomeAConnectionString) {
  const option_case cases[] = {
      {"dsn=pg", "DSN=pg", {}},
      {"DSN = pg, user=ann password='p w;d'", "DSN=pg;UID=ann;PWD={p w;d}", {"p w;d"}},
      {"datasrc=\"a\"\"b\" pwd=x", "DSN=a\"b;PWD=x", {"x"}},
      {"noprompt=\"Driver=SQLite3;Database=/tmp/x.db;PWD=s3\"", "Driver=SQLite3;Database=/tmp/x.db;PWD=s3", {"Driver=SQLite3;Database=/tmp/x.db;PWD=s3", "s3"}},
      {"server=h port=5 database=d dsn=q", "SERVER=h;PORT=5;DATABASE=d;DSN=q", {}},
      {"user=ann password=x", nullptr, {"x"}},    // names no data source
      {"dsn=x colour=blue", nullptr, {}},         // an option nobody knows
      {"dsn='x", nullptr, {}},                    // no closing quote
      {"dsn", nullptr, {}},                       // no value
      {"", nullptr, {}},
  };
  for (const option_case& c : cases) {
    std::string out, error;
    std::vector<std::string> secrets;
    const bool ok = dbms::connection_string(c.options, &out, &error, &secrets);
    EXPECT_EQ(ok, c.connect_string != nullptr) << c.options << ": " << error;
    if (ok) {
      EXPECT_EQ(out, c.connect_string) << c.options;
      EXPECT_EQ(secrets, c.secrets) << c.options;
    } else {
      EXPECT_FALSE(error.empty()) << c.options;
    }
  }
}

struct name_case {
  dbms::dialect dialect;
  int32_t mode;
  const char* name;  // the name in (modes 1, 6, 7, 10, 12)
  double value;      // the literal (other modes)
  const char* out;   // null: no form in this database
};

TEST(NameCallback, SpellsNamesAndLiteralsInEachDialect) {
  using d = dbms::dialect;
  const name_case cases[] = {
      {d::postgresql, NAMECB_COLUMN, "i", 0, "\"i\""},
      {d::mariadb, NAMECB_COLUMN, "Mixed Case", 0, "\"Mixed Case\""},
      // SQLite's names go in backticks, which it never reads as text, unless the link's
      // scan of the text would misread them.
      {d::sqlite, NAMECB_COLUMN, "a`b c", 0, "`a``b c`"},
      {d::sqlite, NAMECB_TABLE, "a\"b", 0, "\"a\"\"b\""},
      {d::sqlite, NAMECB_COLUMN, "a b;", 0, "\"a b;\""},
      {d::sqlite, NAMECB_ALIAS, "it's", 0, "\"it's\""},
      {d::postgresql, NAMECB_COLUMN, "a`b", 0, "\"a`b\""},
      {d::postgresql, NAMECB_ALIAS, "x   ", 0, "\"x\""},          // padding is no part of the name
      {d::mariadb, NAMECB_TABLE_LIBREF, "t", 0, "\"t\""},
      {d::sqlite, NAMECB_TABLE_MISSING, "t", 0, "`t`"},
      {d::postgresql, NAMECB_COLUMN, "", 0, nullptr},
      {d::postgresql, NAMECB_DATE, nullptr, 0, "DATE '1960-01-01'"},
      {d::mariadb, NAMECB_DATE, nullptr, 22281, "DATE '2021-01-01'"},
      {d::sqlite, NAMECB_DATE, nullptr, -1, "'1959-12-31'"},
      {d::postgresql, NAMECB_DATE, nullptr, 2936550, nullptr},    // after 9999-12-31
      {d::postgresql, NAMECB_TIME, nullptr, 3723.5, "TIME '01:02:03.500000'"},
      {d::sqlite, NAMECB_TIME, nullptr, 86400, nullptr},
      {d::postgresql, NAMECB_DATETIME, nullptr, 86400.0 * 22281 + 61, "TIMESTAMP '2021-01-01 00:01:01'"},
      {d::sqlite, NAMECB_DATETIME, nullptr, 0, "'1960-01-01 00:00:00'"},
      {d::postgresql, NAMECB_DAYS, nullptr, 3, "INTERVAL '3 days'"},
      {d::mariadb, NAMECB_TIMES, nullptr, 90, "INTERVAL 90 SECOND"},
      {d::sqlite, NAMECB_DAYS, nullptr, 3, nullptr},
      {d::postgresql, NAMECB_HANDLER, "f", 0, nullptr},
      // The pieces of CREATE TABLE ... AS ( query ) (the value is the piece asked for);
      // SQLite takes no parenthesised query there.
      {d::mariadb, NAMECB_CREATE_PIECE, nullptr, 0x4, "CREATE TABLE "},
      {d::postgresql, NAMECB_CREATE_PIECE, nullptr, 0x8, ""},
      {d::postgresql, NAMECB_CREATE_PIECE, nullptr, 0x10, " )"},
      // SQLite takes the query after a bare "as": nothing closes it.
      {d::sqlite, NAMECB_CREATE_PIECE, nullptr, 0x4, "CREATE TABLE "},
      {d::sqlite, NAMECB_CREATE_PIECE, nullptr, 0x10, ""},
      {d::other, NAMECB_CREATE_PIECE, nullptr, 0x4, nullptr},
      // A character value by its trimmed bytes (the name in is its width, the value the
      // piece asked for); SQLite would describe it in another width.
      {d::postgresql, NAMECB_BYTE_VALUE, "8", 0x4, "cast(nullif(rtrim("},
      {d::postgresql, NAMECB_BYTE_VALUE, "8", 0x10, "), '') as varchar(8)) collate \"C\""},
      {d::mariadb, NAMECB_BYTE_VALUE, "20", 0x4, "nullif(rtrim("},
      {d::mariadb, NAMECB_BYTE_VALUE, "20", 0x10, "), '') collate utf8mb4_bin"},
      {d::postgresql, NAMECB_BYTE_VALUE, "0", 0x4, nullptr},
      {d::sqlite, NAMECB_BYTE_VALUE, "8", 0x4, nullptr},
      {d::other, NAMECB_BYTE_VALUE, "8", 0x4, nullptr},
  };
  for (const name_case& c : cases) {
    dbms_caps caps{};
    caps.capabilities = dbms::capabilities_of(c.dialect);
    if (c.name != nullptr) {
      caps.name_in_len = static_cast<int32_t>(std::strlen(c.name));
      std::memcpy(caps.name_in, c.name, static_cast<size_t>(caps.name_in_len));
    }
    caps.literal_value = c.value;
    if (c.mode == NAMECB_CREATE_PIECE || c.mode == NAMECB_BYTE_VALUE) caps.call_flags = static_cast<uint32_t>(c.value);
    const int32_t rc = dbms::name_callback(c.mode, &caps);
    const std::string what = "mode " + std::to_string(c.mode) + " " + (c.name ? c.name : std::to_string(c.value));
    EXPECT_EQ(rc == 0, c.out != nullptr) << what;
    if (rc == 0 && c.out != nullptr) {
      EXPECT_EQ(std::string(caps.name_out, static_cast<size_t>(caps.name_out_len)), c.out) << what;
    }
  }
}

TEST(NameCallback, LongestNameFitsQuoted) {
  dbms_caps caps{};
  caps.capabilities = dbms::capabilities_of(dbms::dialect::postgresql);
  caps.name_in_len = 32;
  std::memset(caps.name_in, '"', 32);
  ASSERT_EQ(dbms::name_callback(NAMECB_COLUMN, &caps), 0);
  EXPECT_EQ(caps.name_out_len, 66);
  EXPECT_EQ(caps.callback_word, NAMECB_LIT_TRIM);
}

// The engine of an explicit connection to an SQLite file.
class DbmsEngine : public ::testing::Test {
 protected:
  void SetUp() override {
    qen::host::start();
    database.open("ENG");
    ASSERT_EQ(yhlload("ENG     ", 1, &module), 0);
    ASSERT_NE(module, nullptr);
    connection.module = module;
  }
  void TearDown() override {
    if (module != nullptr) {
      EXPECT_EQ(yhlunld(module), 0);
    }
    database.close();
  }
  int32_t run(const std::string& text) {
    return module->execute(&connection, text.data(), static_cast<int32_t>(text.size()));
  }
  // The rows of a query, one text a row ("|" between the columns).
  std::vector<std::string> rows(const std::string& text) {
    void* result = nullptr;
    dbms_description* d = nullptr;
    std::vector<std::string> out;
    if (module->prepare(&connection, text.data(), static_cast<int32_t>(text.size()), &result, &d) != 0) return {"refused"};
    auto* s = static_cast<qen::passthru::statement*>(result);
    auto* columns = static_cast<qen::passthru::column*>(d->columns);
    std::vector<std::vector<char>> buffers;
    for (int32_t i = 0; i < d->column_count; ++i) {
      buffers.emplace_back(static_cast<size_t>(columns[i].length));
      columns[i].fetch_address = buffers.back().data();
    }
    while (s->fetch(s, 0) == 0) {
      std::string row;
      for (int32_t i = 0; i < d->column_count; ++i) {
        if (i > 0) row += "|";
        if (columns[i].type == 1) {
          double v;
          std::memcpy(&v, columns[i].fetch_address, 8);
          char b[32];
          std::snprintf(b, sizeof b, "%.17g", v);
          row += b;
        } else {
          std::string t(columns[i].fetch_address, static_cast<size_t>(columns[i].length));
          row += t.substr(0, t.find_last_not_of(' ') + 1);
        }
      }
      out.push_back(row);
    }
    EXPECT_EQ(module->release(result), 0);
    return out;
  }
  dbms_test::sqlite_connection database;
  dbms_module* module = nullptr;
  dbms_connection connection{};
};

TEST_F(DbmsEngine, LoadsOnlyOpenConnections) {
  EXPECT_EQ(std::string(module->tag, 8), "SQPMODUL");
  EXPECT_EQ(std::string(module->record_name, 8), "ODBC    ");
  EXPECT_EQ(std::string(module->dbms_name, static_cast<size_t>(module->dbms_name_length)), "SQLite");
  dbms_module* other = nullptr;
  EXPECT_EQ(yhlload("NONE    ", 1, &other), kDbmsSkip);
  EXPECT_EQ(yhlload("USER    ", 1, &other), kDbmsNoUser);
  EXPECT_EQ(other, nullptr);
  dbms_module stranger{};
  EXPECT_LT(yhlunld(&stranger), 0);
}

TEST_F(DbmsEngine, ConnectFillsTheDialect) {
  dbms_caps caps{};
  ASSERT_EQ(module->connect(&connection, nullptr, &caps, 0), 0);
  EXPECT_EQ(caps.capabilities, dbms::capabilities_of(dbms::dialect::sqlite));
  EXPECT_EQ(caps.connection, &connection);
  EXPECT_NE(caps.capabilities->cap_flags & DBCAP_NO_HEX_LITERALS, 0u);
  EXPECT_EQ(module->control(9, &caps), 0);
  EXPECT_EQ(module->control(11, &caps), 0);
  EXPECT_LT(module->control(5, &caps), 0);
}

// A key list as DBKEY sends it: the keys are literals of the text, apostrophes doubled;
// a backslash or a comment marker inside a key is just a character of it.
TEST_F(DbmsEngine, PreparesAKeyList) {
  ASSERT_EQ(run("create table t(k varchar(20), n int)"), 0);
  ASSERT_EQ(run("insert into t values ('O''Brien', 1), ('x\\'' or 1=1 -- ', 2), ('x', 3), (null, 4)"), 0);
  EXPECT_EQ(rows("select k, n from t where k in ('O''Brien', 'x\\'' or 1=1 -- ') order by n"),
            (std::vector<std::string>{"O'Brien|1", "x\\' or 1=1 --|2"}));
  EXPECT_EQ(rows("select n from t where k in ('nobody') order by n"), std::vector<std::string>{});
  EXPECT_EQ(rows("select n, k from t where n = 4"), (std::vector<std::string>{"4|"}));
  // Numbers that are no 32-bit integers come back with every digit.
  ASSERT_EQ(run("create table v(d double)"), 0);
  ASSERT_EQ(run("insert into v values (2147483648), (1e-20), (-0.1)"), 0);
  EXPECT_EQ(rows("select d from v order by d"),
            (std::vector<std::string>{"-0.10000000000000001", "9.9999999999999995e-21", "2147483648"}));
}

// Names as the dialect's callback spells them reach the columns they name, whatever
// characters the names hold; a name the table lacks is refused by the database instead
// of being read as a text that fills every row.
TEST_F(DbmsEngine, SpelledNamesNameColumnsOnly) {
  auto spelled = [](const std::string& name) {
    dbms_caps caps{};
    caps.capabilities = dbms::capabilities_of(dbms::dialect::sqlite);
    caps.name_in_len = static_cast<int32_t>(name.size());
    std::memcpy(caps.name_in, name.data(), name.size());
    EXPECT_EQ(dbms::name_callback(NAMECB_COLUMN, &caps), 0) << name;
    return std::string(caps.name_out, static_cast<size_t>(caps.name_out_len));
  };
  const std::vector<std::string> names = {"k", "'a b;'n", "x\"y", "p`q", "a b;", "a?", "{fn x}", "it's", "-- c", "/*"};
  std::string columns, spelled_columns, values, expected;
  for (size_t i = 0; i < names.size(); ++i) {
    std::string in_ddl = "\"";
    for (char c : names[i]) in_ddl += c == '"' ? std::string("\"\"") : std::string(1, c);
    columns += (i ? ", " : "") + in_ddl + "\" int";
    spelled_columns += (i ? ", " : "") + spelled(names[i]);
    values += (i ? ", " : "") + std::to_string(i + 1);
    expected += (i ? "|" : "") + std::to_string(i + 1);
  }
  ASSERT_EQ(run("create table \"q t\"(" + columns + ")"), 0);
  ASSERT_EQ(run("insert into \"q t\" values (" + values + ")"), 0);
  const std::string from = " from " + spelled("q t");
  EXPECT_EQ(rows("select " + spelled_columns + from), std::vector<std::string>{expected});
  EXPECT_EQ(rows("select " + spelled("a b;") + from + " where " + spelled("it's") + " = 8 and '?' = '?'"),
            std::vector<std::string>{"5"});
  EXPECT_EQ(rows("select " + spelled("w") + from), std::vector<std::string>{"refused"});
  EXPECT_EQ(rows("select k" + from + " where " + spelled("w") + " = 'w'"), std::vector<std::string>{"refused"});
}

TEST_F(DbmsEngine, RefusalsCarryTheDatabasesMessage) {
  EXPECT_LT(run("selec 1"), 0);
  EXPECT_EQ(qen::host::macro_get("SQLXRC").value_or(""), "1");
  EXPECT_NE(qen::host::macro_get("SQLXMSG").value_or("").find("syntax error"), std::string::npos);
  EXPECT_EQ(rows("select nosuch from nowhere"), std::vector<std::string>{"refused"});
  EXPECT_LT(module->execute(&connection, "", 0), 0);
  dbms_connection orphan{};
  EXPECT_LT(module->execute(&orphan, "select 1", 8), 0);
}

}  // namespace
