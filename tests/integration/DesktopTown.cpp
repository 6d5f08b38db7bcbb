/*
 * Writes a small generated map and its style to disk before installing it, and stops at the first
 * step that fails, returning its message.
 */
#include "DesktopTown.h"

#include "platform/base/Files.h"
#include "support/DesktopProgram.h"

namespace desktoptown {

tiletest::TestMap town() {
  return {101, "north_town", {60.190, 24.910}, {60.150, 24.990}, 44};
}

std::string install(const std::string& storage, const std::string& logPath) {
  const std::string maps = storage + "/Documents";
  if (!base::files::createDirectories(maps)) return "cannot make " + maps;
  if (!tiletest::writeMapFiles(maps, town()).ok()) return "cannot write the town's map files";
  if (!tiletest::writeStyle(maps).ok()) return "cannot write the map style";
  // The file name and 101 repeat town()'s values, so change them together.
  return orvtest::installMap(storage, "north_town.orvdb", "101", "North Town", "FI", logPath);
}

}  // namespace desktoptown
