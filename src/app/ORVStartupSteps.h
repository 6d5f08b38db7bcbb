#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

class ORVCommonAppDelegate;
class ORVSearchThread;
namespace net {
class ReachabilityMonitor;
}
namespace ui {
class Application;
class NavigationController;
class Window;
}  // namespace ui

// What the start-up and lifecycle controller asks of the rest of the program,
// one operation per step. The controller decides the order, the edition's
// choices and the user defaults; these operations do the work. The program's
// steps (ORVProgramStartupSteps) call the modules; tests record the calls.
//
// Every operation is called on the main thread, except those the controller
// hands to runInBackground().
class ORVStartupSteps {
 public:
  virtual ~ORVStartupSteps() = default;

  // --- Launch, in the order the controller calls them ------------------------------

  // The application's look (the bars' colours).
  virtual void setAppStyle() = 0;
  // Removes the old web-analytics store once per installation.
  virtual void deleteWebAnalyticsStoreOnlyOnce() = 0;
  // The services the screens and threads ask for that need nothing opened.
  virtual void installServices() = 0;
  // Opens (or creates) the Hub store and the services over it.
  virtual void createHubStore() = 0;
  // The monitor of the internet connection (not started).
  virtual std::shared_ptr<net::ReachabilityMonitor> reachabilityForInternetConnection() = 0;
  // The network status the Hub's sync policy reads (0 none, 1 Wi-Fi, 2 cellular).
  virtual void setNetStatus(std::int32_t status) = 0;
  // Opens or creates the local maps list; false when it cannot be opened.
  virtual bool initDB(const std::string& path) = 0;
  // The catalogue copy of the package into the storage directory when missing.
  virtual void copyCatalogue(const std::string& fileName) = 0;
  virtual void initDBDownload(const std::string& path) = 0;
  virtual void updateLocalMapsToLanguage() = 0;
  virtual void setMapsFileDBPath(const std::string& path) = 0;
  // A guide edition's search thread on the packaged map (the pool's active
  // map), searching places and articles.
  virtual void startGuideSearchThread() = 0;
  // An extended search thread that also searches the catalogue at `path`.
  virtual void startExtendedSearchThread(const std::string& cataloguePath) = 0;
  // Opens a launch URL as an opened URL of the running program.
  virtual bool openLaunchURL(
      ORVCommonAppDelegate& controller, ui::Application& app, const std::string& url,
      const std::shared_ptr<ui::Window>& window,
      const std::shared_ptr<ui::NavigationController>& rootNavController) = 0;
  // Removes the tile caches of older versions on a background thread of its own.
  virtual void deleteLegacyFilesInBackground() = 0;
  // The tile cache marked as damaged by an earlier run; its destruction.
  virtual bool shouldDestroyCache() = 0;
  virtual void destroyCache() = 0;
  // Opens the tile cache (and its thread) and asks for its trim.
  virtual void openTileCacheAndRelease() = 0;
  // Loads the installed maps into the pool.
  virtual void loadMaps() = 0;
  virtual void startHubSync() = 0;
  virtual void startAnalyticsThread() = 0;
  virtual bool pushNotificationsEnabled() = 0;
  virtual void registerForPushNotifications() = 0;
  virtual void setMinimumBackgroundFetchInterval(double seconds) = 0;

  // --- First-use defaults ---------------------------------------------------------

  // Whether this system has a push service at all.
  virtual bool pushServiceAvailable() = 0;
  // A uniform 32-bit random number from the secure generator.
  virtual std::uint32_t randomNumber() = 0;

  // --- Analytics ----------------------------------------------------------------------

  virtual void trackPageView(const std::string& page) = 0;
  // An event without location.
  virtual void trackEvent(const std::string& name, const nlohmann::json& properties) = 0;
  // A Hub-only event without location.
  virtual void trackEventOnlyOnHub(const std::string& name, const nlohmann::json& properties) = 0;
  // The event-analytics client stores its queue (the program leaves the foreground).
  virtual void didEnterBackground() = 0;

  // --- Lifecycle --------------------------------------------------------------------

  // Whether the current locale measures in metres.
  virtual bool localeUsesMetricSystem() = 0;
  // A Hub sync on a background thread, when the policy allows one.
  virtual void asyncWithHub() = 0;
  virtual void forcedAsyncPushToHub() = 0;
  virtual bool syncIsRunning() = 0;
  // Whether the Hub store holds records not yet pushed.
  virtual bool unsyncedData() = 0;
  // The login screen's progress bar goes.
  virtual void hideProgressBar() = 0;
  // Starts (true) or ends (false) today's usage session.
  virtual void addDailyUserUsage(bool newPeriod) = 0;
  // Stores the Hub event `name` with the current time.
  virtual void storeHubEvent(const std::string& name) = 0;
  // Work for a background queue, and for the main queue.
  virtual void runInBackground(std::function<void()> work) = 0;
  virtual void runOnMainQueue(std::function<void()> work) = 0;

  // --- The running program ---------------------------------------------------------

  // The thread that searches the active map (the map screen's), or nothing.
  virtual std::shared_ptr<ORVSearchThread> inMapSearchThread() = 0;
  // Stops what the steps started (threads, queues), in reverse order.
  virtual void stop() = 0;
};
