#include "catalogue/install/ORVMapsListFileDownload.h"

#include <mutex>

#include "catalogue/download/ORVDownloadService.h"
#include "catalogue/download/ORVMapServerConfiguration.h"
#include "catalogue/lists/ORVMapCatalogue.h"
#include "catalogue/model/ORVMap.h"
#include "platform/base/Database.h"
#include "platform/base/Dates.h"
#include "platform/base/Files.h"
#include "platform/base/Log.h"
#include "platform/base/Mutex.h"
#include "platform/base/UserDefaults.h"
#include "platform/net/HttpClient.h"
#include "platform/net/NetworkActivityIndicator.h"
#include "shell/ORVAppConfigurationFactory.h"
#include "shell/ORVDocumentStorage.h"

namespace {

constexpr const char* kMapsListFileDownloadLog = "download";
// A catalogue is a few megabytes; this only bounds what a broken server can send.
constexpr std::uint64_t kMaximumCatalogueBytes = 256u * 1024u * 1024u;
constexpr double kTimeoutSeconds = 60.0;

}  // namespace

std::optional<std::string> ORVMapsListFileDownload::fileURL() {
  const auto base = ORVMapServerConfiguration::indexedMapBaseURL();
  if (!base) return std::nullopt;
  return *base + "/v6/" + ORVAppConfigurationFactory::mapListDownloadFile();
}

bool ORVMapsListFileDownload::downloadMapsListFile(const std::shared_ptr<net::HttpClient>& client) {
  const auto url = fileURL();
  if (!url) {
    base::logError(kMapsListFileDownloadLog)
        << "no indexed-map base address is configured; the maps list file "
           "cannot be downloaded";
    return false;
  }
  const auto http = client ? client : net::sharedHttpClient();
  net::NetworkActivityIndicator::show();
  net::HttpRequest request = net::HttpRequest::get(*url, kTimeoutSeconds);
  request.maxBodyBytes = kMaximumCatalogueBytes;
  const net::HttpResponse response = http->send(request);
  net::NetworkActivityIndicator::hide();
  if (!response.ok() || response.body.empty()) {
    base::logError(kMapsListFileDownloadLog)
        << "cannot download the maps list file " << net::redactUrl(*url) << ": "
        << (response.error ? response.error->message
                           : "HTTP status " + std::to_string(response.status));
    return false;
  }

  const std::string name = ORVAppConfigurationFactory::mapListDownloadFile();
  const std::string temporary = ORVDownloadService::getFileTempPath(name);
  if (!base::files::writeFileAtomically(temporary, response.body)) {
    base::logError(kMapsListFileDownloadLog) << "cannot write the maps list file to " << temporary;
    return false;
  }
  const auto fault = ORVMapCatalogue::catalogueFileFault(temporary);
  base::files::removeAll(temporary);
  if (fault) {
    base::logError(kMapsListFileDownloadLog)
        << "the downloaded maps list file is refused (" << *fault << "); the installed one stays";
    return false;
  }

  // The data is still in memory: it is written next to the catalogue and
  // renamed over it, so that no reader ever finds the file missing or half
  // written, and the connection is closed meanwhile so that its next use
  // opens the new file.
  const std::string installed = base::files::join(ORVMap::mapsDirectoryPath(), name);
  {
    base::LockGuard lock(ORVMapCatalogue::catalogueLock());
    ORVMapCatalogue::closeDBDownload();
    if (!base::files::writeFileAtomically(installed, response.body)) {
      base::logError(kMapsListFileDownloadLog) << "cannot replace the maps list file " << installed;
      return false;
    }
  }
  ORVDocumentStorage::addSkipBackupAttributeToFile(installed);
  base::UserDefaults::standard().setDouble(kLastDownloadKey,
                                           base::dates::toReferenceDate(base::dates::now()));
  base::logInfo(kMapsListFileDownloadLog) << "the maps list file is up to date";
  return true;
}

double ORVMapsListFileDownload::lastDownloadDate() {
  return base::UserDefaults::standard().doubleForKey(kLastDownloadKey);
}

bool ORVMapsListFileDownload::isOutdated() {
  if (base::dates::toReferenceDate(base::dates::now()) - lastDownloadDate() > kMaximumAge) {
    return true;
  }
  // A damaged catalogue answers nothing until it is replaced: that cannot wait a day.
  const std::string installed = base::files::join(
      ORVMap::mapsDirectoryPath(), ORVAppConfigurationFactory::mapListDownloadFile());
  base::LockGuard lock(ORVMapCatalogue::catalogueLock());
  const auto fault = ORVMapCatalogue::catalogueFileFault(installed);
  if (!fault) return false;
  base::logWarning(kMapsListFileDownloadLog)
      << "the maps list file " << installed << " is missing or unusable (" << *fault
      << "); it is fetched again";
  return true;
}
