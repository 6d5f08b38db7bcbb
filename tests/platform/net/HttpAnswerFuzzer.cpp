// Feeds arbitrary HTTP answers to the reading that downloads and fetches use:
// the lines of the head, the Content-Range, and the choice of what a download
// does with the body, which continues kept data only with the exact rest of
// the same file. The first four bytes say where the download stands (kept
// data, the first answer's total, the largest file accepted); the rest is the
// answer as it comes over the wire: its head, an empty line, its body.
#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/net/Http.h"
#include "platform/net/HttpAnswer.h"

namespace {

std::optional<std::uint64_t> numberOf(const std::string& text) {
  std::uint64_t value = 0;
  const auto parsed = std::from_chars(text.data(), text.data() + text.size(), value);
  if (parsed.ec != std::errc() || parsed.ptr != text.data() + text.size()) return std::nullopt;
  return value;
}

// A small number from a byte, or nothing for half the values.
std::optional<std::uint64_t> sizeFrom(std::uint8_t byte, std::uint64_t unit) {
  if (byte & 0x80) return std::nullopt;
  return static_cast<std::uint64_t>(byte & 0x7f) * unit;
}

void check(bool condition) {
  if (!condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  net::answer::DownloadState state;
  state.resumeOffset = sizeFrom(data[0], 100);
  state.knownTotal = sizeFrom(data[1], 100);
  state.maxBytes = sizeFrom(data[2], 1000);
  const std::uint8_t unit = data[3];
  std::string_view wire(reinterpret_cast<const char*>(data + 4), size - 4);

  // The head, line by line as the transfer hands it over; a status line begins a new answer.
  net::HttpResponse response;
  while (!wire.empty()) {
    const std::size_t end = wire.find('\n');
    const std::string_view line = wire.substr(0, end == std::string_view::npos ? end : end + 1);
    wire.remove_prefix(line.size());
    const net::answer::HeadLine parsed = net::answer::parseHeadLine(line);
    if (parsed.startsAnswer) {
      response.headers.clear();
      int status = 0;
      const std::size_t space = line.find(' ');
      if (space != std::string_view::npos) {
        std::from_chars(line.data() + space + 1, line.data() + line.size(), status);
      }
      response.status = status;
      continue;
    }
    if (parsed.field) {
      check(!parsed.field->first.empty() || line.find(':') != std::string_view::npos);
      response.headers.push_back(*parsed.field);
      continue;
    }
    if (line == "\r\n" || line == "\n") break;  // the end of the head
  }
  response.body = std::string(wire);

  const auto lengthText = response.header("Content-Length");
  const std::optional<std::uint64_t> length = lengthText ? numberOf(*lengthText) : std::nullopt;
  const auto rangeText = response.header("content-range");
  const auto range = rangeText ? net::answer::parseContentRange(*rangeText) : std::nullopt;
  if (range) {
    check(range->end >= range->start && range->end < (std::uint64_t{1} << 63));
    check(!range->total || *range->total > range->end);
    // A range read back from its canonical form is the same range.
    const std::string canonical = "bytes " + std::to_string(range->start) + "-" +
                                  std::to_string(range->end) + "/" +
                                  (range->total ? std::to_string(*range->total) : std::string("*"));
    const auto again = net::answer::parseContentRange(canonical);
    check(again && again->start == range->start && again->end == range->end &&
          again->total == range->total);
  }

  const net::answer::BodyPlan plan =
      net::answer::planDownloadBody(response.status, response.headers, length, state);
  switch (plan.use) {
    case net::answer::BodyUse::Append: {
      // Exactly the rest of the kept data, of the file it belongs to.
      check(response.status == 206 && state.resumeOffset && range);
      check(plan.resumedFrom == *state.resumeOffset && range->start == *state.resumeOffset);
      check(plan.rangeLength && *plan.rangeLength == range->length());
      check(!length || *length == *plan.rangeLength);
      check(!range->total || range->end + 1 == *range->total);
      check(!range->total || !state.knownTotal || *range->total == *state.knownTotal);
      check(!length || !state.maxBytes || *state.resumeOffset + *length <= *state.maxBytes);
      // The body goes in as a download takes it, in pieces; more than the range is refused.
      std::uint64_t taken = 0;
      const std::size_t piece = unit == 0 ? 1 : unit;
      for (std::size_t at = 0; at < response.body.size(); at += piece) {
        const std::uint64_t n = std::min(piece, response.body.size() - at);
        if (taken + n > *plan.rangeLength) break;
        taken += n;
      }
      check(taken <= *plan.rangeLength);
      break;
    }
    case net::answer::BodyUse::Whole:
      check(response.status >= 200 && response.status < 300 && response.status != 206);
      check(!length || !state.maxBytes || *length <= *state.maxBytes);
      check(plan.resumedFrom == 0);
      break;
    case net::answer::BodyUse::TooLarge:
      check(state.maxBytes && length);
      break;
    case net::answer::BodyUse::BadRange:
      check(response.status == 206);
      break;
    case net::answer::BodyUse::ErrorPage:
      check(response.status < 200 || response.status >= 300);
      break;
  }
  return 0;
}
