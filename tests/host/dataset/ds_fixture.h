// Shared set-up of the data-set tests: a host, a library in a fresh folder, and short
// helpers to define, fill, open and read tables through the services.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "host/abi/m039_members.h"
#include "host/abi/m203_dataset.h"
#include "host/abi/m205_index.h"
#include "host/abi/m470_rename.h"
#include "host/kernel/kernel.h"
#include "host/library/library.h"

namespace dstest {

using namespace qen::ds;

struct column {
  std::string name;
  uint8_t type;     // 1 numeric, 2 character
  int32_t length;
};

// A cell of a row: a number (missing when `missing`) or a text.
struct cell {
  double number = 0;
  std::string text;
  bool missing = false;
  cell(double d) : number(d) {}                // NOLINT: rows read as literals
  cell(const char* s) : text(s) {}             // NOLINT
  static cell miss() { cell c(0.0); c.missing = true; return c; }
};

inline double missing_value() {
  uint64_t bits = 0xFFFFFE0000000000ull;
  double d;
  std::memcpy(&d, &bits, 8);
  return d;
}

class DataSet : public ::testing::Test {
 protected:
  std::string dir;
  void SetUp() override {
    qen::host::start({QEN_MODULE_DIR});
    char tmpl[] = "/tmp/qendsXXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
    ASSERT_EQ(qen::host::assign_library("T", dir), 0);
  }
  void TearDown() override {
    qen::host::end_statement(false);
    qen::host::deassign_library("T");
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }

  static open_request request(const std::string& name, uint32_t mode, const char* libref = "T") {
    open_request r{};
    std::memset(r.libref, ' ', 8);
    std::memcpy(r.libref, libref, std::strlen(libref));
    r.name_length = static_cast<int16_t>(name.size());
    std::memcpy(r.name, name.data(), name.size());
    r.open_flags = mode;
    return r;
  }

  static int32_t open(const std::string& name, uint32_t mode, handle** h, const char* libref = "T") {
    open_request r = request(name, mode, libref);
    return xoopen(&r, h);
  }

  // A new table with the columns and rows given, closed.
  static void create(const std::string& name, const std::vector<column>& cols,
                     const std::vector<std::vector<cell>>& rows = {}) {
    handle* h = nullptr;
    ASSERT_EQ(open(name, 0x2000002, &h), 0);
    std::vector<var_desc> d(cols.size());
    for (size_t i = 0; i < cols.size(); ++i) {
      xvnamei(&d[i]);
      d[i].name = cols[i].name.c_str();
      d[i].name_length = static_cast<int16_t>(cols[i].name.size());
      d[i].type = cols[i].type;
      d[i].length = cols[i].length;
    }
    ASSERT_EQ(xvputt(h, static_cast<int32_t>(d.size()), d.data()), 0);
    for (auto& row : rows) ASSERT_EQ(add(h, row), 0);
    ASSERT_EQ(xoclose(h, 0), 0);
  }

  // Adds one row to a table through an update handle of its own.
  static void add_row(const std::string& name, const std::vector<cell>& row, const char* libref = "T") {
    handle* h = nullptr;
    ASSERT_EQ(open(name, 0x11000008, &h, libref), 0);
    ASSERT_EQ(add(h, row), 0);
    ASSERT_EQ(xoclose(h, 0), 0);
  }

  // Sets the record buffer from the cells (by variable order) and adds it.
  static int32_t add(handle* h, const std::vector<cell>& row) {
    set(h, row);
    record_request r{h, nullptr, nullptr, 0, 0, 0};
    return h->add(&r);
  }

  static void set(handle* h, const std::vector<cell>& row) {
    xvmiss(h, 0);
    for (size_t i = 0; i < row.size(); ++i) {
      if (row[i].missing) continue;
      int32_t var = static_cast<int32_t>(i + 1);
      if (value_type(h, var) == 1) {
        ASSERT_EQ(xvput1(h, var, &row[i].number, 8), 0);
      } else {
        ASSERT_EQ(xvput1(h, var, row[i].text.data(), static_cast<int32_t>(row[i].text.size())), 0);
      }
    }
  }

  static uint8_t value_type(handle* h, int32_t var) {
    var_desc d;
    return xvname(h, var, &d) == 0 ? d.type : 0;
  }

  // The current record as text: numbers with %g ("." when missing), texts trimmed.
  static std::string current(handle* h) {
    var_list* l = nullptr;
    int32_t n = xvallvr(h, &l);
    std::string out;
    for (int32_t i = 0; i < n; ++i) {
      const var_desc& d = l->vars[i];
      if (i) out += ",";
      const uint8_t* p = h->record + d.offset;
      if (d.type == 1) {
        double v;
        std::memcpy(&v, p, 8);
        if (v != v) {
          out += ".";
        } else {
          char buf[32];
          std::snprintf(buf, sizeof buf, "%g", v);
          out += buf;
        }
      } else {
        std::string s(reinterpret_cast<const char*>(p), d.length);
        while (!s.empty() && s.back() == ' ') s.pop_back();
        out += s;
      }
    }
    return out;
  }

  // Every record of the table, read from the start.
  static std::vector<std::string> rows(const std::string& name, const char* libref = "T") {
    handle* h = nullptr;
    std::vector<std::string> out;
    if (open(name, 0x2000001, &h, libref) != 0) return {"<no table>"};
    record_request r{h, nullptr, nullptr, 0, 0x40, 11};
    while (h->read(&r) == 0) out.push_back(current(h));
    xoclose(h, 0);
    return out;
  }

  static int64_t count(const std::string& name) {
    handle* h = nullptr;
    if (open(name, 0x2000001, &h) != 0) return -1;
    int64_t n = -1;
    xoinfo(h, 3, &n);
    xoclose(h, 0);
    return n;
  }
};

}  // namespace dstest
