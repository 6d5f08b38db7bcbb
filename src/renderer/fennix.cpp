/*
 * Tests a path by opening it for binary reading, then closing it.
 */
#include "renderer/fennix.h"

#include <cstdio>

namespace fennix {

bool file_exists(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return false;
  std::fclose(file);
  return true;
}

}  // namespace fennix
