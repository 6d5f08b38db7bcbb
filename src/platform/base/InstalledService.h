#pragma once

#include <memory>
#include <typeinfo>
#include <utility>

#include "platform/base/Mutex.h"
#include "platform/base/ServiceInstalls.h"

namespace base {

// The process-wide slot of one service: start-up installs the real one, a
// test installs a fake and resets the slot after. mutex_ is held only to
// read or swap the pointer, and while getOrInstall() makes a missing one; a
// service replaced or removed is released after it is given up, so its
// destructor may use the slot again. Installs are counted
// (ServiceInstalls.h); a default getOrInstall() makes is not. Any thread.
template <class T>
class InstalledService {
 public:
  // The installed service, or null when none is.
  std::shared_ptr<T> get() const {
    MutexLock lock(mutex_);
    return service_;
  }

  // The installed service; when none is, installs what make() returns.
  // make() runs under mutex_, so one is made at most once; it must not use
  // this slot.
  template <class Make>
  std::shared_ptr<T> getOrInstall(Make make) {
    MutexLock lock(mutex_);
    if (!service_) service_ = make();
    return service_;
  }

  // Installs `service` unless one is installed already, and returns the one
  // installed after: the first stored wins.
  std::shared_ptr<T> installIfEmpty(std::shared_ptr<T> service) {
    MutexLock lock(mutex_);
    if (!service_ && service) {
      service_.swap(service);
      noteServiceInstall(this, typeid(InstalledService));
    }
    return service_;
  }

  // Installs `service` (null removes the one installed).
  void install(std::shared_ptr<T> service) {
    if (service) noteServiceInstall(this, typeid(InstalledService));
    MutexLock lock(mutex_);
    service_.swap(service);
  }

  // Removes the installed service and returns it (null when none was).
  std::shared_ptr<T> take() {
    MutexLock lock(mutex_);
    return std::exchange(service_, nullptr);
  }

  void reset() { take(); }

 private:
  mutable Mutex mutex_;
  std::shared_ptr<T> service_ ORV_GUARDED_BY(mutex_);
};

}  // namespace base
