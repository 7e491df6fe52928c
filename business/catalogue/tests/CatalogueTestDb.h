// A fresh stand-in company database with a query helper for the row readers.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "standins/erp/testing/ErpTestDb.h"

namespace qv::business::testing {

class CatalogueDbTest : public ::testing::Test {
 protected:
  // Opens a new query over the test database, standing on its first row.
  qv::db::TIBQuery& Abrir(const std::string& sql) {
    queries_.push_back(db.NewQuery());
    auto& q = *queries_.back();
    q.SQL().Add(sql);
    q.Open();
    q.First();
    return q;
  }

  qv::testing::ErpTestDb db;

 private:
  std::vector<std::unique_ptr<qv::db::TIBQuery>> queries_;
};

}  // namespace qv::business::testing
