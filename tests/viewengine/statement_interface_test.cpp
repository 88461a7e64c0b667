// A host-side client of the SQL statement interface: it connects, prepares queries,
// describes their columns, fetches rows into buffers of its own and executes other
// statements, and reads each call's code and message from its record.
#include <cstring>
#include <string>
#include <vector>

#include "tests/viewengine/engine_client.h"

namespace {

using namespace qen::esql;
using engine_client::submit;

class StatementInterface : public engine_client::EngineClient {
 protected:
  static void SetUpTestSuite() {
    engine_client::start_host(
        "create table e (id num, dept char(4) label='Department');\n"
        "insert into e values (1, 'A') values (2, 'B') values (3, 'A');\n"
        "create view va as select id, dept from e where dept = 'A';\n");
  }
  static void TearDownTestSuite() { engine_client::stop_host(); }
  void SetUp() override {
    EngineClient::SetUp();
    ASSERT_EQ(at<esptest_fn>(kEsptest)(&table_), 0);
    ASSERT_EQ(call<si_connect_fn>(kSiConnect)(&caller_), 0);
    ASSERT_NE(caller_.connection, nullptr);
  }
  void TearDown() override {
    EXPECT_EQ(call<si_connect_fn>(kSiDisconnect)(&caller_), 0);
    EngineClient::TearDown();
  }
  template <class F>
  F call(int32_t word) {
    return reinterpret_cast<F>(table_.words[word]);
  }
  int32_t execute(const std::string& text) {
    return call<si_execute_fn>(kSiExecute)(&caller_, text.data(), static_cast<int32_t>(text.size()));
  }
  int32_t prepare(const std::string& text, void** statement, int32_t* columns) {
    return call<si_prepare_fn>(kSiPrepare)(&caller_, text.data(), static_cast<int32_t>(text.size()), statement,
                                           columns);
  }
  std::string message() const { return std::string(caller_.message, static_cast<size_t>(caller_.message_length)); }
  std::string rc_text() const { return std::string(caller_.rc_text, static_cast<size_t>(caller_.rc_text_length)); }

  // Prepares, describes and fetches a query of (number, 4-character text) rows to the end.
  std::vector<std::string> rows_of(const std::string& query, int32_t prepared = 0) {
    void* statement = nullptr;
    int32_t columns = 0;
    EXPECT_EQ(prepare(query, &statement, &columns), prepared) << message();
    if (statement == nullptr) return {};
    EXPECT_EQ(columns, 2);
    double id = 0;
    char dept[4];
    column_descriptor d[2] = {};
    d[0].buffer = &id;
    d[1].buffer = dept;
    EXPECT_EQ(call<si_describe_fn>(kSiDescribe)(statement, d), 0);
    std::vector<std::string> rows;
    int32_t rc = 0;
    while ((rc = call<si_statement_fn>(kSiFetch)(statement)) == 0)
      rows.push_back(std::to_string(static_cast<int>(id)) + std::string(dept, 4));
    EXPECT_EQ(rc, kEndOfRows);
    EXPECT_EQ(call<si_statement_fn>(kSiFetch)(statement), kEndOfRows);  // after the end, the end again
    EXPECT_EQ(call<si_statement_fn>(kSiDestroy)(statement), 0);
    return rows;
  }

  interface_table table_{};
  espt_vector caller_{};
};

TEST_F(StatementInterface, PrepareDescribeAndFetch) {
  void* statement = nullptr;
  int32_t columns = 0;
  ASSERT_EQ(prepare("select id, dept from e", &statement, &columns), 0) << message();
  ASSERT_NE(statement, nullptr);
  EXPECT_EQ(columns, 2);
  column_descriptor d[2] = {};
  ASSERT_EQ(call<si_describe_fn>(kSiDescribe)(statement, d), 0);
  EXPECT_EQ(d[0].type, 1);
  EXPECT_EQ(d[0].length, 8);
  EXPECT_EQ(std::string(d[0].name, static_cast<size_t>(d[0].name_length)), "id");
  EXPECT_EQ(d[1].type, 2);
  EXPECT_EQ(d[1].length, 4);
  EXPECT_EQ(std::string(d[1].name2, static_cast<size_t>(d[1].name_length2)), "dept");
  EXPECT_EQ(std::string(d[1].label, static_cast<size_t>(d[1].label_length)), "Department");
  EXPECT_EQ(call<si_statement_fn>(kSiDestroy)(statement), 0);

  // The rows of the table, of a view and of an empty result.
  EXPECT_EQ(rows_of("select id, dept from e"), (std::vector<std::string>{"1A   ", "2B   ", "3A   "}));
  EXPECT_EQ(rows_of("select id, dept from va"), (std::vector<std::string>{"1A   ", "3A   "}));
  EXPECT_TRUE(rows_of("select id, dept from e where id > 10").empty());
  // An ORDER BY is reported, and the rows come in its order.
  EXPECT_EQ(rows_of("select id, dept from e order by id desc", kSiOrdered),
            (std::vector<std::string>{"3A   ", "2B   ", "1A   "}));
}

TEST_F(StatementInterface, ExecuteRunsOtherStatements) {
  ASSERT_EQ(execute("create table x as select * from e"), 0) << message();
  ASSERT_EQ(execute("delete from x where dept = 'A'"), 0) << message();
  EXPECT_EQ(caller_.out_word, 2);  // rows deleted
  ASSERT_EQ(execute("insert into x values (7, 'C')"), 0);
  EXPECT_EQ(caller_.out_word, 1);
  EXPECT_EQ(rows_of("select id, dept from x"), (std::vector<std::string>{"2B   ", "7C   "}));
  EXPECT_EQ(execute("drop table x"), 0);
  EXPECT_EQ(rc_text(), "0");
}

TEST_F(StatementInterface, RefusalsAndFailuresComeBackWithTheirCodes) {
  struct refusal {
    const char* text;
    int32_t code;
  };
  const refusal cases[] = {
      {"select * from e", kSiQueryExecuted},         // queries are prepared, not executed
      {"connect to db (x=1)", kSiPassThrough},
      {"select from where", kSiFailedWithText},      // a syntax error, with its ERROR line
      {"delete from nosuch", kSiFailedWithText},     // a failed statement, with its ERROR line
  };
  for (const refusal& c : cases) {
    EXPECT_EQ(execute(c.text), c.code) << c.text;
    EXPECT_EQ(rc_text(), std::to_string(c.code)) << c.text;
    EXPECT_EQ(caller_.out_word, -1) << c.text;
  }
  // The captured ERROR line is the message, followed by three dots.
  ASSERT_EQ(execute("delete from nosuch"), kSiFailedWithText);
  EXPECT_EQ(message().rfind("ERROR", 0), 0u) << message();
  EXPECT_NE(message().find("...  "), std::string::npos) << message();
  // A failed statement does not spoil the next one.
  EXPECT_EQ(rows_of("select id, dept from va").size(), 2u);
}

TEST_F(StatementInterface, PrepareOfAnotherStatementRunsItAtOnce) {
  ASSERT_EQ(execute("create table y (id num, dept char(4))"), 0);
  void* statement = reinterpret_cast<void*>(1);
  int32_t columns = -1;
  EXPECT_EQ(prepare("insert into y values (5, 'Z')", &statement, &columns), 0) << message();
  EXPECT_EQ(statement, nullptr);
  EXPECT_EQ(columns, 0);
  EXPECT_EQ(rows_of("select id, dept from y"), (std::vector<std::string>{"5Z   "}));
  EXPECT_LT(prepare("select nosuch from y", &statement, &columns), 0);
  EXPECT_EQ(statement, nullptr);
  EXPECT_EQ(execute("drop table y"), 0);
}

}  // namespace
