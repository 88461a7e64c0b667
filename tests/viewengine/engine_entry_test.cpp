// The view engine's named entry and vector, the library assign and deassign hooks and
// the SQLDEBUG= option parser, called as the host calls them: through the vector.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "host/abi/esql_engine.h"
#include "host/abi/image.h"
#include "host/kernel/kernel.h"
#include "host/scanner/scanner.h"
#include "records/global.h"
#include "viewengine/esengine.h"

// Connects the module to the host, has the entry fill in a vector, then casts words of that vector
// to function types to call the hooks. The vector also holds the head of the library list, so the
// effect of assign and deassign is checked by walking that list from outside. Connecting comes
// before the entry call, and the terminate hook runs on the same vector after each test. The
// option tests feed the parser from a host scanner and return the block it hands over to the
// global pool.
extern "C" const qen::image_info* qenesql_connect(qen::host_global* global, void* anchor);
extern "C" void qenesql(void* ignored, qen::esql::entry_out* out);

namespace {

using namespace qen::esql;

class Engine : public ::testing::Test {
 protected:
  void SetUp() override {
    qenesql_connect(qen::host::start({QEN_MODULE_DIR}), nullptr);
    // The entry reports through this pointer. result_ starts at -1, so the check for 0 also fails
    // when the entry writes nothing.
    out_.result = &result_;
    qenesql(nullptr, &out_);
    ASSERT_EQ(result_, 0);
    ASSERT_NE(out_.vector, nullptr);
    vector_ = out_.vector;
  }
  void TearDown() override {
    // TearDown runs even after a fatal assertion in SetUp, so the vector may still be null here.
    if (vector_ != nullptr) {
      auto term = reinterpret_cast<eshterm_fn>(vector_->words[kEshterm]);
      EXPECT_EQ(term(vector_), 0);
    }
  }
  // The words are untyped, so F has to be the function type that belongs to the index; the
  // compiler cannot catch a mismatch.
  template <class F>
  F at(int32_t word) {
    return reinterpret_cast<F>(vector_->words[word]);
  }
  eng_lib_node* head() { return static_cast<eng_lib_node*>(vector_->words[kLibraryList]); }
  eng_lib_node* eszlib_probe(const char* libref) { return eszlib(head(), libref); }

  int32_t assign(const char* libref, const std::string& options, std::string* handed = nullptr) {
    const char* text = options.data();
    int32_t length = static_cast<int32_t>(options.size());
    int32_t flags = 5;
    // text, length and flags go in by address and come back changed: the option text is replaced
    // by the engine text, and flags goes in as 5 and returns as 32.
    const int32_t rc = at<eshlasg_fn>(kEshlasg)(vector_, libref, "VIEWS   ", &text, &length, 0, &flags);
    if (handed != nullptr && rc == kAssigned) {
      *handed = std::string(text, static_cast<size_t>(length));
      EXPECT_EQ(flags, 32);
    }
    return rc;
  }

  int32_t result_ = -1;
  entry_out out_{};
  engine_vector* vector_ = nullptr;
};

TEST_F(Engine, EntryBuildsTheVectorAndHandsOverTheAttributes) {
  EXPECT_EQ(std::memcmp(&vector_->words[kTag], "ESQL", 4), 0);
  EXPECT_EQ(out_.second_word, nullptr);
  ASSERT_NE(out_.attributes, nullptr);
  EXPECT_EQ(out_.attributes[0], 576);
  EXPECT_EQ(out_.attributes[18], 32);
  EXPECT_EQ(out_.attributes[20], 256);
  EXPECT_EQ(out_.attributes[23], 32767);
  EXPECT_EQ(out_.attributes[33], 32767);
  EXPECT_EQ(out_.attributes[41], 0);
  for (int32_t w : {kEshterm, kEshlasg, kEshldas, kEspars, kEspfre}) EXPECT_NE(vector_->words[w], nullptr) << w;
  for (int32_t w : {kEsoadd, kEsoupd, kEsodel, kEsoforc, kEsoreca}) EXPECT_NE(vector_->words[w], nullptr) << w;
  EXPECT_EQ(head(), nullptr);
  EXPECT_EQ(at<espfre_fn>(kEspfre)(), 0);
}

TEST_F(Engine, AssignKeepsOneNodePerLibrary) {
  struct assign_case {
    const char* libref;
    std::string options;
    std::string engine_text;
    std::string option_text;  // trailing blanks dropped
  };
  // The rows run in order against one vector, so the second finds the node the first made. The
  // first 8 bytes become the engine text with their case kept, and the rest is lowered:
  // "VIEWBASE$ALL$ Trace" gives "VIEWBASE" and "$all$ trace".
  const assign_case cases[] = {
      {"NX      ", "VIEWBASE$ALL$ Trace", "VIEWBASE", "$all$ trace"},
      {"nx      ", "SHORT", "SHORT   ", ""},        // the same library, texts replaced; under 8 bytes
      {"OTHER   ", "EXACTLY8", "EXACTLY8", ""},     // exactly 8 bytes: no option text
      {"LONG    ", "ABCDEFGH" + std::string(300, 'Q'), "ABCDEFGH", std::string(200, 'q')},  // cut at 200
      {"EMPTY   ", "", "        ", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.libref);
    std::string handed;
    EXPECT_EQ(assign(c.libref, c.options, &handed), kAssigned);
    EXPECT_EQ(handed, c.engine_text);
    eng_lib_node* node = eszlib_probe(c.libref);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(std::string(node->engine_text, 8), c.engine_text);
    std::string rest(node->option_text, sizeof node->option_text);
    // For an all-blank field find_last_not_of returns npos, and adding 1 wraps to 0, so the whole
    // string is erased and compares equal to "".
    rest.erase(rest.find_last_not_of(' ') + 1);
    EXPECT_EQ(rest, c.option_text);
    EXPECT_EQ(node->flag_word, 5);
  }
  int nodes = 0;
  for (eng_lib_node* n = head(); n != nullptr; n = n->next) ++nodes;
  EXPECT_EQ(nodes, 4) << "NX was assigned twice and kept one node";
  const char* text = "x";
  int32_t length = 1, flags = 0;
  // Naming the engine itself as the engine argument is refused, and no node may be left behind for
  // that libref.
  EXPECT_EQ(at<eshlasg_fn>(kEshlasg)(vector_, "SELF    ", "QENESQL ", &text, &length, 0, &flags), kOwnEngineName);
  EXPECT_EQ(eszlib_probe("SELF    "), nullptr);

  EXPECT_EQ(at<eshldas_fn>(kEshldas)(vector_, "NX      "), 0);
  EXPECT_EQ(eszlib_probe("NX      "), nullptr) << "a deassigned library is no longer found";
  EXPECT_NE(eszlib_probe("OTHER   "), nullptr);
  // Deassigning a libref that was never assigned still returns 0.
  EXPECT_EQ(at<eshldas_fn>(kEshldas)(vector_, "NONE    "), 0);
}

TEST_F(Engine, SqldebugOptionParsesANumberOrAText) {
  struct option_case {
    const char* text;
    int32_t rc;
    int32_t tokens;
    int32_t word;
    std::string debug_text;
  };
  // The token count covers name, equals sign and value, so a full option gives 3 even when the
  // value is bad or absent. An unknown name gives 0, and a missing equals sign stops at 1. Numbers
  // lose their fraction (2.9 gives 2) and are held to the 32-bit maximum (1e30 gives 2147483647).
  const option_case cases[] = {
      {"SQLDEBUG=2.9", 0, 3, 2, ""},
      {"SQLDEBUG=-2.9", kBadOptionValue, 3, 0, ""},  // the sign is a token of its own
      {"SQLDEBUG=1e30", 0, 3, 2147483647, ""},
      {"SQLDEBUG='$all$'", 0, 3, 0, "$all$"},
      {"SQLDEBUG='it''s'", 0, 3, 0, "it's"},
      {"SQLDEBUG=''", 0, 3, 0, ""},
      {"sqldebug=1", kUnknownOption, 0, 0, ""},
      {"OTHER=1", kUnknownOption, 0, 0, ""},
      {"SQLDEBUG 1", kBadOptionValue, 1, 0, ""},
      {"SQLDEBUG=name", kBadOptionValue, 3, 0, ""},
      {"SQLDEBUG=", kBadOptionValue, 3, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    qen::host::scanner* s = qen::host::open_program_text(c.text);
    ASSERT_NE(s, nullptr);
    int32_t tokens = -1;
    open_request_options request{};
    EXPECT_EQ(at<espars_fn>(kEspars)(nullptr, nullptr, s, &tokens, &request), c.rc);
    EXPECT_EQ(tokens, c.tokens);
    if (c.rc == 0) {
      ASSERT_NE(request.sqldebug, nullptr);
      EXPECT_EQ(request.sqldebug->debug_word, c.word);
      EXPECT_EQ(std::string(request.sqldebug->debug_text), c.debug_text);
      // On success the caller owns the block and releases it with its full size; on failure the
      // pointer stays null, so there is nothing to release.
      qen::host_pool* pool = qen::host::global()->global_pool;
      pool->methods->release(pool, request.sqldebug, sizeof(sqldebug_block), 0);
    } else {
      EXPECT_EQ(request.sqldebug, nullptr);
    }
    qen::host::close_program(s);
  }
}

TEST_F(Engine, SqldebugTextIsKeptToItsField) {
  const std::string text = "SQLDEBUG='" + std::string(500, 'z') + "'";
  qen::host::scanner* s = qen::host::open_program_text(text);
  ASSERT_NE(s, nullptr);
  int32_t tokens = 0;
  open_request_options request{};
  ASSERT_EQ(at<espars_fn>(kEspars)(nullptr, nullptr, s, &tokens, &request), 0);
  ASSERT_NE(request.sqldebug, nullptr);
  // The text fills all 200 bytes and leaves no room for a terminator, so it is read by the field's
  // size and not as a C string.
  EXPECT_EQ(std::string(request.sqldebug->debug_text, sizeof request.sqldebug->debug_text), std::string(200, 'z'));
  qen::host_pool* pool = qen::host::global()->global_pool;
  pool->methods->release(pool, request.sqldebug, sizeof(sqldebug_block), 0);
  qen::host::close_program(s);
}

}  // namespace
