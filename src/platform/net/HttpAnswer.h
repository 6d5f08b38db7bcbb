#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/net/Http.h"

// Reading an HTTP answer as the transfer hands it over: the lines of its head,
// its Content-Range, and what a download does with its body. Every function
// takes any bytes a server may send.
namespace net::answer {

// One line of an answer's head.
struct HeadLine {
  // A status line ("HTTP/1.1 200 OK"): a new answer begins (after a redirect
  // or an interim answer), and the headers gathered so far are dropped.
  bool startsAnswer = false;
  // A "Name: value" field: the name in lower case, both trimmed. Nothing for
  // a status line, the empty line that ends the head, or a line without a colon.
  std::optional<std::pair<std::string, std::string>> field;
};
HeadLine parseHeadLine(std::string_view line);

// "Content-Range: bytes START-END/TOTAL" (or ".../*" when the total is not known).
struct ContentRange {
  std::uint64_t start = 0;
  std::uint64_t end = 0;               // the last byte, included
  std::optional<std::uint64_t> total;  // nothing for "*"
  std::uint64_t length() const { return end - start + 1; }
};
// Nothing when the value is malformed, a number does not fit in 63 bits, the
// end lies before the start, or the total does not hold the range.
std::optional<ContentRange> parseContentRange(std::string_view value);

// Where a download stands before an answer arrives.
struct DownloadState {
  // The data already kept (nothing when the request asked for the whole file).
  std::optional<std::uint64_t> resumeOffset;
  // The length of the whole file as the answer that began the data gave it.
  std::optional<std::uint64_t> knownTotal;
  // The largest file accepted.
  std::optional<std::uint64_t> maxBytes;
};

// What a download does with the body of an answer.
enum class BodyUse {
  Append,     // a 206 that continues the data exactly
  Whole,      // a 2xx with the whole file: it replaces the data
  TooLarge,   // the file is longer than the largest accepted
  BadRange,   // a 206 that does not continue the data: start again from zero
  ErrorPage,  // any other status: the body is dropped
};
struct BodyPlan {
  BodyUse use = BodyUse::ErrorPage;
  // Bytes of kept data the body continues (Append), else 0.
  std::uint64_t resumedFrom = 0;
  // The length of the range a 206 answer announced (Append): more bytes than
  // that are a bad range.
  std::optional<std::uint64_t> rangeLength;
};
// `contentLength` is the answer's body length when it gave one.
BodyPlan planDownloadBody(int status, const HttpHeaders& headers,
                          std::optional<std::uint64_t> contentLength, const DownloadState& state);

}  // namespace net::answer
