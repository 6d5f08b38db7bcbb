#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace base::zlib {

// gzip-compressed copy of `data` (a gzip header, as HTTP bodies carry), or
// nothing when compression failed.
std::optional<std::string> gzipCompress(std::string_view data);

// Inflates gzip or zlib data (the header tells which). Fails cleanly, with a
// logged line, on damaged data or when the output would exceed `maxOutput`.
std::optional<std::string> inflate(std::string_view data, std::size_t maxOutput);

// Inflates the file `source` (gzip or zlib) into `destination`, streaming, and
// refuses to write more than `maxOutput` bytes. On failure no destination is left.
bool inflateFile(const std::string& source, const std::string& destination, std::size_t maxOutput);

}  // namespace base::zlib
