#pragma once

#include <string>
#include <string_view>

// Standard Base64 (RFC 4648 alphabet, "=" padding, no line breaks), as the
// usage upload sends its container. Any thread.
class ORVBase64 {
 public:
  ORVBase64() = delete;
  static std::string base64forData(std::string_view bytes);
};
