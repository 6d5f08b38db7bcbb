#pragma once

#include <memory>

#include "platform/base/Mutex.h"

// The one instance of a cache or service of this module. It is made, and a
// replaced one is dropped, outside mutex_: making one observes notifications
// (whose delivery holds the notification centre's lock) and may read the Hub
// database, so no other lock may be taken while mutex_ is held. When two
// threads make one at once, the first stored wins. Any thread.
template <class T>
class ORVSharedInstance {
 public:
  template <class Make>
  std::shared_ptr<T> get(Make make) {
    {
      base::LockGuard lock(mutex_);
      if (shared_) return shared_;
    }
    std::shared_ptr<T> made = make();
    base::LockGuard lock(mutex_);
    if (!shared_) shared_ = made;
    return shared_;
  }
  void reset() {
    std::shared_ptr<T> dropped;
    base::LockGuard lock(mutex_);
    dropped.swap(shared_);
  }

 private:
  base::Mutex mutex_;
  std::shared_ptr<T> shared_ ORV_GUARDED_BY(mutex_);
};
