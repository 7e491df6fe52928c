// Fixtures of the data-access tests: temporary folders and a fresh embedded
// database for each test.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/db/IBX.h"

namespace qv::db::test {

// Points the embedded engine at a lock folder of the tests (FIREBIRD_LOCK)
// unless the variable is set already, so that attaching as root does not
// clash with a Firebird server's lock files. Call before the first attach.
void UseOwnLockFolder();

// A temporary folder, removed with everything in it.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& Path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }
  // Lets every user (the Firebird server's account) read and write it.
  void OpenToAll() const;

 private:
  std::string path_;
};

// A fresh database file per test (a copy of an empty database that the test
// program creates once with CreateDatabase), attached through the embedded
// engine, and a transaction (read_committed, rec_version, nowait) that is not
// started yet.
class DbTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Runs statements without values in a transaction of their own and commits.
  void Exec(const std::string& sql);
  // SELECT COUNT(*) FROM table, in a transaction of its own.
  int Count(const std::string& table);

  TempDir dir_;
  std::string path_;
  TIBDatabase db_;
  TIBTransaction tr_;
};

}  // namespace qv::db::test
