/*
 * Unpacks one map's article archive into the shared article directory and, only when every step of
 * that succeeded, sets the map's article flag and has the maps list save it.
 */
#include "ArticleInstall.h"

#include "catalogue/download/ORVArchiveUnpacker.h"
#include "catalogue/lists/ORVMapsList.h"
#include "catalogue/model/ORVMap.h"

namespace orvarticle {

base::Status installArticleArchive(ORVMap& map, const std::string& archivePath) {
  ORVArchiveUnpacker unpacker;
  // The closing underscore is part of the match: "wikipedia_12_" does not begin
  // "wikipedia_123_en", so map 12 cannot take in the entries of map 123.
  const std::string prefix = "wikipedia_" + std::to_string(map.mapId()) + "_";
  unpacker.setEntryRule([prefix](const std::string& path, bool) {
    return path.compare(0, prefix.size(), prefix) == 0 ? ORVArchiveUnpacker::EntryVerdict::Install
                                                       : ORVArchiveUnpacker::EntryVerdict::Refuse;
  });
  if (!unpacker.unzipOpenFile(archivePath)) {
    return base::Status::failure("the article archive " + archivePath + " does not open");
  }
  const bool unpacked =
      unpacker.unzipFileToOverWriteSkipBackupFlag(ORVMap::wikiDirectoryPath(), true, true);
  // Closed before the result is looked at, so that a refused archive is closed too.
  unpacker.unzipCloseFile();
  if (!unpacked) {
    return base::Status::failure("the article archive " + archivePath +
                                 " was not installed (an entry refused or unreadable)");
  }
  map.setIsWikipediaDownloaded(true);
  if (!ORVMapsList::saveWikipediaToLocaleMaps(map)) {
    return base::Status::failure("the article flag of map " + std::to_string(map.mapId()) +
                                 " was not recorded");
  }
  return base::Status();
}

}  // namespace orvarticle
