#include "common/InstalledMaps.h"

#include <cstdio>
#include <string>

#include "catalogue/lists/ORVMapCatalogue.h"
#include "catalogue/lists/ORVMapDatabasePool.h"
#include "catalogue/lists/ORVMapsList.h"
#include "mapview/tiles/ORVTileCache.h"
#include "platform/base/Files.h"
#include "shell/ORVAppConfigurationFactory.h"
#include "shell/ORVDocumentStorage.h"

namespace orvtools {

bool openInstalledMaps(const char* program) {
  if (ORVTileCache::shouldDestroyCache()) ORVTileCache::destroyCache();
  const std::string storage = ORVDocumentStorage::storagePath();
  const std::string listPath = base::files::join(storage, ORVMapsList::kFileName);
  if (!ORVMapsList::initDB(listPath)) {
    std::fprintf(stderr, "%s: cannot open the maps list %s\n", program, listPath.c_str());
    return false;
  }
  const std::string cataloguePath =
      base::files::join(storage, ORVAppConfigurationFactory::mapListDownloadFile());
  if (base::files::exists(cataloguePath)) ORVMapCatalogue::initDBDownload(cataloguePath);
  ORVMapDatabasePool::sharedInstance()->setMapsFileDBPath(listPath);
  return true;
}

}  // namespace orvtools
