#pragma once

#include <cstddef>

namespace gfx {

// Memory for large blocks of pixels (tiles, window frames, decoded photos),
// kept apart from the heap. A new block comes from regions the system is
// asked to back with 2 MB pages: on the virtual machines the program runs on,
// the first write to a fresh 4 KB page costs 20 to 30 microseconds, to a
// fresh 2 MB page 1 to 8 per 4 KB, and the first frame of a new process
// writes some 28 MB of fresh pixels. A released block is kept, with its pages,
// for the next block of its size (up to kRetainedPixelBytes in all; past that
// its pages go back to the system), so that redrawing reuses memory as the
// heap would.

// Blocks of this size and larger come from here (PixelVector's allocator).
inline constexpr std::size_t kPooledPixelBytes = 256 * 1024;
// At most this much released memory keeps its pages.
inline constexpr std::size_t kRetainedPixelBytes = 64 * 1024 * 1024;

// A block of at least `bytes` (kPooledPixelBytes or more), aligned to 64 KB,
// its contents undefined. Throws std::bad_alloc when the system has no memory.
void* allocatePixelMemory(std::size_t bytes);

// Gives back a block of allocatePixelMemory(bytes), with the same `bytes`.
void releasePixelMemory(void* block, std::size_t bytes) noexcept;

// The bytes of released blocks that still hold their pages.
std::size_t retainedPixelMemory();

// Gives the pages of every released block back to the system (when memory
// runs low); the blocks themselves stay for later use, taking fresh pages.
void trimPixelMemory() noexcept;

// Makes `count` blocks of `bytes` (kPooledPixelBytes or more) with their
// pages in memory and releases them, kept within kRetainedPixelBytes, so
// that the next bitmaps of that size find pages ready instead of having
// fresh ones cleared for them while they draw. For a worker at the
// program's start, ahead of the first frame: the system clears the pages on
// the calling thread. Any thread; no effect where memory cannot be had.
void preparePixelMemory(std::size_t bytes, int count) noexcept;

// While one lives on a thread, the blocks that thread releases give their
// pages back to the system at once instead of keeping them for the next
// block of their size, and new blocks it takes are backed by 4 KB pages
// only: for pixels made for one use (a picture decoded whole to be kept
// smaller), whose size may never come again while their pages would count
// for the rest of the process. Scopes nest; each belongs to the thread that
// made it.
class PixelPagesNotKept {
 public:
  PixelPagesNotKept() noexcept;
  ~PixelPagesNotKept();
  PixelPagesNotKept(const PixelPagesNotKept&) = delete;
  PixelPagesNotKept& operator=(const PixelPagesNotKept&) = delete;
};

}  // namespace gfx
