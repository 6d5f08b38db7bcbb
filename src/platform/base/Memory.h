#pragma once

#include <cstddef>

namespace base {

// Maps in, at once, the memory pages wholly inside [start, start + bytes):
// one call instead of a page fault for every 4 KB page at the first write,
// which on the virtual machines this runs on saves about a third of the
// processor time of a new page. Pages it shares with its neighbours are left
// out (they are theirs as much as its own), pages in memory already stay as
// they are, and nothing is written. Where the system cannot (a kernel before
// 5.14), nothing happens, and it is not asked again.
void mapInWholePages(void* start, std::size_t bytes) noexcept;

// Asks the system to back the calling thread's own heap (the allocator's
// arena of a thread other than the first) with 2 MB pages. A new thread's
// arena starts without pages in memory, and a thread that allocates a few
// megabytes in its first work (a map tile's features, paths and bitmaps)
// otherwise pays a page fault for every 4 KB of it; on the virtual machines
// this runs on, that was a third of a first map frame's drawing time. The
// pages of the heap the thread already uses are gathered into one 2 MB page
// at once. Costs up to 2 MB of memory more than the thread uses per 64 MB
// heap. Does nothing where the heap is not the allocator's own per-thread
// heap (the first thread's, a sanitizer's), where large pages are off, or on
// a kernel before 6.1 (the gathering only). Any thread; call it once, early.
void backThreadHeapWithLargePages() noexcept;

// Sets the allocator up for the program's work; call it before that work
// starts (any thread; later calls change nothing). Under tcmalloc, the
// program's allocator: memory freed stays with the allocator for the next
// use instead of going back to the system bit by bit (the next tile or page
// would fault it in again), and the threads' caches of freed blocks hold
// 1 MB in all (a page's layout frees tens of megabytes on one thread, whose
// cache would otherwise keep up to 32 MB of it beside the heap's own free
// memory; drawing tiles is no slower for it). With another allocator (the C
// library's, a sanitizer's), nothing.
void configureAllocator() noexcept;

// Makes `bytes` of memory free in the allocator with its pages in memory, so
// that the next blocks any thread asks for are cut from pages already there
// instead of faulting in each fresh 4 KB page at the first write (a first
// map frame's drawing threads fault in some 12 MB of heap). Under tcmalloc,
// after configureAllocator(); with another allocator nothing (the C
// library's heaps are per thread: see backThreadHeapWithLargePages()).
void prepareHeap(std::size_t bytes) noexcept;

// Gives the pages of the allocator's free memory back to the system, once a
// large user of it (a page) is gone.
void returnFreeHeap() noexcept;

}  // namespace base
