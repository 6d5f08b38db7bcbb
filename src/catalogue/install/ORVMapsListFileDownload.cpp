/*
 * Fetches the catalogue into a temporary file, checks it there and swaps it in for the installed
 * one, so a failure on the way leaves the old catalogue in place. The order carries this: send,
 * sync and close, check, then close the shared connection and rename under the catalogue lock. The
 * time of the last success is stored only at the very end, and the outdated test reads it back
 * before it looks at the installed file itself.
 */
#include "catalogue/install/ORVMapsListFileDownload.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string_view>

#include <fcntl.h>
#include <unistd.h>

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
  const std::string name = ORVAppConfigurationFactory::mapListDownloadFile();
  const std::string temporary = ORVDownloadService::getFileTempPath(name);
  // The body goes straight to the temporary file: a catalogue near the
  // bound is never held in memory.
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    base::logError(kMapsListFileDownloadLog)
        << "cannot write the maps list file to " << temporary << ": " << std::strerror(errno);
    return false;
  }
  std::uint64_t received = 0;
  net::NetworkActivityIndicator::show();
  net::HttpRequest request = net::HttpRequest::get(*url, kTimeoutSeconds);
  request.maxBodyBytes = kMaximumCatalogueBytes;
  // A write may take only part of a piece: of 1000 bytes with 600 written, the other 400 go round
  // the loop again. An interrupted write is repeated; any other failure ends the sink with false.
  request.bodySink = [fd, &received](std::string_view piece) {
    if (base::files::takeFailingWriteForTesting()) return false;
    while (!piece.empty()) {
      const ssize_t written = ::write(fd, piece.data(), piece.size());
      if (written < 0 && errno == EINTR) continue;
      if (written <= 0) return false;
      received += static_cast<std::uint64_t>(written);
      piece.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
  };
  const net::HttpResponse response = http->send(request);
  net::NetworkActivityIndicator::hide();
  // Both calls run whatever the response was, so the descriptor is closed before the file is
  // removed, checked or renamed. A failed write may be reported only at fsync or close, so both
  // results count.
  const bool kept = ::fsync(fd) == 0;
  const bool closed = ::close(fd) == 0;
  // An empty body is a failure even with a good status. This test comes before the one on the
  // file, so a failed transfer is logged with its own cause.
  if (!response.ok() || received == 0) {
    base::files::removeAll(temporary);
    base::logError(kMapsListFileDownloadLog)
        << "cannot download the maps list file " << net::redactUrl(*url) << ": "
        << (response.error ? response.error->message
                           : "HTTP status " + std::to_string(response.status));
    return false;
  }
  if (!kept || !closed) {
    base::files::removeAll(temporary);
    base::logError(kMapsListFileDownloadLog) << "cannot write the maps list file to " << temporary;
    return false;
  }
  // The check uses its own connection and runs before the catalogue lock is taken, so readers can
  // go on with the installed catalogue meanwhile.
  if (const auto fault = ORVMapCatalogue::catalogueFileFault(temporary)) {
    base::files::removeAll(temporary);
    base::logError(kMapsListFileDownloadLog)
        << "the downloaded maps list file is refused (" << *fault << "); the installed one stays";
    return false;
  }

  // The checked file is renamed over the catalogue, so that no reader ever
  // finds the file missing or half written, and the connection is closed
  // meanwhile so that its next use opens the new file.
  const std::string installed = base::files::join(ORVMap::mapsDirectoryPath(), name);
  {
    base::LockGuard lock(ORVMapCatalogue::catalogueLock());
    ORVMapCatalogue::closeDBDownload();
    if (!base::files::rename(temporary, installed)) {
      base::files::removeAll(temporary);
      base::logError(kMapsListFileDownloadLog) << "cannot replace the maps list file " << installed;
      return false;
    }
  }
  ORVDocumentStorage::addSkipBackupAttributeToFile(installed);
  // Reached only after the rename, so a failed refresh keeps the old time and isOutdated() goes on
  // judging by that.
  base::UserDefaults::standard().setDouble(kLastDownloadKey,
                                           base::dates::toReferenceDate(base::dates::now()));
  base::logInfo(kMapsListFileDownloadLog) << "the maps list file is up to date";
  return true;
}

double ORVMapsListFileDownload::lastDownloadDate() {
  return base::UserDefaults::standard().doubleForKey(kLastDownloadKey);
}

bool ORVMapsListFileDownload::isOutdated() {
  // With a refresh stored at 1000.0, the catalogue is still in date at 87400.0 (exactly 86400
  // seconds) and outdated at 87401.0.
  if (base::dates::toReferenceDate(base::dates::now()) - lastDownloadDate() > kMaximumAge) {
    return true;
  }
  // A damaged catalogue answers nothing until it is replaced: that cannot wait a day.
  const std::string installed = base::files::join(
      ORVMap::mapsDirectoryPath(), ORVAppConfigurationFactory::mapListDownloadFile());
  // Holding the lock keeps a refresh on another thread from renaming a new file into place during
  // the check.
  base::LockGuard lock(ORVMapCatalogue::catalogueLock());
  const auto fault = ORVMapCatalogue::catalogueFileFault(installed);
  if (!fault) return false;
  base::logWarning(kMapsListFileDownloadLog)
      << "the maps list file " << installed << " is missing or unusable (" << *fault
      << "); it is fetched again";
  return true;
}
