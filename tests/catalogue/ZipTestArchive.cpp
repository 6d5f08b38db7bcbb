/*
 * Builds zip files entry by entry through minizip, with control over link mode and compression,
 * and makes lists of small numbered entries to fill them. Names go in unchanged, so an archive can
 * hold paths an ordinary zip tool would refuse.
 */
#include "catalogue/ZipTestArchive.h"

#include <cstdio>
#include <ctime>

#include <minizip/zip.h>
#include <sys/stat.h>

namespace cataloguetest {

bool writeZip(const std::string& path, const std::vector<ZipEntry>& entries) {
  zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
  if (!zip) return false;
  // Carries the first failure to the end. Later entries are still opened and closed, but no more
  // data is written.
  bool ok = true;
  for (const ZipEntry& entry : entries) {
    zip_fileinfo info{};
    info.tmz_date.tm_year = 2024;
    info.tmz_date.tm_mon = 0;
    info.tmz_date.tm_mday = 1;
    // The Unix file mode, type bits included, belongs in the upper 16 bits of the external
    // attributes.
    unsigned long mode = entry.symbolicLink ? (S_IFLNK | 0777) : (S_IFREG | 0644);
    info.external_fa = mode << 16;
    // The high byte 3 names Unix as the host, which tells readers to take the attributes as a
    // mode; the low byte 20 is format version 2.0.
    const uLong madeOnUnix = (3u << 8) | 20u;
    int rc = zipOpenNewFileInZip4_64(
        zip, entry.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
        entry.stored ? 0 : Z_DEFLATED, entry.stored ? 0 : Z_DEFAULT_COMPRESSION, 0, -MAX_WBITS,
        DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0, madeOnUnix, 0, 0);
    ok = ok && rc == ZIP_OK;
    // Directory and other empty entries get a header but no write.
    if (ok && !entry.data.empty()) {
      ok = zipWriteInFileInZip(zip, entry.data.data(), static_cast<unsigned>(entry.data.size())) ==
           ZIP_OK;
    }
    // The close comes before "&& ok" so that it runs after a failure too.
    ok = zipCloseFileInZip(zip) == ZIP_OK && ok;
  }
  ok = zipClose(zip, nullptr) == ZIP_OK && ok;
  return ok;
}

std::vector<ZipEntry> numberedEntries(int count, const std::string& prefix) {
  std::vector<ZipEntry> entries;
  for (int i = 1; i <= count; ++i) {
    char name[64];
    // Numbers start at 1 and are padded to two digits: file01.txt, then file10.txt. Names are cut
    // at 63 characters.
    std::snprintf(name, sizeof name, "%s%02d.txt", prefix.c_str(), i);
    entries.push_back({name, "contents of " + std::string(name), false, false});
  }
  return entries;
}

}  // namespace cataloguetest
