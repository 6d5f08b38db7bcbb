#pragma once

#include <cstddef>  // defines the C library's own macros (__GLIBC__)

// Which sanitizer the build runs under, for code that must step aside for
// its allocator or teach it about memory of our own: GCC says so with
// __SANITIZE_*__, Clang through __has_feature. Each macro is defined (as 1)
// only in such a build.

#if defined(__SANITIZE_ADDRESS__)
#define ORV_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ORV_ADDRESS_SANITIZER 1
#endif
#endif

#if defined(__SANITIZE_THREAD__)
#define ORV_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define ORV_THREAD_SANITIZER 1
#endif
#endif

// The C library's allocator serves the program: not a sanitizer's, nor
// tcmalloc (ORV_TCMALLOC, defined by the build where it links it). Code
// tuned to its per-thread heaps and its trimming steps aside otherwise.
#if defined(__GLIBC__) && !defined(ORV_ADDRESS_SANITIZER) && !defined(ORV_THREAD_SANITIZER) && \
    !defined(ORV_TCMALLOC)
#define ORV_GLIBC_HEAP 1
#endif
