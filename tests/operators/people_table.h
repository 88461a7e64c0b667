// Test support for the operators that read and write a real table: the open request of
// a member of library T, and the PEOPLE table (name $8, age 8) made with given rows.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "host/abi/m203_dataset.h"

namespace people_table {

struct row {
  std::string name;
  double age;
};

// An open request for T.NAME in this mode.
inline qen::ds::open_request request(uint32_t mode, const char* name = "PEOPLE") {
  qen::ds::open_request r{};
  std::memset(r.libref, ' ', 8);
  r.libref[0] = 'T';
  r.name_length = static_cast<int16_t>(std::strlen(name));
  std::memcpy(r.name, name, std::strlen(name));
  r.open_flags = mode;
  return r;
}

// T.PEOPLE with these rows, replacing any earlier one.
inline void make(const std::vector<row>& rows) {
  qen::ds::open_request r = request(0x2000002);
  qen::ds::handle* h = nullptr;
  ASSERT_EQ(xoopen(&r, &h), 0);
  qen::ds::var_desc d[2];
  const char* names[2] = {"name", "age"};
  for (int i = 0; i < 2; ++i) {
    xvnamei(&d[i]);
    d[i].name = names[i];
    d[i].name_length = static_cast<int16_t>(std::strlen(names[i]));
    d[i].type = i == 0 ? 2 : 1;
    d[i].length = 8;
  }
  ASSERT_EQ(xvputt(h, 2, d), 0);
  for (const row& p : rows) {
    xvmiss(h, 0);
    ASSERT_EQ(xvput1(h, 1, p.name.c_str(), static_cast<int32_t>(p.name.size())), 0);
    ASSERT_EQ(xvput1(h, 2, &p.age, 8), 0);
    qen::ds::record_request rq{h, nullptr, nullptr, 0, 0, 0};
    ASSERT_EQ(h->add(&rq), 0);
  }
  ASSERT_EQ(xoclose(h, 0), 0);
}

}  // namespace people_table
