#pragma once

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/ORVStartupSteps.h"

class ORVAnalytics;
class ORVAnalyticsThread;
class ORVHubController;
class ORVTileCache;
namespace base {
class SerialQueue;
}

// The program's start-up steps: each calls the module that does the work,
// and keeps what it starts (search threads, the Hub sync thread, the
// analytics thread, the legacy-file thread, the tile cache) until stop().
// The becoming-active usage work runs on a serial queue of its own, which the
// usage end and the Hub events wait for, so that a session never ends before
// it started.
//
// Main thread, except the work handed to runInBackground().
class ORVProgramStartupSteps final : public ORVStartupSteps {
 public:
  ORVProgramStartupSteps();
  ~ORVProgramStartupSteps() override;
  ORVProgramStartupSteps(const ORVProgramStartupSteps&) = delete;
  ORVProgramStartupSteps& operator=(const ORVProgramStartupSteps&) = delete;

  // Receives the name of every launch step as it begins (the program's
  // --headless report).
  void setStepReporter(std::function<void(const std::string&)> reporter);

  void setAppStyle() override;
  void deleteWebAnalyticsStoreOnlyOnce() override;
  void installServices() override;
  void createHubStore() override;
  std::shared_ptr<net::ReachabilityMonitor> reachabilityForInternetConnection() override;
  void setNetStatus(std::int32_t status) override;
  bool initDB(const std::string& path) override;
  void copyCatalogue(const std::string& fileName) override;
  void initDBDownload(const std::string& path) override;
  void updateLocalMapsToLanguage() override;
  void setMapsFileDBPath(const std::string& path) override;
  void startGuideSearchThread() override;
  void startExtendedSearchThread(const std::string& cataloguePath) override;
  bool openLaunchURL(ORVCommonAppDelegate& controller, ui::Application& app, const std::string& url,
                     const std::shared_ptr<ui::Window>& window,
                     const std::shared_ptr<ui::NavigationController>& rootNavController) override;
  void deleteLegacyFilesInBackground() override;
  bool shouldDestroyCache() override;
  void destroyCache() override;
  void openTileCacheAndRelease() override;
  void loadMaps() override;
  void startHubSync() override;
  void startAnalyticsThread() override;
  bool pushNotificationsEnabled() override;
  void registerForPushNotifications() override;
  void setMinimumBackgroundFetchInterval(double seconds) override;

  bool pushServiceAvailable() override;
  std::uint32_t randomNumber() override;

  void trackPageView(const std::string& page) override;
  void trackEvent(const std::string& name, const nlohmann::json& properties) override;
  void trackEventOnlyOnHub(const std::string& name, const nlohmann::json& properties) override;
  void didEnterBackground() override;

  bool localeUsesMetricSystem() override;
  void asyncWithHub() override;
  void forcedAsyncPushToHub() override;
  bool syncIsRunning() override;
  bool unsyncedData() override;
  void hideProgressBar() override;
  void addDailyUserUsage(bool newPeriod) override;
  void storeHubEvent(const std::string& name) override;
  void runInBackground(std::function<void()> work) override;
  void runOnMainQueue(std::function<void()> work) override;

  std::shared_ptr<ORVSearchThread> inMapSearchThread() override { return inMap_; }
  void stop() override;

 private:
  void report(const char* step);
  std::shared_ptr<ORVAnalytics> analytics();

  std::function<void(const std::string&)> reporter_;
  std::shared_ptr<ORVAnalytics> analytics_;
  // The first search thread follows the pool's active map; the others search
  // the catalogue.
  std::shared_ptr<ORVSearchThread> inMap_;
  std::vector<std::shared_ptr<ORVSearchThread>> searchThreads_;
  std::thread legacyFiles_;
  std::shared_ptr<ORVTileCache> tileCache_;
  std::shared_ptr<ORVHubController> hubSync_;
  std::unique_ptr<ORVAnalyticsThread> analyticsThread_;
  std::unique_ptr<base::SerialQueue> usageQueue_;
};

// Whether the locale of the environment (the first set of LC_ALL,
// LC_MEASUREMENT, LANG) measures in metres: every region but the United
// States, Liberia and Myanmar. The C and POSIX locales (also when none is
// set) and a locale without region measure in metres, as the C library's do.
bool ORVLocaleUsesMetricSystem();
