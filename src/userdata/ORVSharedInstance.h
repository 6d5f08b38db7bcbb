#pragma once

#include <memory>

#include "platform/base/InstalledService.h"

// The one instance of a cache or service of this module. It is made, and a
// replaced one is dropped, outside the slot's lock: making one observes
// notifications (whose delivery holds the notification centre's lock) and may
// read the Hub database, so no other lock may be taken while the slot's is
// held. When two threads make one at once, the first stored wins. Any thread.
template <class T>
class ORVSharedInstance {
 public:
  template <class Make>
  std::shared_ptr<T> get(Make make) {
    if (auto shared = slot_.get()) return shared;
    return slot_.installIfEmpty(make());
  }
  void reset() { slot_.reset(); }

 private:
  base::InstalledService<T> slot_;
};
