/*
 * Checks the compression helpers against zlib itself and against broken or oversized input.
 * Whatever gzipCompress() or zlib's own compress() produces must inflate to the original bytes,
 * within an output limit that the caller passes. Truncated, altered or too large data must give no
 * result at all, and the file variant must then leave no target file behind.
 */
#include <cstdint>
#include <string>

#include <gtest/gtest.h>
#include <zlib.h>

#include "platform/base/Files.h"
#include "platform/base/Log.h"
#include "platform/base/Zlib.h"
#include "support/TempDir.h"

namespace {

// Makes a stream with the zlib wrapper, not the gzip one, using the library directly.
// compressBound() gives the worst-case size for the buffer; compress() then sets size to the
// length really used, and the rest is cut off.
std::string zlibCompress(const std::string& data) {
  uLongf size = compressBound(data.size());
  std::string out(size, '\0');
  compress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.data()),
           data.size());
  out.resize(size);
  return out;
}

// Numbered lines of 24 to 28 bytes, 548,890 bytes in all: easy to compress, yet far longer than
// deflate's 32 KB window.
std::string sample() {
  std::string s;
  for (int i = 0; i < 20000; ++i) s += "Rua de Santa Catarina " + std::to_string(i) + "\n";
  return s;
}

TEST(ZlibTest, GzipAndZlibInflateToTheSameBytes) {
  std::string data = sample();
  auto gz = base::zlib::gzipCompress(data);
  ASSERT_TRUE(gz);
  ASSERT_GE(gz->size(), 2u);
  EXPECT_EQ(static_cast<unsigned char>((*gz)[0]), 0x1f);  // gzip magic
  EXPECT_EQ(static_cast<unsigned char>((*gz)[1]), 0x8b);
  // The limit equals the exact length, so a result that just fills it must be accepted.
  EXPECT_EQ(base::zlib::inflate(*gz, data.size()), data);
  EXPECT_EQ(base::zlib::inflate(zlibCompress(data), data.size()), data);
}

// The compressor sizes its window to the input: every size round-trips, and
// a block repeated at the far end of an input of up to 32 KB is still found
// (the output is about the block's size, not the input's).
TEST(ZlibTest, GzipOfEverySizeRoundTripsAndReachesBackOverTheWholeInput) {
  std::uint32_t seed = 12345;
  auto noise = [&seed](std::size_t size) {
    std::string text(size, '\0');
    for (char& c : text) {
      // A fixed seed gives the same bytes in each run. The top byte is taken because the low bits
      // of such a generator repeat after a short period.
      seed = seed * 1103515245u + 12345u;
      c = static_cast<char>(seed >> 24);
    }
    return text;
  };
  for (std::size_t size :
       {0, 1, 2, 250, 251, 262, 263, 600, 1000, 5000, 16000, 32000, 32506, 70000, 300000}) {
    const std::string half = noise(size / 2);
    // Noise does not compress by itself, so the gain has to come from matching the second half to
    // the first, size / 2 bytes back.
    const std::string data = half + half + std::string(size % 2, 'x');
    const auto gz = base::zlib::gzipCompress(data);
    ASSERT_TRUE(gz) << size;
    EXPECT_EQ(base::zlib::inflate(*gz, data.size()), data) << size;
    if (size >= 600 && size <= 32506) {
      // For 32000 bytes the halves are 16000 each and the bound is 16000 + 1600 + 40 = 17640;
      // without the match the output would be near 32000. At 70000 the halves lie farther apart
      // than deflate can reach, so that size is left out.
      EXPECT_LT(gz->size(), half.size() + half.size() / 10 + 40) << size;
    }
  }
}

TEST(ZlibTest, BombAboveTheCapAndDamagedDataFailCleanly) {
  base::LogCapture quiet([](base::LogLevel, const std::string&, const std::string&) {});
  std::string zeros(50 * 1024 * 1024, '\0');
  auto bomb = base::zlib::gzipCompress(zeros);
  ASSERT_TRUE(bomb);
  EXPECT_LT(bomb->size(), 100u * 1024);
  // The data is intact but 50 times over the limit: the call must fail and not return the first
  // MiB.
  EXPECT_FALSE(base::zlib::inflate(*bomb, 1024 * 1024));
  auto gz = base::zlib::gzipCompress(sample());
  // Every truncated prefix fails, none crashes.
  for (std::size_t n = 0; n < gz->size(); n += 97) {
    // The limit is far above the sample's size, so it is the missing end that makes these fail.
    EXPECT_FALSE(base::zlib::inflate(gz->substr(0, n), 10 * 1024 * 1024)) << n;
  }
  std::string flipped = *gz;
  // The altered byte either breaks the decoding or gives bytes that miss the checksum at the end
  // of the gzip data.
  flipped[flipped.size() / 2] ^= 0x55;
  EXPECT_FALSE(base::zlib::inflate(flipped, 10 * 1024 * 1024));
  EXPECT_FALSE(base::zlib::inflate("not compressed at all", 1024));
}

TEST(ZlibTest, InflateFileWritesTheWholeFileOrNothing) {
  orvtest::TempDir dir;
  std::string data = sample();
  auto gz = base::zlib::gzipCompress(data);
  ASSERT_TRUE(base::files::writeFileAtomically(dir.file("a.gz"), *gz));
  ASSERT_TRUE(base::zlib::inflateFile(dir.file("a.gz"), dir.file("a"), data.size()));
  EXPECT_EQ(base::files::readFile(dir.file("a")), data);
  base::LogCapture quiet([](base::LogLevel, const std::string&, const std::string&) {});
  ASSERT_TRUE(base::files::writeFileAtomically(dir.file("b.gz"), gz->substr(0, gz->size() / 2)));
  EXPECT_FALSE(base::zlib::inflateFile(dir.file("b.gz"), dir.file("b"), data.size()));
  // Here the input is whole and the limit of 1000 bytes is what stops it.
  EXPECT_FALSE(base::zlib::inflateFile(dir.file("a.gz"), dir.file("c"), 1000));
  EXPECT_FALSE(base::files::exists(dir.file("b")));
  EXPECT_FALSE(base::files::exists(dir.file("c")));
  // The full listing would also show a temporary file left by a failed call.
  EXPECT_EQ(base::files::listDirectory(dir.path()),
            (std::vector<std::string>{"a", "a.gz", "b.gz"}));
}

}  // namespace
