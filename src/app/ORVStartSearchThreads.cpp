/*
 * Starts the program's two search threads, gives them one shared analytics adapter and hands the
 * first to the installed-map pool. Both threads are running when the constructor returns. The
 * destructor takes the first thread back from the pool, then stops both in the reverse order of
 * their start.
 */
#include "app/ORVStartSearchThreads.h"

#include <string>

#include "catalogue/lists/ORVMapDatabasePool.h"
#include "hub/ORVHubMapSearch.h"
#include "menu/analytics/ORVAnalytics.h"
#include "places/ORVExtendedSearchThread.h"
#include "places/ORVWebAnalytics.h"
#include "platform/base/Files.h"
#include "shell/ORVAppConfigurationFactory.h"
#include "shell/ORVAppType.h"
#include "shell/ORVDocumentStorage.h"

namespace orvapp {

namespace {

// The search threads' events go to the analytics facade's web-event hook.
class WebEvents final : public ORVWebAnalytics {
 public:
  explicit WebEvents(std::shared_ptr<ORVAnalytics> analytics) : analytics_(std::move(analytics)) {}
  void trackWebEventActionLabelValue(const std::string& category, const std::string& action,
                                     const std::string& label, std::int64_t value) override {
    // Forwarded without a null check, so the search threads need a real facade.
    analytics_->trackWebEventActionLabelValue(category, action, label, value);
  }

 private:
  std::shared_ptr<ORVAnalytics> analytics_;
};

std::shared_ptr<ORVExtendedSearchThread> catalogueThread(
    const std::shared_ptr<ORVWebAnalytics>& events) {
  auto thread = std::make_shared<ORVExtendedSearchThread>();
  const std::string catalogue = base::files::join(
      ORVDocumentStorage::storagePath(), ORVAppConfigurationFactory::mapListDownloadFile());
  // The file is looked for only once, here: when it is missing the thread still starts, with no
  // catalogue database set.
  if (base::files::exists(catalogue)) thread->setDownloadableMapsListDB(catalogue);
  thread->setAnalytics(events);
  // The map store's searches for places in maps and for maps nearby ask the Hub.
  thread->setHubMapSearch(std::make_shared<ORVHubMapSearch>());
  thread->start();
  return thread;
}

}  // namespace

StartedSearchThreads::StartedSearchThreads(const std::shared_ptr<ORVAnalytics>& analytics) {
  const auto events = std::make_shared<WebEvents>(analytics);
  auto pool = ORVMapDatabasePool::sharedInstance();
  if (ORVAppType::isGuideApp()) {
    inMap_ = std::make_shared<ORVSearchThread>();
    inMap_->setAnalytics(events);
    inMap_->start();
    inMap_->setSearchMap(true);
    inMap_->setSearchArticles(true);
  } else {
    inMap_ = catalogueThread(events);
  }
  pool->setSearchThread(inMap_);
  // Runs in every edition, so outside a guide edition two catalogue threads work side by side.
  catalogue_ = catalogueThread(events);
}

StartedSearchThreads::~StartedSearchThreads() {
  // The pool lets go of the thread before it stops, so that a later change of the active map is
  // not passed to a stopped thread.
  ORVMapDatabasePool::sharedInstance()->setSearchThread(nullptr);
  catalogue_->stop();
  inMap_->stop();
}

}  // namespace orvapp
