#pragma once

#include <condition_variable>
#include <mutex>
#include <shared_mutex>

#include "platform/base/ThreadAnnotations.h"

namespace base {

// A std::mutex that clang's thread-safety analysis knows: fields declared
// ORV_GUARDED_BY(it) may be touched only while it is held through one of the
// locks below. Costs nothing over std::mutex.
class ORV_CAPABILITY("mutex") Mutex {
 public:
  void lock() ORV_ACQUIRE() { mutex_.lock(); }
  void unlock() ORV_RELEASE() { mutex_.unlock(); }
  bool try_lock() ORV_TRY_ACQUIRE(true) { return mutex_.try_lock(); }

 private:
  friend class UniqueLock;
  std::mutex mutex_;
};

// The same for std::recursive_mutex (the @synchronized locks of the models).
class ORV_CAPABILITY("mutex") RecursiveMutex {
 public:
  void lock() ORV_ACQUIRE() { mutex_.lock(); }
  void unlock() ORV_RELEASE() { mutex_.unlock(); }
  bool try_lock() ORV_TRY_ACQUIRE(true) { return mutex_.try_lock(); }

 private:
  std::recursive_mutex mutex_;
};

// The same for std::shared_mutex: held by many threads at once (shared) or
// by one alone, which waits until no other holds it.
class ORV_CAPABILITY("mutex") SharedMutex {
 public:
  void lock() ORV_ACQUIRE() { mutex_.lock(); }
  void unlock() ORV_RELEASE() { mutex_.unlock(); }
  bool try_lock() ORV_TRY_ACQUIRE(true) { return mutex_.try_lock(); }
  void lock_shared() ORV_ACQUIRE_SHARED() { mutex_.lock_shared(); }
  void unlock_shared() ORV_RELEASE_SHARED() { mutex_.unlock_shared(); }
  bool try_lock_shared() ORV_TRY_ACQUIRE_SHARED(true) { return mutex_.try_lock_shared(); }

 private:
  std::shared_mutex mutex_;
};

// Holds a SharedMutex shared for its scope.
class ORV_SCOPED_CAPABILITY SharedLock {
 public:
  explicit SharedLock(SharedMutex& mutex) ORV_ACQUIRE_SHARED(mutex) : mutex_(mutex) {
    mutex_.lock_shared();
  }
  ~SharedLock() ORV_RELEASE() { mutex_.unlock_shared(); }
  SharedLock(const SharedLock&) = delete;
  SharedLock& operator=(const SharedLock&) = delete;

 private:
  SharedMutex& mutex_;
};

// Holds a Mutex, RecursiveMutex or SharedMutex (alone) for its scope.
template <class M>
class ORV_SCOPED_CAPABILITY LockGuard {
 public:
  explicit LockGuard(M& mutex) ORV_ACQUIRE(mutex) : mutex_(mutex) { mutex_.lock(); }
  ~LockGuard() ORV_RELEASE() { mutex_.unlock(); }
  LockGuard(const LockGuard&) = delete;
  LockGuard& operator=(const LockGuard&) = delete;

 private:
  M& mutex_;
};

using MutexLock = LockGuard<Mutex>;
using RecursiveLock = LockGuard<RecursiveMutex>;

// Holds a Mutex for its scope and can wait on a condition variable; the wait
// gives the mutex up and takes it back, which the analysis cannot see, so a
// predicate that reads guarded fields is annotated ORV_REQUIRES(mutex).
class ORV_SCOPED_CAPABILITY UniqueLock {
 public:
  explicit UniqueLock(Mutex& mutex) ORV_ACQUIRE(mutex) : lock_(mutex.mutex_) {}
  ~UniqueLock() ORV_RELEASE() {}
  UniqueLock(const UniqueLock&) = delete;
  UniqueLock& operator=(const UniqueLock&) = delete;

  // Gives the mutex up early (before the scope ends).
  void unlock() ORV_RELEASE() { lock_.unlock(); }
  // Takes it again after unlock().
  void lock() ORV_ACQUIRE() { lock_.lock(); }

  template <class Predicate>
  void wait(std::condition_variable& condition, Predicate predicate) {
    condition.wait(lock_, predicate);
  }
  void wait(std::condition_variable& condition) { condition.wait(lock_); }
  template <class Clock, class Duration, class Predicate>
  bool waitUntil(std::condition_variable& condition,
                 const std::chrono::time_point<Clock, Duration>& deadline, Predicate predicate) {
    return condition.wait_until(lock_, deadline, predicate);
  }
  template <class Rep, class Period, class Predicate>
  bool waitFor(std::condition_variable& condition, const std::chrono::duration<Rep, Period>& time,
               Predicate predicate) {
    return condition.wait_for(lock_, time, predicate);
  }
  template <class Rep, class Period>
  std::cv_status waitFor(std::condition_variable& condition,
                         const std::chrono::duration<Rep, Period>& time) {
    return condition.wait_for(lock_, time);
  }

 private:
  std::unique_lock<std::mutex> lock_;
};

}  // namespace base
