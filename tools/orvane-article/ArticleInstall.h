#pragma once

#include <string>

#include "platform/base/Status.h"

class ORVMap;

namespace orvarticle {

// Installs a map's article archive ("wikipedia_<map id>_<lang>.zip") that
// lies on this machine as the article service installs a downloaded one:
// unpacked into the article directory (only entries named
// "wikipedia_<map id>_..."; the archive is refused whole otherwise) and the
// map's article flag recorded in the local maps list.
base::Status installArticleArchive(ORVMap& map, const std::string& archivePath);

}  // namespace orvarticle
