#include "guide/screens/ORVGuideScreenFactory.h"

#include "catalogue/controller/ORVDownloadController.h"
#include "hub/ORVHubPersistController.h"
#include "menu/usage/ORVDataCollectionMapObject.h"
#include "platform/base/Mutex.h"
#include "platform/base/ThreadAnnotations.h"

namespace {

base::Mutex& factoryMutex() {
  static base::Mutex mutex;
  return mutex;
}

std::shared_ptr<ORVGuideScreenFactory>& installedFactory() ORV_REQUIRES(factoryMutex()) {
  static std::shared_ptr<ORVGuideScreenFactory> factory = std::make_shared<ORVGuideScreenFactory>();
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
  base::LockGuard lock(factoryMutex());
  return installedFactory();
}

void ORVGuideScreenFactory::install(std::shared_ptr<ORVGuideScreenFactory> factory) {
  if (!factory) factory = std::make_shared<ORVGuideScreenFactory>();
  base::LockGuard lock(factoryMutex());
  installedFactory() = std::move(factory);
}
