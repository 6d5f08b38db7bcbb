/*
 * Compresses byte strings to gzip and inflates gzip or zlib data, in memory or from file to file.
 * gzipCompress makes one deflate call into a buffer sized for the worst case, while the two
 * inflating functions loop over 64 KB pieces and count the output against the caller's limit.
 * Those two hold their zlib state in an InflateStream, so an early return releases it too.
 */
#include "platform/base/Zlib.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <utility>

#include <zlib.h>

#include "platform/base/Files.h"
#include "platform/base/Log.h"

namespace base::zlib {
namespace {

constexpr int kGzipHeader = 16;       // added to the window bits: write a gzip header
constexpr int kAutoWindow = 15 + 32;  // detect gzip or zlib
constexpr std::size_t kChunk = 64 * 1024;

// Ties the zlib state to a scope; ready keeps the destructor from ending a state whose setup
// failed. Must not be copied, since two destructors would then end the same state.
struct InflateStream {
  z_stream s{};
  bool ready = false;
  InflateStream() { ready = inflateInit2(&s, kAutoWindow) == Z_OK; }
  ~InflateStream() {
    if (ready) inflateEnd(&s);
  }
};

// The smallest window that still reaches back over the whole input (so the
// output is as small as with the largest), and a hash table to match. Small
// inputs, such as the attribute texts the Hub store compresses by the
// hundred, then need a few kilobytes of state instead of about 256 KB, whose
// allocation, clearing and release cost more than compressing them.
std::pair<int, int> windowAndMemLevel(std::size_t size) {
  constexpr std::size_t kLookahead = 262;  // zlib's MIN_LOOKAHEAD: the reach is 2^bits - 262
  // For 1000 bytes, 1262 must fit, so the window grows to 11 bits (2048) and the memory level is
  // 5. Above 16122 bytes the result is 15 bits and level 8.
  int windowBits = 9;
  while (windowBits < 15 && (std::size_t{1} << windowBits) < size + kLookahead) ++windowBits;
  const int memLevel = std::clamp(windowBits - 6, 1, 8);
  return {windowBits, memLevel};
}

}  // namespace

std::optional<std::string> gzipCompress(std::string_view data) {
  z_stream s{};
  const auto [windowBits, memLevel] = windowAndMemLevel(data.size());
  if (deflateInit2(&s, Z_DEFAULT_COMPRESSION, Z_DEFLATED, windowBits + kGzipHeader, memLevel,
                   Z_DEFAULT_STRATEGY) != Z_OK) {
    return std::nullopt;
  }
  std::string out;
  // A single call with Z_FINISH reaches the end of the stream only if all output fits, hence the
  // worst-case size; it is cut to the produced length below.
  out.resize(deflateBound(&s, data.size()) + 32);
  s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  s.avail_in = static_cast<uInt>(data.size());
  s.next_out = reinterpret_cast<Bytef*>(out.data());
  s.avail_out = static_cast<uInt>(out.size());
  int rc = deflate(&s, Z_FINISH);
  std::size_t produced = s.total_out;
  deflateEnd(&s);
  if (rc != Z_STREAM_END) {
    logError("zlib") << "gzip compression failed (" << rc << ")";
    return std::nullopt;
  }
  out.resize(produced);
  return out;
}

std::optional<std::string> inflate(std::string_view data, std::size_t maxOutput) {
  InflateStream z;
  if (!z.ready) return std::nullopt;
  z.s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.s.avail_in = static_cast<uInt>(data.size());
  std::string out;
  char buffer[kChunk];
  for (;;) {
    z.s.next_out = reinterpret_cast<Bytef*>(buffer);
    z.s.avail_out = sizeof buffer;
    int rc = ::inflate(&z.s, Z_NO_FLUSH);
    std::size_t produced = sizeof buffer - z.s.avail_out;
    // Tested before appending, so the result never grows past maxOutput; output of exactly that
    // size passes.
    if (out.size() + produced > maxOutput) {
      logError("zlib") << "inflated data exceeds the limit of " << maxOutput << " bytes";
      return std::nullopt;
    }
    out.append(buffer, produced);
    if (rc == Z_STREAM_END) return out;
    // Input that stops early leaves zlib unable to progress, which ends the loop here instead of
    // repeating it forever; empty input fails this way too.
    if (rc != Z_OK || (z.s.avail_in == 0 && produced == 0)) {
      logError("zlib") << "damaged or truncated compressed data (" << rc << ")";
      return std::nullopt;
    }
  }
}

bool inflateFile(const std::string& source, const std::string& destination, std::size_t maxOutput) {
  std::unique_ptr<FILE, int (*)(FILE*)> in(std::fopen(source.c_str(), "rb"), &std::fclose);
  if (!in) {
    logError("zlib") << "cannot read " << source;
    return false;
  }
  // Output collects under a temporary name, so destination is touched only by the final rename,
  // after the whole stream has been inflated.
  std::string temp = destination + ".inflating";
  std::unique_ptr<FILE, int (*)(FILE*)> out(std::fopen(temp.c_str(), "wb"), &std::fclose);
  if (!out) {
    logError("zlib") << "cannot write " << temp;
    return false;
  }
  auto fail = [&](const std::string& why) {
    logError("zlib") << "cannot inflate " << source << ": " << why;
    out.reset();
    std::remove(temp.c_str());
    return false;
  };
  InflateStream z;
  if (!z.ready) return fail("no inflater");
  std::unique_ptr<char[]> inBuf(new char[kChunk]);
  std::unique_ptr<char[]> outBuf(new char[kChunk]);
  std::size_t written = 0;
  int rc = Z_OK;
  while (rc != Z_STREAM_END) {
    std::size_t n = std::fread(inBuf.get(), 1, kChunk, in.get());
    // Zero means a read error as well as a file that ends before its stream does.
    if (n == 0) return fail("truncated data");
    z.s.next_in = reinterpret_cast<Bytef*>(inBuf.get());
    z.s.avail_in = static_cast<uInt>(n);
    // One input piece can expand to many output buffers, so inflate repeats until the piece is
    // used up or the stream ends.
    while (z.s.avail_in > 0 && rc != Z_STREAM_END) {
      z.s.next_out = reinterpret_cast<Bytef*>(outBuf.get());
      z.s.avail_out = kChunk;
      rc = ::inflate(&z.s, Z_NO_FLUSH);
      if (rc != Z_OK && rc != Z_STREAM_END) return fail("damaged data");
      std::size_t produced = kChunk - z.s.avail_out;
      written += produced;
      if (written > maxOutput) return fail("output exceeds the limit");
      if (std::fwrite(outBuf.get(), 1, produced, out.get()) != produced)
        return fail("write failed");
    }
  }
  // fwrite may only have filled the stdio buffer, so a full disk can first show here, before the
  // rename.
  if (std::fflush(out.get()) != 0) return fail("write failed");
  out.reset();
  return files::rename(temp, destination);
}

}  // namespace base::zlib
