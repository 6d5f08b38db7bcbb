/*
 * Holds the one factory that the guide screens ask for what other modules build, and gives the
 * base class its working defaults for usage records and article downloads. The first call of
 * current() puts a plain base factory in place, and install() replaces the factory for later
 * calls.
 */
#include "guide/screens/ORVGuideScreenFactory.h"

#include "catalogue/controller/ORVDownloadController.h"
#include "hub/ORVHubPersistController.h"
#include "menu/usage/ORVDataCollectionMapObject.h"
#include "platform/base/InstalledService.h"

namespace {

base::InstalledService<ORVGuideScreenFactory>& installedFactory() {
  // Built on first use, so the holder is ready even when another static initialiser asks for it.
  static base::InstalledService<ORVGuideScreenFactory> factory;
  return factory;
}

}  // namespace

void ORVGuideScreenFactory::persistUsageRecord(
    const std::shared_ptr<ORVDataCollectionMapObject>& record) {
  if (record) ORVHubPersistController::sharedInstance()->persistAsync(record);
}

std::shared_ptr<ORVDownloadController> ORVGuideScreenFactory::startArticleDownload(
    const std::shared_ptr<ui::View>& view, const std::shared_ptr<ORVMap>& map) {
  auto controller = ORVDownloadController::create(view);
  // The screen learns nothing of the outcome: the controller reports it.
  controller->setDelegate({});
  controller->startWikipediaDownloadForMap(map);
  return controller;
}

std::shared_ptr<ORVGuideScreenFactory> ORVGuideScreenFactory::current() {
  return installedFactory().getOrInstall([] { return std::make_shared<ORVGuideScreenFactory>(); });
}

void ORVGuideScreenFactory::install(std::shared_ptr<ORVGuideScreenFactory> factory) {
  // Null puts the plain base factory back, so callers can use what current() returns without a
  // null check.
  if (!factory) factory = std::make_shared<ORVGuideScreenFactory>();
  installedFactory().install(std::move(factory));
}
