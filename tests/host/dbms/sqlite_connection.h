// Test support: an explicit connection of the given name to a fresh SQLite database file
// in a folder of its own, through the SQLite ODBC driver, as CONNECT TO makes one; the
// file and the folder go with the connection.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "host/dbms/odbc_link.h"

namespace dbms_test {

class sqlite_connection {
 public:
  // Opens the connection; a failure is a test failure and leaves none.
  void open(const std::string& name) {
    char dir[] = "/tmp/qen_dbms_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    folder_ = dir;
    name_ = name;
    qen::host::dbms::connection c;
    c.name = name;
    c.dbms = "ODBC";
    std::string error;
    int32_t native = 0;
    ASSERT_TRUE(qen::host::dbms::open_connection(&c, "Driver=SQLite3;Database=" + file(), &error, &native)) << error;
    qen::host::dbms::add_connection(std::move(c));
  }
  void close() {
    if (name_.empty()) return;
    if (qen::host::dbms::connection* c = qen::host::dbms::find_connection(name_)) qen::host::dbms::close_connection(c);
    qen::host::dbms::remove_connection(name_);
    std::remove(file().c_str());
    rmdir(folder_.c_str());
    name_.clear();
  }
  std::string file() const { return folder_ + "/db.sqlite"; }

 private:
  std::string folder_;
  std::string name_;
};

}  // namespace dbms_test
