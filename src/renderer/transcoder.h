#pragma once

#include <string>
#include <string_view>

struct UConverter;

namespace orvane {

// Turns the UTF-8 texts of features into UTF-16 text through an ICU
// converter opened by name. Not thread-safe: renderer use only (see
// renderer_globals.h).
class transcoder {
 public:
  explicit transcoder(const std::string& encoding);
  ~transcoder();
  transcoder(const transcoder&) = delete;
  transcoder& operator=(const transcoder&) = delete;

  // Whether the converter opened.
  bool ok() const { return converter_ != nullptr; }
  // The text as UTF-16; empty when it cannot be built. Invalid byte
  // sequences become U+FFFD.
  std::u16string transcode(std::string_view text) const;

 private:
  UConverter* converter_ = nullptr;
};

// The calling thread's UTF-8 transcoder, made on its first use.
transcoder& utf8_transcoder();

}  // namespace orvane
