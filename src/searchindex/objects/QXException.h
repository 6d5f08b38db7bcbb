#pragma once

#include <exception>
#include <string>

// The errors the object layer of the search engine raises, each with a name
// (what failed, e.g. "IndexSearcher error") and a reason. Engine exceptions
// (quarrix::Exception) are converted into this type at the object layer's
// entry points, so callers catch one type. what() is "name: reason".
class QXException : public std::exception {
 public:
  QXException(std::string name, std::string reason);

  const std::string& name() const noexcept { return name_; }
  const std::string& reason() const noexcept { return reason_; }
  const char* what() const noexcept override { return what_.c_str(); }

 private:
  std::string name_;
  std::string reason_;
  std::string what_;
};

// Names and reasons shared by several classes of the object layer.
namespace qxerrors {
inline constexpr const char* kIndexSearcherError = "IndexSearcher error";
inline constexpr const char* kEndOfBuffer = "End of buffer reached";
inline constexpr const char* kEndOfStream = "End of stream reached while decoding a buffer";
inline constexpr const char* kDecodeName = "IntegerEncoderDecoder decode";
}  // namespace qxerrors
