#pragma once

#include "platform/base/Database.h"

// The writes of one block of the Hub database as one unit: a transaction of
// their own, or, when the connection is inside a transaction already (the
// batch of a change set's apply), a part of that one. Savepoints nest, so the
// inner writes join the outer transaction and are committed with it, and a
// failure takes back only this unit. Left without commit(), it is rolled back.
//
// Threads: inside a block of the Hub database queue.
class ORVHubTransaction {
 public:
  explicit ORVHubTransaction(base::Database& db)
      : db_(db), open_(db.execute("SAVEPOINT orv_hub_unit")) {}
  ~ORVHubTransaction() {
    if (open_) rollback();
  }
  ORVHubTransaction(const ORVHubTransaction&) = delete;
  ORVHubTransaction& operator=(const ORVHubTransaction&) = delete;

  // Whether the unit could begin (its writes otherwise commit one by one).
  bool began() const { return open_; }
  // Keeps the writes; false (after taking them back) when that failed.
  bool commit() {
    if (!open_) return false;
    if (db_.execute("RELEASE SAVEPOINT orv_hub_unit")) {
      open_ = false;
      return true;
    }
    rollback();
    return false;
  }
  void rollback() {
    if (!open_) return;
    open_ = false;
    db_.execute("ROLLBACK TO SAVEPOINT orv_hub_unit");
    db_.execute("RELEASE SAVEPOINT orv_hub_unit");
  }

 private:
  base::Database& db_;
  bool open_ = false;
};
