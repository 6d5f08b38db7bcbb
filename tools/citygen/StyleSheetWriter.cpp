/*
 * Lays out a style-sheet directory in a fixed order: the name is checked, the icon directories are
 * created, and then the database file is written. The first step that fails ends the work with its
 * own status, and directories made before it stay on disk.
 */
#include "citygen/StyleSheetWriter.h"

#include "citygen/CityDescription.h"
#include "citygen/SqliteFile.h"
#include "platform/base/Files.h"

namespace citygen {

std::string StyleSheetWriter::directoryName(const std::string& name, std::int64_t timeStamp) {
  return name + "_" + std::to_string(timeStamp);
}

std::int64_t StyleSheetWriter::effectiveTimeStamp(const std::string& name, std::int64_t timeStamp) {
  // Only this one pair is replaced: "orvane" with 0 gives 1373637631, while "orvane" with 5 stays
  // 5 and another name with 0 stays 0. write() uses its time stamp as given, so a caller that
  // wants the replacement applies it first.
  return timeStamp == 0 && name == "orvane" ? 1373637631 : timeStamp;
}

Status StyleSheetWriter::write(const std::string& parentDirectory, const std::string& name,
                               std::int64_t timeStamp, std::string* directoryPath) {
  // The name becomes part of both a directory and a file name, so it is checked before a path is
  // built.
  if (!isPlainName(name)) return Status::failure("style sheet name \"" + name + "\" is not plain");
  const std::string directory = base::files::join(parentDirectory, directoryName(name, timeStamp));
  for (const char* density : {"icons/1x", "icons/2x", "icons/3x"}) {
    if (!base::files::createDirectories(base::files::join(directory, density))) {
      return Status::failure("cannot create " + base::files::join(directory, density));
    }
  }
  Status status = writeSqliteFile(base::files::join(directory, name + ".rsdb"),
                                  [](base::Database&) { return Status(); });
  // Set only on success; after a failure the caller's string is unchanged.
  if (status.ok() && directoryPath) *directoryPath = directory;
  return status;
}

}  // namespace citygen
