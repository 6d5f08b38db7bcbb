#include "catalogue/download/ORVDownloadStlyeSheetService.h"

#include "catalogue/download/ORVDownloadService.h"
#include "catalogue/download/ORVMapInstallation.h"
#include "platform/base/Log.h"

std::shared_ptr<ORVDownloadStlyeSheetService> ORVDownloadStlyeSheetService::create(
    std::shared_ptr<net::HttpClient> client) {
  auto service = std::make_shared<ORVDownloadStlyeSheetService>(Token{}, std::move(client));
  service->downloadService_->setDelegate(service);
  return service;
}

ORVDownloadStlyeSheetService::ORVDownloadStlyeSheetService(Token,
                                                           std::shared_ptr<net::HttpClient> client)
    : downloadService_(std::make_shared<ORVDownloadService>(std::move(client))) {}

ORVDownloadStlyeSheetService::~ORVDownloadStlyeSheetService() {
  downloadService_->setDelegate({});
}

std::shared_ptr<ORVMapInstallation> ORVDownloadStlyeSheetService::mapService() const {
  std::lock_guard lock(mutex_);
  return mapService_;
}

void ORVDownloadStlyeSheetService::setMapService(std::shared_ptr<ORVMapInstallation> mapService) {
  std::lock_guard lock(mutex_);
  mapService_ = std::move(mapService);
}

std::shared_ptr<ORVMapInstallation> ORVDownloadStlyeSheetService::takeMapService() {
  std::lock_guard lock(mutex_);
  return std::move(mapService_);
}

void ORVDownloadStlyeSheetService::downloadStyleSheet(const std::string& url) {
  downloadService_->downloadFromURL(url);
}

void ORVDownloadStlyeSheetService::downloadSuccessful() {
  if (auto installation = takeMapService()) installation->registerMap();
}

void ORVDownloadStlyeSheetService::downloadFailed(std::int32_t code) {
  base::logError("download") << "style sheet download failed with code " << code;
  if (auto installation = takeMapService()) {
    installation->cleanupOldResources();
    installation->downloadFailed(code);
  }
}
