/*
 * Checks, without a network, how the head of an HTTP answer is read and what a download then does
 * with the body. Raw lines become answer starts or header fields, a Content-Range value becomes
 * numbers or nothing, and the plan weighs status, headers, length and the kept data to choose
 * between appending, taking the whole body and refusing it. The functions get plain values, so a
 * new case is mostly a new table row.
 */
#include <cstdint>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "platform/net/HttpAnswer.h"

namespace {

using net::answer::BodyUse;
using net::answer::DownloadState;

TEST(HttpAnswer, HeadLinesStartAnswersAndGiveTrimmedLowerCaseFields) {
  EXPECT_TRUE(net::answer::parseHeadLine("HTTP/1.1 206 Partial Content\r\n").startsAnswer);
  EXPECT_FALSE(net::answer::parseHeadLine("HTTP/2 200\r\n").field);
  // The name comes back in lower case and the value without its outer spaces and line end; the
  // space inside the value stays.
  const auto field = net::answer::parseHeadLine("Content-Range:  bytes 1-2/3 \r\n").field;
  ASSERT_TRUE(field);
  EXPECT_EQ(field->first, "content-range");
  EXPECT_EQ(field->second, "bytes 1-2/3");
  EXPECT_FALSE(net::answer::parseHeadLine("\r\n").field);
  EXPECT_FALSE(net::answer::parseHeadLine("no colon here").field);
  // A colon with nothing before it still gives a field, with an empty name, whereas a line without
  // a colon gives none.
  EXPECT_EQ(net::answer::parseHeadLine(":\r\n").field->first, "");
}

TEST(HttpAnswer, ContentRangesAreReadStrictly) {
  struct Case {
    const char* value;
    // Optional so that they compare directly with the parsed range, whose total is empty when the
    // header says "*".
    std::optional<std::uint64_t> start, end, total;
    bool known;  // the total is a number, not "*"
  } cases[] = {
      {"bytes 0-99/100", 0, 99, 100, true},
      {"bytes 50-99/*", 50, 99, std::nullopt, false},
      {"Bytes  7-7/8", 7, 7, 8, true},
      {"bytes 9223372036854775806-9223372036854775806/9223372036854775807", 9223372036854775806u,
       9223372036854775806u, 9223372036854775807u, true},
  };
  // The accepted forms include a unit in another case, two spaces after it, a range of one byte
  // (7-7) and a total of 2^63 - 1.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    const auto range = net::answer::parseContentRange(c.value);
    ASSERT_TRUE(range);
    EXPECT_EQ(range->start, c.start);
    EXPECT_EQ(range->end, c.end);
    EXPECT_EQ(range->total, c.total);
  }
  // Positions count from 0, so "5-9" needs a total of at least 10 and "5-9/9" is refused. An end
  // of 2^63 or more is refused even where it fits in 64 bits, and the last total, 2^64, does not
  // fit at all. Signs, inner spaces and trailing characters are not skipped over.
  for (const char* bad : {
           "",
           "bytes",
           "bytes ",
           "bytes 5",
           "bytes 5-",
           "bytes 5-9",
           "bytes 5-9/",
           "bytes -5-9/10",
           "bytes +5-9/10",
           "bytes 5--9/10",
           "bytes 9-5/10",
           "bytes 5-9/9",
           "bytes 5-9/5",
           "bytes 5-9/10x",
           "bytes 5-9/*x",
           "bytes 5-9/ 10",
           "bytes 5 -9/10",
           "items 5-9/10",
           "bytes5-9/10",
           "bytes */10",
           "bytes 0-18446744073709551615/*",
           "bytes 0-9223372036854775808/*",
           "bytes 99999999999999999999999-1/2",
           "bytes 0-1/18446744073709551616",
       }) {
    EXPECT_FALSE(net::answer::parseContentRange(bad)) << bad;
  }
}

// What a download does with an answer, when it continues 1000 bytes of a
// file the first answer said is 5000 long.
TEST(HttpAnswer, OnlyARangeThatContinuesTheSameFileIsAppended) {
  // In order: the bytes already kept, the total from the first answer, and the largest size
  // accepted, here without a limit.
  const DownloadState resuming{1000, 5000, std::nullopt};
  struct Case {
    const char* label;
    int status;
    const char* contentRange;  // nullptr: none
    std::optional<std::uint64_t> contentLength;
    DownloadState state;
    BodyUse use;
  } cases[] = {
      {"the rest of the file", 206, "bytes 1000-4999/5000", 4000, resuming, BodyUse::Append},
      {"the rest, length not given", 206, "bytes 1000-4999/5000", std::nullopt, resuming,
       BodyUse::Append},
      {"the rest of a file of unknown total", 206, "bytes 1000-4999/*", 4000, resuming,
       BodyUse::Append},
      {"an older record without a length", 206, "bytes 1000-5999/6000", 5000,
       DownloadState{1000, std::nullopt, std::nullopt}, BodyUse::Append},
      {"a longer file under the same validator", 206, "bytes 1000-5999/6000", 5000, resuming,
       BodyUse::BadRange},
      {"a shorter file under the same validator", 206, "bytes 1000-3999/4000", 3000, resuming,
       BodyUse::BadRange},
      {"another start", 206, "bytes 0-4999/5000", 5000, resuming, BodyUse::BadRange},
      {"not to the end", 206, "bytes 1000-3999/5000", 3000, resuming, BodyUse::BadRange},
      {"a length other than the range's", 206, "bytes 1000-4999/5000", 10, resuming,
       BodyUse::BadRange},
      {"no Content-Range", 206, nullptr, 4000, resuming, BodyUse::BadRange},
      {"a range nobody asked for", 206, "bytes 0-4999/5000", 5000, DownloadState{},
       BodyUse::BadRange},
      {"the whole file again", 200, nullptr, 5000, resuming, BodyUse::Whole},
      {"an error page", 404, nullptr, 50, resuming, BodyUse::ErrorPage},
      {"no more to send", 416, "bytes */5000", 0, resuming, BodyUse::ErrorPage},
      {"a whole file over the maximum", 200, nullptr, 5001,
       DownloadState{std::nullopt, std::nullopt, 5000}, BodyUse::TooLarge},
      {"a rest that makes the file too large", 206, "bytes 1000-5000/5001", 4001,
       DownloadState{1000, std::nullopt, 5000}, BodyUse::TooLarge},
      {"a length at the top of the numbers", 200, nullptr, UINT64_MAX,
       DownloadState{1000, std::nullopt, 5000}, BodyUse::TooLarge},
  };
  // "bytes 1000-4999/5000" holds 4999 - 1000 + 1 = 4000 bytes, starts where the kept data ends and
  // reaches the total, so it is appended. A total of 6000 agrees with its own range but not with
  // the 5000 known before, so it is refused; with no known total it passes. For the maximum, kept
  // and new bytes count together: 1000 + 4001 is over 5000. A length of UINT64_MAX must not wrap
  // in such a sum, where adding 1000 would leave 999.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // The ETag is the same in all cases, so the choice has to come from the status, range, lengths
    // and state.
    net::HttpHeaders headers{{"etag", "\"v1\""}};
    if (c.contentRange) headers.emplace_back("content-range", c.contentRange);
    const auto plan = net::answer::planDownloadBody(c.status, headers, c.contentLength, c.state);
    EXPECT_EQ(plan.use, c.use);
    // The rows that append all keep 1000 bytes. The range length must be set even where the answer
    // gave no Content-Length, since it then bounds the body.
    if (plan.use == BodyUse::Append) {
      EXPECT_EQ(plan.resumedFrom, 1000u);
      EXPECT_TRUE(plan.rangeLength);
    }
  }
}

}  // namespace
