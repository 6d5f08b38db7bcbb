// Feeds damaged archives to the unpacker: the input edits a small valid
// archive (a cut and byte changes; a directory named twice, which edits can
// make a clash), and names an entry path to normalise.
// Whatever happens, nothing may be written outside the target directory and
// a normalised entry path never climbs out of it.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "catalogue/ZipTestArchive.h"
#include "catalogue/download/ORVArchiveUnpacker.h"
#include "platform/base/Files.h"
#include "platform/base/Log.h"
#include "support/FuzzScratch.h"

namespace {

struct Workspace {
  orvtest::FuzzScratch scratch{"unzip-fuzz"};
  std::string root = scratch.path();
  std::string archive;
  std::string valid;

  Workspace() {
    archive = root + "/input.zip";
    cataloguetest::writeZip(archive, {{"vienna.orvdb", std::string(300, 'm'), false, true},
                                      {"orvane_1\\icons\\2x\\a.png", "png data", false, false},
                                      {"orvane_1/", "", false, false},
                                      {"wikipedia_7_en/index.html", "<p>text</p>", false, false},
                                      {"orvane_1/", "", false, false}});
    valid = base::files::readFile(archive).value_or("");
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Workspace workspace;
  static base::LogCapture quiet([](base::LogLevel, const std::string&, const std::string&) {});
  if (size < 2) return 0;

  // An entry name to normalise: the bytes up to the first 0.
  std::string name;
  std::size_t i = 0;
  for (; i < size && data[i] != 0; ++i) name += static_cast<char>(data[i]);
  bool isDirectory = false;
  if (auto path = ORVArchiveUnpacker::safeEntryPath(name, isDirectory)) {
    if (path->empty() || path->front() == '/' || *path == ".." || path->rfind("../", 0) == 0 ||
        path->find("/../") != std::string::npos ||
        (path->size() >= 3 && path->compare(path->size() - 3, 3, "/..") == 0)) {
      std::abort();
    }
  }

  // The rest edits the valid archive: a cut, then (offset, value) byte changes.
  std::string archive = workspace.valid;
  const std::uint8_t* edits = data + i;
  std::size_t left = size - i;
  if (left >= 2) {
    std::size_t cut = (static_cast<std::size_t>(edits[0]) << 8 | edits[1]) % (archive.size() + 1);
    if (cut > 0) archive.resize(cut);
    edits += 2;
    left -= 2;
  }
  for (; left >= 3 && !archive.empty(); edits += 3, left -= 3) {
    std::size_t offset = (static_cast<std::size_t>(edits[0]) << 8 | edits[1]) % archive.size();
    archive[offset] = static_cast<char>(edits[2]);
  }
  std::FILE* out = std::fopen(workspace.archive.c_str(), "wb");
  if (!out) return 0;
  std::fwrite(archive.data(), 1, archive.size(), out);
  std::fclose(out);

  const std::string target = workspace.root + "/target";
  ORVArchiveUnpacker unpacker;
  if (unpacker.unzipOpenFile(workspace.archive)) {
    unpacker.unzipFileToOverWriteSkipBackupFlag(target, true, false);
    unpacker.unzipCloseFile();
  }
  for (const std::string& entry : base::files::listDirectory(workspace.root)) {
    if (entry != "input.zip" && entry != "target") std::abort();  // written outside the target
  }
  base::files::removeAll(target);
  return 0;
}
