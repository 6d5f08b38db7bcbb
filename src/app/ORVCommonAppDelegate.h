#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "platform/base/NotificationCenter.h"
#include "platform/base/Status.h"
#include "platform/ui/LocalNotification.h"
#include "platform/ui/Types.h"

class ORVAppOutsideEvents;
class ORVMap;
class ORVMapViewController;
class ORVSearchThread;
class ORVStartupSteps;
namespace net {
class ReachabilityMonitor;
}
namespace ui {
class Application;
class NavigationController;
class Window;
}  // namespace ui

// The start-up and lifecycle controller behind the application delegates:
// one shared instance that runs the start-up sequence and answers the
// lifecycle events. The work of each step goes through ORVStartupSteps; the
// outside events (URLs, push, local notifications, background fetch) are
// passed to an ORVAppOutsideEvents.
//
// Start-up, in this order: the appearance; the old web-analytics store goes;
// the services are installed; the start count; the Wi-Fi flag; the first-use
// defaults; "app_cold_start" and "app: start"; the Hub store; the
// reachability monitor; the local maps list; the catalogue (copied from the
// package when missing); map names in the content language; the pool's maps
// list; the search thread (guide edition: on the packaged map; else the
// extended one on the catalogue); a launch URL; legacy files (background);
// the tile cache; the installed maps; the Hub sync and analytics threads;
// push registration (editions 0 and 1); the background-fetch interval.
//
// Main thread, except where an operation says otherwise.
class ORVCommonAppDelegate {
 public:
  // User defaults this controller writes.
  static constexpr const char* kAppStartsKey = "noappstarts";
  static constexpr const char* kFirstAppStartKey = "frstappstart";
  static constexpr const char* kIsNewUserKey = "isNewUser";
  static constexpr const char* kPreAskTestGroupKey = "PushNotificationPreAskTestGroup";
  static constexpr const char* kPreAskDisplayCountKey = "PushPreAskDisplayCount";
  static constexpr const char* kShowMilesKey = "showmileskey";
  // The first-start date of an installation that was counting starts before
  // it recorded one: 1 June 2012 12:00:00 UTC.
  static constexpr double kLegacyFirstAppStart = 1338552000.0;
  static constexpr double kBackgroundFetchInterval = 43200.0;
  static constexpr const char* kPreAskGroupA = "PushNotifPreAskTestGroup_ExclusiveContent_UpToDate";
  static constexpr const char* kPreAskGroupB = "PushNotifPreAskTestGroup_UpToDate_ExclusiveContent";
  static constexpr const char* kPreAskEvent = "ab_test: push notification pre-ask selected";
  // Tile caches of older versions, removed from the caches directory.
  static constexpr const char* kLegacyFiles[] = {
      "lowCache41.sqlite",  "highCache41.sqlite",  "highCache42.sqlite", "lowCache42.sqlite",
      "lowCache421.sqlite", "highCache421.sqlite", "lowCache501.sqlite", "highCache501.sqlite"};

  // The process's controller over the program's steps and outside events,
  // made on the first call.
  static std::shared_ptr<ORVCommonAppDelegate> sharedInstance();
  // Makes `controller` the shared instance (the entry point's, made over
  // its own steps); nothing: the next sharedInstance() makes one.
  static void setSharedInstance(std::shared_ptr<ORVCommonAppDelegate> controller);
  // Forgets the shared instance (tests).
  static void resetSharedInstanceForTesting();

  ORVCommonAppDelegate(std::shared_ptr<ORVStartupSteps> steps,
                       std::shared_ptr<ORVAppOutsideEvents> outsideEvents);
  ~ORVCommonAppDelegate();
  ORVCommonAppDelegate(const ORVCommonAppDelegate&) = delete;
  ORVCommonAppDelegate& operator=(const ORVCommonAppDelegate&) = delete;

  // The start-up sequence; always true.
  bool applicationDidFinishLaunchingWithOptionsSqlFileSqlFileDownloadAppWindowRootNavController(
      ui::Application& app, const nlohmann::json& launchOptions, const std::string& sqlFile,
      const std::string& sqlFileDownload, const std::shared_ptr<ui::Window>& window,
      const std::shared_ptr<ui::NavigationController>& rootNavController);

  // Writes the first-use defaults (and on the very first start, where a push
  // service exists, draws the push pre-ask test group), then writes them out.
  void setUserDefaultsOnFirstUse();
  // "noappstarts" + 1.
  static void incrementNumberOfAppStarts();

  // Copies the package's file `name` into the storage directory when no file
  // of that name is there, and keeps the copy out of the backup. An existing
  // file is left alone; a failed copy is logged and ignored.
  static void copyDatabaseToMapStorageDirectoryIfNeededAndSetSkipBackup(const std::string& name);
  // Removes the tile caches of older versions from the caches directory,
  // ignoring errors. Any thread.
  static void deleteLegacyFiles();

  // Lifecycle.
  void applicationDidBecomeActive(ui::Application& app);
  void applicationWillResignActive(ui::Application& app);
  void applicationDidEnterBackground(ui::Application& app);
  void applicationWillEnterForeground(ui::Application& app);

  // The network status: Wi-Fi sets the flag, none or cellular clears it;
  // every status goes to the sync policy.
  void updateInterfaceWithReachability(const net::ReachabilityMonitor& monitor);
  bool networkOverWiFiIsReachable() const { return wifiReachable_->load(); }
  void setNetworkOverWiFiIsReachable(bool reachable) { wifiReachable_->store(reachable); }
  std::shared_ptr<net::ReachabilityMonitor> wifiReach() const { return wifiReach_; }

  // The outside events, passed on to ORVAppOutsideEvents.
  bool applicationOpenURLSourceApplicationAnnotationAppWindowRootNavController(
      ui::Application& app, const std::string& url, const std::string& sourceApplication,
      const nlohmann::json& annotation, const std::shared_ptr<ui::Window>& window,
      const std::shared_ptr<ui::NavigationController>& rootNavController);
  void checkLaunchOptionForRemoteNotification(ui::Application& app,
                                              const nlohmann::json& launchOptions);
  void applicationDidRegisterForRemoteNotificationsWithDeviceToken(ui::Application& app,
                                                                   const std::string& token);
  void applicationDidFailToRegisterForRemoteNotificationsWithError(ui::Application& app,
                                                                   const std::string& error);
  void applicationDidReceiveRemoteNotification(ui::Application& app,
                                               const nlohmann::json& userInfo);
  void applicationDidReceiveLocalNotification(ui::Application& app,
                                              const ui::LocalNotification& notification);
  void applicationPerformFetchWithCompletionHandler(
      ui::Application& app, std::function<void(ui::BackgroundFetchResult)> completion);
  bool facebookLogin() const;
  void setFacebookLogin(bool value);

  // The extra search thread of the application delegate, on the catalogue.
  void startCatalogueSearchThread(const std::string& cataloguePath);
  // The thread that searches the active map, or nothing.
  std::shared_ptr<ORVSearchThread> inMapSearchThread() const;
  // Stops the threads start-up began (the program's end).
  void stop();

  // --- The maps, as start-up opens them, for the tools too ---------------------------

  // The program's look of its bars and controls, for the phone or the tablet.
  static void applyProgramAppearance();
  // The kit takes the idiom and the screen scale of the device facts.
  static void applyDeviceFacts();

  // What the tools need of start-up before the tile road serves the maps of
  // the configured storage directory: tile caches marked as damaged are
  // destroyed, the local maps list and (when it is there) the catalogue are
  // opened, and the pool gets the list. False, with a line on standard error
  // naming `program`, when the maps list does not open.
  static bool openInstalledMaps(const char* program);

  // The map screen over the stored active map, as the tools show it.
  struct MapScreenRoot {
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<ORVMapViewController> screen;
    std::shared_ptr<ORVMap> activeMap;
  };
  // Makes the stored active map of the installed maps active and shows the
  // map screen over it in a new visible key window: on a phone at the root of
  // its navigation stack, on a tablet with the map chooser as the window's
  // root, with the program's appearance. The kit takes the idiom and scale of
  // the device facts. The maps must be open. Fails when no active map is
  // installed.
  static base::Result<MapScreenRoot> showMapScreen(
      const std::shared_ptr<ORVSearchThread>& searchThread);

 private:
  void reachabilityChanged(const base::Notification& notification);
  void runPushPreAskTest();

  std::shared_ptr<ORVStartupSteps> steps_;
  std::shared_ptr<ORVAppOutsideEvents> outsideEvents_;
  std::shared_ptr<std::atomic<bool>> wifiReachable_;
  std::shared_ptr<net::ReachabilityMonitor> wifiReach_;
  base::ObserverToken reachabilityObserver_;
  bool stopped_ = false;
};
