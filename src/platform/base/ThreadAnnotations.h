#pragma once

// Lock rules the compiler checks: clang's thread-safety analysis
// (-Wthread-safety) reads these attributes; under g++ they are empty.
// Use them with base::Mutex / base::RecursiveMutex and their RAII locks
// (platform/base/Mutex.h), which carry the matching attributes.
//
//   base::Mutex mutex_;
//   int count_ ORV_GUARDED_BY(mutex_) = 0;
//   void bumpLocked() ORV_REQUIRES(mutex_);

#if defined(__clang__)
#define ORV_THREAD_ANNOTATION(x) __attribute__((x))
#else
#define ORV_THREAD_ANNOTATION(x)
#endif

#define ORV_CAPABILITY(x) ORV_THREAD_ANNOTATION(capability(x))
#define ORV_SCOPED_CAPABILITY ORV_THREAD_ANNOTATION(scoped_lockable)
#define ORV_GUARDED_BY(x) ORV_THREAD_ANNOTATION(guarded_by(x))
#define ORV_PT_GUARDED_BY(x) ORV_THREAD_ANNOTATION(pt_guarded_by(x))
#define ORV_REQUIRES(...) ORV_THREAD_ANNOTATION(requires_capability(__VA_ARGS__))
#define ORV_ACQUIRE(...) ORV_THREAD_ANNOTATION(acquire_capability(__VA_ARGS__))
#define ORV_RELEASE(...) ORV_THREAD_ANNOTATION(release_capability(__VA_ARGS__))
#define ORV_TRY_ACQUIRE(...) ORV_THREAD_ANNOTATION(try_acquire_capability(__VA_ARGS__))
#define ORV_ACQUIRE_SHARED(...) ORV_THREAD_ANNOTATION(acquire_shared_capability(__VA_ARGS__))
#define ORV_RELEASE_SHARED(...) ORV_THREAD_ANNOTATION(release_shared_capability(__VA_ARGS__))
#define ORV_TRY_ACQUIRE_SHARED(...) \
  ORV_THREAD_ANNOTATION(try_acquire_shared_capability(__VA_ARGS__))
#define ORV_EXCLUDES(...) ORV_THREAD_ANNOTATION(locks_excluded(__VA_ARGS__))
#define ORV_RETURN_CAPABILITY(x) ORV_THREAD_ANNOTATION(lock_returned(x))
#define ORV_NO_THREAD_SAFETY_ANALYSIS ORV_THREAD_ANNOTATION(no_thread_safety_analysis)
