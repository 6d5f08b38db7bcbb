#pragma once

#include <string>
#include <vector>

namespace cataloguetest {

// Writes zip archives for tests with minizip's writer, so that no binary
// archive is committed.
struct ZipEntry {
  std::string name;           // as stored: may hold backslashes, "..", a leading "/"
  std::string data;           // empty for a directory entry (a name ending in "/")
  bool symbolicLink = false;  // stored as a Unix link whose target is `data`
  bool stored = false;        // no compression (the data stays readable in the file)
};

// True when the archive was written.
bool writeZip(const std::string& path, const std::vector<ZipEntry>& entries);

// `count` small files "<prefix>NN.txt".
std::vector<ZipEntry> numberedEntries(int count, const std::string& prefix = "file");

}  // namespace cataloguetest
