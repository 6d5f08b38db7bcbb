#pragma once

#include <string>
#include <string_view>

namespace base {

// Text made safe to put into an HTML page: "&", "<" and ">" become entities,
// and so does '"' unless `escapeQuotes` is false (text between elements
// only; attribute values need it).
void appendHtmlEscaped(std::string& out, std::string_view text, bool escapeQuotes = true);
std::string htmlEscaped(std::string_view text);

}  // namespace base
