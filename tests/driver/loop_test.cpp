// The statement loop and its dispatch, driven by a scripted parser and planner standing in
// for modules 52 and 54: the procedure's result, syntax-check mode, the status macro
// variables, the statements answered with a message, the keep-open rules and the
// out-of-memory recovery point.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "driver/sqxbind.h"
#include "driver/sqxdrv.h"
#include "driver/sqxnode.h"
#include "host/kernel/kernel.h"
#include "runtime/module_entry.h"

namespace {

// One statement of the script: its kind, a syntax error, the status bits that planning
// leaves, and options changed just before it (as an option statement would).
struct stmt {
  int32_t kind;
  bool syntax_error = false;
  uint32_t status = 0;
  int32_t keep_insert = -1;  // -1: unchanged
  bool out_of_memory = false;
  uint32_t target_flags = 0;
  bool reaches_not_built = false;  // planning calls a slot not built yet and ignores its result
};

struct world {
  std::vector<stmt> script;
  size_t next = 0;
  std::vector<sql_node> nodes;  // statement node, its step, the step's target, per statement
  std::vector<int32_t> log;     // message numbers through the log, listing pieces as -n
  std::vector<std::map<std::string, std::string>> macros;  // the macro variables after each statement
  std::map<std::string, std::string> current;
  int32_t preps = 0, execs = 0, closes = 0, tree_prints = 0, connects = 0, module_queries = 0;
  int32_t capability = 0;  // what xwcgbit(9) answers
  int32_t kept_marker = 0;
  bool direct_exec = false;        // the host option DBIDIRECTEXEC
  int32_t database_takes = -1;     // what sqlpnas answers for form 1
  int32_t creates = 0;
  std::vector<int32_t> prep_kinds;  // kind of the current statement at each planning
  std::vector<sql_node*> prep_nodes;
};
world* w = nullptr;

int32_t fake_sqlstmt(SQLGCB* gcb, int32_t* read, int32_t* syntax_error) {
  *read = 0;
  *syntax_error = 0;
  if (w->next >= w->script.size()) return 0;
  size_t i = w->next++;
  const stmt& s = w->script[i];
  *read = 1;
  if (s.keep_insert >= 0) gcb->opts.keep_insert_open = s.keep_insert;
  if (s.syntax_error) {
    *syntax_error = 1;
    return 0;
  }
  sql_node* node = &w->nodes[i * 3];
  sql_node* step = &w->nodes[i * 3 + 1];
  sql_node* target = &w->nodes[i * 3 + 2];
  std::memset(static_cast<void*>(node), 0, 3 * sizeof(sql_node));
  node->kind = static_cast<uint16_t>(s.kind);
  node->count = 1;
  node->child[0] = step;
  // CREATE: CTBL {TABL, CAS}; the others: a step whose child 1 is the target.
  step->kind = s.kind == K_SCRE ? K_CTBL : 150;
  step->count = 2;
  step->child[1] = target;
  target->kind = s.kind == K_SCRE ? K_CAS : 7;
  target->flags = s.target_flags;
  gcb->parse_tree = node;
  return 0;
}

const stmt& current_stmt() { return w->script[w->next - 1]; }

int32_t fake_sqlprep(SQLGCB* gcb, int32_t) {
  ++w->preps;
  w->prep_kinds.push_back(gcb->current_stmt->kind);
  w->prep_nodes.push_back(gcb->current_stmt);
  const stmt& s = current_stmt();
  if (s.out_of_memory) sqlmxit(gcb);
  if (s.reaches_not_built) (void)qen::runtime::not_built();
  gcb->status_flags |= s.status;
  // A planned INSERT opens its target and, with the switch on, keeps it.
  if (s.kind == K_SINS && gcb->kept.handle == nullptr) gcb->kept.handle = &w->kept_marker;
  return 0;
}
int32_t fake_sqlpnas(SQLGCB*, int32_t form) { return form == 1 ? w->database_takes : -1; }
int32_t fake_sqlcrea(SQLGCB* gcb) {
  ++w->creates;
  gcb->current_stmt->kind = K_SSEL;  // rewritten into a query with a target
  return 2;
}
int32_t fake_sqxexec(SQLGCB* gcb, int32_t flags, int32_t op) {
  ++w->execs;
  gcb->counters.rows_processed = 7;
  gcb->counters.checks_made = 9;
  return 0;
}
int32_t fake_xoclose(void*, int32_t) {
  ++w->closes;
  return 0;
}
int32_t fake_xjsympc(void*, const char* name, int32_t nl, const char* text, int32_t tl, int32_t scope, int32_t) {
  EXPECT_EQ(scope, 70);
  std::string n(name, static_cast<size_t>(nl));
  w->current[n] = std::string(text, static_cast<size_t>(tl));
  if (n == "SQLRC") w->macros.push_back(w->current);
  return 0;
}
int32_t fake_xpmlog(int32_t number, va_list) {
  w->log.push_back(number);
  return 0;
}
int32_t fake_piece(int32_t number, va_list) {
  w->log.push_back(-number);
  return 0;
}
int32_t fake_xpsn(const char*, va_list) { return 0; }
int32_t fake_xpselec(int32_t, int32_t) { return 0; }
int32_t fake_xwcgbit(int32_t bit) { return bit == 9 ? w->capability : 0; }
int32_t fake_wyrnget(const char* name, int32_t, int32_t, int32_t, int32_t, double* value, int32_t) {
  if (!w->direct_exec || std::strcmp(name, "DBIDIRECTEXEC") != 0) return -1;
  *value = 1;
  return 0;
}
const char* fake_sqlcode(SQLGCB*, int32_t) { return "WHAT"; }
int32_t fake_sqltrep(SQLGCB*, sql_node*) {
  ++w->tree_prints;
  return 0;
}
int32_t fake_sqpcon(SQLGCB*) {
  ++w->connects;
  return 0;
}
int32_t fake_wis2idb(void** handle, uint32_t) {
  ++w->module_queries;
  *handle = nullptr;
  return 1;
}

struct saved_slot {
  int module, slot;
  void* routine;
};
std::vector<saved_slot> g_saved;

// Replaces a host routine until the test's end.
template <class F>
void put(int module, int slot, F f) {
  g_saved.push_back({module, slot, qen::host::global()->vector[module][slot + 3]});
  qen::host::provide(module, slot, reinterpret_cast<void*>(f));
}
void restore() {
  for (auto it = g_saved.rbegin(); it != g_saved.rend(); ++it) qen::host::provide(it->module, it->slot, it->routine);
  g_saved.clear();
}

class Loop : public ::testing::Test {
 protected:
  void SetUp() override {
    qen::host::start();
    state = world{};
    w = &state;
    put(52, 5, &fake_sqlstmt);
    put(54, 4, &fake_sqlprep);
    put(54, 18, &fake_sqlpnas);
    put(203, 2, &fake_xoclose);
    put(40, 31, &fake_xjsympc);
    put(30, 10, &fake_piece);
    put(30, 11, &fake_piece);
    put(30, 12, &fake_xpmlog);
    put(30, 14, &fake_xpsn);
    put(30, 20, &fake_xpselec);
    put(30, 35, &fake_xwcgbit);
    put(30, 29, &fake_wyrnget);
    put(53, 4, &fake_sqlcode);
    put(53, 7, &fake_sqlcrea);
    put(53, 6, &fake_sqltrep);
    put(281, 4, &fake_sqpcon);
    put(0, 3, &fake_wis2idb);
    saved_exec = sqxtbl[15 + 3];
    sqxtbl[15 + 3] = reinterpret_cast<void*>(&fake_sqxexec);
    gcb = static_cast<SQLGCB*>(std::calloc(1, sizeof(SQLGCB)));
    std::memcpy(gcb->tag, "SQLGCB", 6);
    gcb->source_track = &state;
    sqlinit(gcb);
    ASSERT_EQ(gcb->status_flags & SQ_ERROR, 0u);
  }
  void TearDown() override {
    sqlterm(gcb);
    std::free(gcb);
    sqxtbl[15 + 3] = saved_exec;
    restore();
    w = nullptr;
  }
  // A fresh block and world for the next case of a table.
  void reset() {
    TearDown();
    SetUp();
  }
  int32_t run(std::vector<stmt> script, int32_t allow = 1) {
    state.script = std::move(script);
    state.nodes.resize(state.script.size() * 3);
    return sqlloop(gcb, allow);
  }
  int32_t count(int32_t message) const {
    int32_t n = 0;
    for (int32_t m : state.log) n += m == message;
    return n;
  }
  world state;
  SQLGCB* gcb = nullptr;
  void* saved_exec = nullptr;
};

TEST_F(Loop, ResultOfTheProcedure) {
  const struct {
    std::vector<stmt> script;
    uint32_t options;
    int32_t result;
  } cases[] = {
      {{{K_SSEL}}, 0, 0},
      {{}, 0, 0},
      {{{K_SSEL, false, SQ_NOTE}}, 0, 4},
      {{{K_SSEL, false, SQ_NOTE}, {K_SSEL, false, SQ_ERROR}}, 0, 1012},
      {{{K_SSEL, false, SQ_ERROR}, {K_SSEL, false, SQ_NOTE}}, 0, 1012},
      {{{K_SSEL, true}}, 0, 1012},
      {{{K_SSEL, false, SQ_INTERNAL}}, 0, 1012},
      {{{K_SSEL, false, SQ_OPEN_FAILED}}, 0, 0},  // planner signals alone are no failure
      {{{K_SSEL, false, SQ_ERROR}, {K_SSEL, true}, {K_SSEL, false, SQ_NOTE}}, OPT_NOERRORSTOP, 0},
  };
  for (const auto& c : cases) {
    reset();
    gcb->opts.option_bits |= c.options;
    EXPECT_EQ(run(c.script), c.result) << c.script.size() << " statements, options " << c.options;
  }
}

// A statement that reached a routine not built yet fails as an ordinary error (SQLRC 8)
// even when the caller made nothing of the routine's result; the next statement is clean.
TEST_F(Loop, ReachingARoutineNotBuiltFailsTheStatement) {
  stmt careless{K_SSEL};
  careless.reaches_not_built = true;
  EXPECT_EQ(run({careless, {K_SSEL}}), 1012);
  ASSERT_EQ(state.macros.size(), 2u);
  EXPECT_EQ(state.macros[0]["SQLRC"], "8");
  EXPECT_EQ(state.macros[1]["SQLRC"], "0");
}

TEST_F(Loop, SyntaxCheckModeAfterAFailure) {
  EXPECT_EQ(run({{K_SSEL, false, SQ_ERROR}, {K_SSEL}, {K_SVAL}}), 1012);
  EXPECT_TRUE(gcb->opts.option_bits & OPT_SYNTAX_CHECK);
  EXPECT_EQ(count(10), 1);
  EXPECT_EQ(state.preps, 3);  // still planned
  EXPECT_EQ(state.execs, 0);  // never run
  EXPECT_EQ(count(9), 2);     // after each statement that raised no failure
  EXPECT_EQ(count(15), 1);    // the validation still reports
}

TEST_F(Loop, NoSyntaxCheckModeWithoutPermission) {
  const struct {
    int32_t allow;
    int32_t capability;
    uint32_t options;
  } cases[] = {{0, 0, 0}, {1, 1, 0}, {1, 0, OPT_NOERRORSTOP}};
  for (const auto& c : cases) {
    reset();
    state.capability = c.capability;
    gcb->opts.option_bits |= c.options;
    run({{K_SSEL, false, SQ_ERROR}, {K_SSEL}}, c.allow);
    EXPECT_FALSE(gcb->opts.option_bits & OPT_SYNTAX_CHECK) << c.allow << c.capability;
    EXPECT_EQ(state.execs, 1);
    EXPECT_EQ(count(10), 0);
  }
}

TEST_F(Loop, SyntaxErrorThenAGoodStatement) {
  EXPECT_EQ(run({{K_SSEL, true}, {K_SSEL}}, 0), 1012);
  ASSERT_EQ(state.macros.size(), 2u);
  EXPECT_EQ(state.macros[0]["SQLRC"], "8");
  EXPECT_EQ(state.macros[0]["SQLOBS"], "0");
  EXPECT_EQ(state.macros[0]["SQLOOPS"], "0");
  EXPECT_EQ(state.macros[0]["SQLXOBS"], "0");
  EXPECT_EQ(state.macros[1]["SQLRC"], "0");
  EXPECT_EQ(state.macros[1]["SQLOBS"], "7");
  EXPECT_EQ(state.macros[1]["SQLOOPS"], "9");
  EXPECT_EQ(state.preps, 1);
  EXPECT_EQ(state.execs, 1);
}

TEST_F(Loop, SqlrcForEachStatusBit) {
  const struct {
    uint32_t status;
    const char* rc;
  } cases[] = {{0, "0"},     {0x01, "4"},  {0x02, "8"},  {0x04, "12"},   {0x08, "16"},
               {0x10, "24"}, {0x20, "28"}, {0x22, "28"}, {0x80, "1000"}, {0x81, "1004"}};
  std::vector<stmt> script;
  for (const auto& c : cases) script.push_back({K_SSEL, false, c.status});
  gcb->opts.option_bits |= OPT_NOERRORSTOP;
  run(script);
  ASSERT_EQ(state.macros.size(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(state.macros[i]["SQLRC"], cases[i].rc) << i;
}

TEST_F(Loop, StatementsAnsweredWithAMessage) {
  EXPECT_EQ(run({{K_SGRT}, {K_SSET}, {K_SCMT}, {K_SRBK}, {999}, {K_SCON}}), 0);
  std::vector<int32_t> expected = {12, 14, 11, 13, 19};
  EXPECT_EQ(state.log, expected);
  EXPECT_EQ(state.tree_prints, 1);
  EXPECT_EQ(state.connects, 1);
  EXPECT_EQ(state.preps, 0);
  for (const auto& m : state.macros) EXPECT_EQ(m.at("SQLRC"), "0");
}

TEST_F(Loop, RefusedTargetsFailWithTheirErrorLine) {
  const uint32_t refused = 0x800000;
  EXPECT_EQ(run({{K_SUPD, false, 0, -1, false, refused}, {K_SINS, false, 0, -1, false, refused}}, 0), 1012);
  std::vector<int32_t> expected = {-183, -24, -23, -21, -20, -758};
  EXPECT_EQ(state.log, expected);
  EXPECT_EQ(state.preps, 0);
  EXPECT_EQ(state.macros[0]["SQLRC"], "8");
}

TEST_F(Loop, KeepOpenRules) {
  // Two INSERTs share the kept table; the SELECT after them closes it first.
  gcb->opts.keep_insert_open = 1;
  run({{K_SINS}, {K_SINS}, {K_SSEL}});
  EXPECT_EQ(state.closes, 1);
  EXPECT_EQ(gcb->kept.handle, nullptr);

  // Turning the switch off between two INSERTs closes the table before the second, and
  // the second (switch off) closes its own at its end.
  reset();
  gcb->opts.keep_insert_open = 1;
  run({{K_SINS}, {K_SINS, false, 0, 0}});
  EXPECT_EQ(state.closes, 2);
  EXPECT_EQ(gcb->kept.handle, nullptr);

  // A failed INSERT closes the kept table at once.
  reset();
  gcb->opts.keep_insert_open = 1;
  run({{K_SINS}, {K_SINS, false, SQ_ERROR}});
  EXPECT_EQ(state.closes, 1);
  EXPECT_EQ(gcb->prev_kind, 0);

  // Without the switches every INSERT closes its table at its end.
  reset();
  run({{K_SINS}, {K_SINS}});
  EXPECT_EQ(state.closes, 2);
}

TEST_F(Loop, CreateTableAsWholeOnTheDatabase) {
  // Without DBIDIRECTEXEC: CREATE goes to the utility module, which rewrites it into a query.
  run({{K_SCRE}});
  EXPECT_EQ(state.creates, 1);
  ASSERT_EQ(state.preps, 1);
  EXPECT_EQ(state.execs, 1);

  // The database declines: the saved tree is restored and takes the ordinary road.
  reset();
  state.direct_exec = true;
  run({{K_SCRE}});
  ASSERT_EQ(state.preps, 2);
  EXPECT_EQ(state.prep_kinds[0], K_SSEL);           // the CAS node planned as a query
  EXPECT_EQ(state.prep_nodes[0], &state.nodes[2]);
  EXPECT_NE(state.prep_nodes[1], &state.nodes[0]);  // the copy, not the tree as parsed
  EXPECT_EQ(state.creates, 1);
  EXPECT_EQ(state.execs, 1);

  // The database creates the table: nothing else runs.
  reset();
  state.direct_exec = true;
  state.database_takes = 0;
  EXPECT_EQ(run({{K_SCRE}}), 0);
  EXPECT_EQ(state.preps, 1);
  EXPECT_EQ(state.creates, 0);
  EXPECT_EQ(state.execs, 0);
}

TEST_F(Loop, OutOfMemoryReturnsToTheRecoveryPoint) {
  EXPECT_EQ(run({{K_SINS}, {K_SSEL, false, 0, -1, true}, {K_SSEL}}, 0), 1012);
  EXPECT_EQ(count(253), 1);
  ASSERT_EQ(state.macros.size(), 3u);
  EXPECT_EQ(state.macros[1]["SQLRC"], "24");
  EXPECT_EQ(state.macros[1]["SQLOBS"], "0");
  EXPECT_EQ(state.macros[2]["SQLRC"], "0");
  EXPECT_EQ(state.execs, 2);  // the statement after it ran
  EXPECT_FALSE(gcb->stmt_jmpbuf_armed);
}

TEST_F(Loop, StatementTerminationRunsOnceMoreAtTheEnd) {
  run({{K_SGRT}, {K_SGRT}});
  EXPECT_EQ(state.module_queries, 3 * 9);
}

}  // namespace
