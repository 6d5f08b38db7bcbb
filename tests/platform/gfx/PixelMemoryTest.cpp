#include <cstddef>
#include <cstdint>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include "platform/gfx/Image.h"
#include "platform/gfx/PixelMemory.h"

namespace gfx {
namespace {

constexpr std::size_t kMB = 1024 * 1024;

// Fills a block with a pattern of its own, or checks it is still there.
void fill(void* block, std::size_t bytes, std::uint32_t seed) {
  auto* words = static_cast<std::uint32_t*>(block);
  for (std::size_t i = 0; i < bytes / 4; i += 1021) words[i] = seed ^ static_cast<std::uint32_t>(i);
  words[bytes / 4 - 1] = ~seed;
}

// Whether every page of the block is in memory.
bool resident(void* block, std::size_t bytes) {
  const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  std::vector<unsigned char> pages((bytes + page - 1) / page);
  if (mincore(block, bytes, pages.data()) != 0) return false;
  for (const unsigned char p : pages)
    if ((p & 1) == 0) return false;
  return true;
}

bool holds(const void* block, std::size_t bytes, std::uint32_t seed) {
  const auto* words = static_cast<const std::uint32_t*>(block);
  for (std::size_t i = 0; i < bytes / 4; i += 1021)
    if (words[i] != (seed ^ static_cast<std::uint32_t>(i))) return false;
  return words[bytes / 4 - 1] == ~seed;
}

TEST(PixelMemoryTest, LargePixelVectorsUseItAndSmallOnesTheHeap) {
  const std::size_t before = retainedPixelMemory();
  { PixelVector small(1000); }
  EXPECT_EQ(retainedPixelMemory(), before);
  const std::uint32_t* pixels = nullptr;
  {
    PixelVector tile(512 * 512);
    pixels = tile.data();
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(pixels) % (64 * 1024), 0u);
    tile.back() = 7;
  }
  // The tile's block is there for the next tile.
  PixelVector next(512 * 512);
  EXPECT_EQ(next.data(), pixels);
}

TEST(PixelMemoryTest, AReleasedBlockIsGivenAgainForTheNextBlockOfItsSizeOnly) {
  // A tile at screen scale 2, a window frame, a block just under 2 MB and an
  // odd size of a decoded photo.
  for (const std::size_t bytes : {1 * kMB, 12 * kMB, 2 * kMB - 4, kMB / 4 + 44 * 1024 + 4}) {
    SCOPED_TRACE(bytes);
    void* first = allocatePixelMemory(bytes);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(first) % (64 * 1024), 0u);
    fill(first, bytes, 1);
    void* other = allocatePixelMemory(bytes);
    EXPECT_NE(other, first);
    fill(other, bytes, 2);
    EXPECT_TRUE(holds(first, bytes, 1));
    releasePixelMemory(first, bytes);
    // A block of a clearly different size does not take it...
    void* larger = allocatePixelMemory(bytes * 2 + 4 * kMB);
    EXPECT_NE(larger, first);
    // ...the next one of the same size does.
    void* again = allocatePixelMemory(bytes);
    EXPECT_EQ(again, first);
    fill(again, bytes, 3);
    EXPECT_TRUE(holds(other, bytes, 2));
    for (void* block : {again, other}) releasePixelMemory(block, bytes);
    releasePixelMemory(larger, bytes * 2 + 4 * kMB);
  }
}

TEST(PixelMemoryTest, BlocksInUseNeverShareMemoryAcrossThreads) {
  // Four drawing threads taking and giving back tiles and frames of mixed
  // sizes, each checking its blocks keep what it wrote.
  const std::vector<std::size_t> sizes = {256 * 1024, 1 * kMB, 1 * kMB + 64 * 1024, 3 * kMB,
                                          640 * 1024};
  std::vector<std::thread> threads;
  std::vector<int> failures(4, 0);
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      struct Held {
        void* block;
        std::size_t bytes;
        std::uint32_t seed;
      };
      std::vector<Held> held;
      for (int round = 0; round < 60; ++round) {
        const std::size_t bytes = sizes[static_cast<std::size_t>(round + t) % sizes.size()];
        const auto seed = static_cast<std::uint32_t>(t * 1000 + round);
        void* block = allocatePixelMemory(bytes);
        fill(block, bytes, seed);
        held.push_back({block, bytes, seed});
        if (held.size() > 6) {
          const Held oldest = held.front();
          held.erase(held.begin());
          if (!holds(oldest.block, oldest.bytes, oldest.seed))
            ++failures[static_cast<std::size_t>(t)];
          releasePixelMemory(oldest.block, oldest.bytes);
        }
      }
      for (const Held& h : held) {
        if (!holds(h.block, h.bytes, h.seed)) ++failures[static_cast<std::size_t>(t)];
        releasePixelMemory(h.block, h.bytes);
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(failures, std::vector<int>(4, 0));
}

TEST(PixelMemoryTest, ReleasedMemoryKeepsItsPagesOnlyUpToTheBound) {
  // More than the bound released at once, in large blocks and in tiles.
  for (const std::size_t bytes : {4 * kMB, 1 * kMB}) {
    SCOPED_TRACE(bytes);
    std::vector<void*> blocks;
    for (std::size_t i = 0; i < kRetainedPixelBytes / bytes + 8; ++i) {
      blocks.push_back(allocatePixelMemory(bytes));
      fill(blocks.back(), bytes, 0x5a);
    }
    for (void* block : blocks) releasePixelMemory(block, bytes);
    EXPECT_LE(retainedPixelMemory(), kRetainedPixelBytes);
    EXPECT_GE(retainedPixelMemory(), kRetainedPixelBytes - 4 * kMB);
    // Blocks whose pages went back are as usable as the others.
    blocks.clear();
    for (std::size_t i = 0; i < kRetainedPixelBytes / bytes + 8; ++i) {
      blocks.push_back(allocatePixelMemory(bytes));
      fill(blocks.back(), bytes, static_cast<std::uint32_t>(i));
    }
    for (std::size_t i = 0; i < blocks.size(); ++i) {
      EXPECT_TRUE(holds(blocks[i], bytes, static_cast<std::uint32_t>(i)));
      releasePixelMemory(blocks[i], bytes);
    }
  }
}

// A trim (low memory) gives every kept page back; the blocks are given again
// and hold what is written into them.
TEST(PixelMemoryTest, ATrimKeepsNoPagesAndLeavesTheBlocksUsable) {
  for (const std::size_t bytes : {4 * kMB, 1 * kMB}) {
    SCOPED_TRACE(bytes);
    std::vector<void*> blocks;
    for (int i = 0; i < 4; ++i) {
      blocks.push_back(allocatePixelMemory(bytes));
      fill(blocks.back(), bytes, 0x33);
    }
    for (void* block : blocks) releasePixelMemory(block, bytes);
    EXPECT_GE(retainedPixelMemory(), 4 * bytes);
    trimPixelMemory();
    EXPECT_EQ(retainedPixelMemory(), 0u);
    blocks.clear();
    for (int i = 0; i < 4; ++i) {
      blocks.push_back(allocatePixelMemory(bytes));
      fill(blocks.back(), bytes, static_cast<std::uint32_t>(i));
    }
    for (std::size_t i = 0; i < blocks.size(); ++i) {
      EXPECT_TRUE(holds(blocks[i], bytes, static_cast<std::uint32_t>(i)));
      releasePixelMemory(blocks[i], bytes);
    }
    EXPECT_GE(retainedPixelMemory(), 4 * bytes);
  }
}

// Prepared blocks are kept with their pages in memory, within the bound, and
// given to the next blocks of their size.
TEST(PixelMemoryTest, PreparedBlocksGoWithTheirPagesToTheNextBlocksOfTheirSize) {
  // Nothing for blocks the heap holds, or for no block.
  trimPixelMemory();
  preparePixelMemory(kPooledPixelBytes / 2, 4);
  preparePixelMemory(1 * kMB, 0);
  EXPECT_EQ(retainedPixelMemory(), 0u);

  // Tiles at screen scale 2 and 3.
  for (const std::size_t bytes : {1 * kMB, std::size_t{768} * 768 * 4}) {
    SCOPED_TRACE(bytes);
    trimPixelMemory();
    preparePixelMemory(bytes, 6);
    EXPECT_GE(retainedPixelMemory(), 6 * bytes);
    std::vector<void*> blocks;
    for (int i = 0; i < 6; ++i) {
      blocks.push_back(allocatePixelMemory(bytes));
      EXPECT_TRUE(resident(blocks.back(), bytes)) << i;
    }
    EXPECT_EQ(retainedPixelMemory(), 0u);
    for (std::size_t i = 0; i < blocks.size(); ++i)
      fill(blocks[i], bytes, static_cast<std::uint32_t>(i));
    for (std::size_t i = 0; i < blocks.size(); ++i) {
      EXPECT_TRUE(holds(blocks[i], bytes, static_cast<std::uint32_t>(i)));
      releasePixelMemory(blocks[i], bytes);
    }
  }

  // More than the bound keeps the bound's worth.
  trimPixelMemory();
  preparePixelMemory(4 * kMB, static_cast<int>(kRetainedPixelBytes / (4 * kMB)) + 4);
  EXPECT_LE(retainedPixelMemory(), kRetainedPixelBytes);
  EXPECT_GE(retainedPixelMemory(), kRetainedPixelBytes - 4 * kMB);
  trimPixelMemory();
}

// Blocks released for one use keep no pages, whether taken in the scope or
// before it; one taken in it and released after is kept as any other, and
// given again for the next block of its size.
TEST(PixelMemoryTest, BlocksReleasedForOneUseKeepNoPages) {
  for (const std::size_t bytes : {4 * kMB, 2 * kMB + 4, 1 * kMB + 4, kMB / 4 + 44 * 1024}) {
    SCOPED_TRACE(bytes);
    void* before = allocatePixelMemory(bytes);
    fill(before, bytes, 5);
    const std::size_t retained = retainedPixelMemory();
    {
      const PixelPagesNotKept outer;
      void* inScope = allocatePixelMemory(bytes);
      fill(inScope, bytes, 6);
      EXPECT_TRUE(holds(before, bytes, 5));
      EXPECT_TRUE(holds(inScope, bytes, 6));
      {
        const PixelPagesNotKept inner;
        releasePixelMemory(inScope, bytes);
      }
      EXPECT_EQ(retainedPixelMemory(), retained);
      releasePixelMemory(before, bytes);
      EXPECT_EQ(retainedPixelMemory(), retained);
    }
    void* kept = nullptr;
    {
      const PixelPagesNotKept oneUse;
      kept = allocatePixelMemory(bytes);
      fill(kept, bytes, 7);
    }
    releasePixelMemory(kept, bytes);
    EXPECT_GT(retainedPixelMemory(), retained);
    void* again = allocatePixelMemory(bytes);
    EXPECT_EQ(again, kept);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(again) % (64 * 1024), 0u);
    fill(again, bytes, 8);
    EXPECT_TRUE(holds(again, bytes, 8));
    releasePixelMemory(again, bytes);
  }
}

}  // namespace
}  // namespace gfx
