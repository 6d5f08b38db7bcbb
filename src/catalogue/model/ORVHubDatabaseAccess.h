#pragma once

#include <functional>

namespace base {
class Database;
}

// What a map needs of the Hub store: running a block on the Hub database's
// serial queue with its connection (the queue of ORVHubPersistController).
// The Hub module installs it with ORVMap::setHubDatabaseAccess().
//
// Lock order: the ORVMap class-wide lock may be held when this is called; the
// block must never take that lock.
class ORVHubDatabaseAccess {
 public:
  virtual ~ORVHubDatabaseAccess() = default;
  // Runs `work` on the Hub database queue and waits for it to finish.
  virtual void inHubDatabase(const std::function<void(base::Database&)>& work) = 0;
};
