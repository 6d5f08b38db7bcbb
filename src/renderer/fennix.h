#pragma once

#include <string>

namespace fennix {

// Whether the path opens for reading.
bool file_exists(const std::string& path);

}  // namespace fennix
