#pragma once

#include <typeinfo>
#include <utility>

#include "platform/base/Mutex.h"
#include "platform/base/ServiceInstalls.h"

namespace base {

// The process-wide slot of a struct of services (function members and
// service pointers): start-up installs the whole struct once, a test
// installs recorders and resets the slot after. Readers get a copy, so a
// member called runs outside mutex_, and a struct replaced is released after
// mutex_ is given up. Installs are counted (ServiceInstalls.h); reset() is
// not. Any thread.
template <class Struct>
class ServiceSlot {
 public:
  // A copy of the installed struct (a default-made one before any install).
  Struct get() const {
    MutexLock lock(mutex_);
    return services_;
  }

  // Replaces the whole struct.
  void install(Struct services) {
    noteServiceInstall(this, typeid(ServiceSlot));
    swapIn(services);
  }

  // Back to a default-made struct.
  void reset() {
    Struct none{};
    swapIn(none);
  }

 private:
  void swapIn(Struct& services) {
    MutexLock lock(mutex_);
    std::swap(services_, services);
  }

  mutable Mutex mutex_;
  Struct services_ ORV_GUARDED_BY(mutex_){};
};

}  // namespace base
