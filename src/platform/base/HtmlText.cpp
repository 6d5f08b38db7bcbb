/*
 * Replaces HTML's special characters byte by byte, so multi-byte UTF-8 passes through unchanged;
 * htmlEscaped() collects the result in a new string.
 */
#include "platform/base/HtmlText.h"

namespace base {

void appendHtmlEscaped(std::string& out, std::string_view text, bool escapeQuotes) {
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += escapeQuotes ? "&quot;" : "\"";
        break;
      default:
        out += c;
    }
  }
}

std::string htmlEscaped(std::string_view text) {
  std::string out;
  // Only a lower bound: "<b>" grows from 3 to 9 bytes.
  out.reserve(text.size());
  appendHtmlEscaped(out, text);
  return out;
}

}  // namespace base
