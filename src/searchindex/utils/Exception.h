#pragma once

#include <exception>

namespace quarrix {

// The one exception type of the search engine. Every decoding failure of an
// index or trie buffer and every refused write raises it; nothing inside the
// engine catches it, the object layer turns it into its own error at its entry
// points. The message is a static text (one of the texts below, or another
// literal); file and line name the source position that raised it.
class Exception : public std::exception {
 public:
  Exception(const char* message, const char* file, unsigned line) noexcept
      : message_(message), file_(file), line_(line) {}

  const char* what() const noexcept override { return message_; }
  const char* message() const noexcept { return message_; }
  const char* file() const noexcept { return file_; }
  unsigned line() const noexcept { return line_; }

 private:
  const char* message_;
  const char* file_;
  unsigned line_;
};

// Throws a quarrix::Exception with the three values; file and line default to
// the caller's source position.
[[noreturn]] void launchException(const char* message, const char* file = __builtin_FILE(),
                                  unsigned line = __builtin_LINE());

// The texts that readers and writers raise. Callers and tests compare against
// these; the texts themselves are part of what the engine reports upward.
namespace errors {
inline constexpr const char* kEndOfStream = "End of stream reached while decoding a buffer";
inline constexpr const char* kEndOfBufferByte = "End of buffer reached when decoding a byte";
inline constexpr const char* kEndOfBufferNBytes =
    "End of buffer reached when decoding a N-bytes integer";
inline constexpr const char* kUnableToFetchBuffer = "unable to fetch buffer";
inline constexpr const char* kInvalidPosition = "Invalid position";
inline constexpr const char* kIntegerTooBig = "Integer is too big for n-bytes encoding";
// A varint whose value does not fit 32 bits: never written, so damaged data.
inline constexpr const char* kVarintOverflow = "Varint does not fit in 32 bits";
// A buffer or string too long for its 32-bit length prefix.
inline constexpr const char* kTooLongToEncode = "Value too long for its length prefix";

// Compiled trie (reader and compiler).
inline constexpr const char* kNotATrie = "Buffer does not contains a trie";
inline constexpr const char* kTrieVersion = "Invalid binary file format version";
inline constexpr const char* kInvalidNodeType = "Invalid node type";
inline constexpr const char* kKeyNotGreater = "new key <= previous key";
inline constexpr const char* kTrieTooLarge = "Trie larger than 2^31 bytes";
inline constexpr const char* kTrieFlushed = "Trie compiler already flushed";

// Compiled index file.
inline constexpr const char* kNotAnIndex = "Buffer does not contains an index";
inline constexpr const char* kIndexVersion =
    "Invalid binary file format version (Indexes are backward-compatibles, this index was "
    "generated with a version of QuarrixSearch greater than this one)";
inline constexpr const char* kInvalidBinaryFile = "Invalid binary file";
}  // namespace errors

}  // namespace quarrix
