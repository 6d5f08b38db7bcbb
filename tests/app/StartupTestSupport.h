#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/ORVOutsideEventHandlers.h"
#include "app/ORVProgramRoot.h"
#include "app/ORVStartupSteps.h"
#include "platform/net/ReachabilityMonitor.h"
#include "shell/ShellTestSupport.h"

class ORVCommonAppDelegate;

namespace apptest {

// A monitor whose status the test sets.
class FakeMonitor final : public net::ReachabilityMonitor {
 public:
  // Starting only flips the flag and succeeds; nothing is watched, so `status` changes only when
  // the test assigns it.
  bool startNotifier() override {
    started = true;
    return true;
  }
  void stopNotifier() override { started = false; }
  net::NetworkStatus currentReachabilityStatus() const override { return status; }

  net::NetworkStatus status = net::NetworkStatus::ReachableViaWiFi;
  bool started = false;
};

// Records every step as one line: the operation's name and its argument (a
// path by its file name); the answers of the questions are the fields below.
// Background and main-queue work runs at once, after its line.
class RecordingSteps final : public ORVStartupSteps {
 public:
  // Lines stay in call order and pile up until `clear()`. The vector has no lock, which works
  // because the work handed to these steps runs on the calling thread.
  std::vector<std::string> calls;
  // Answers.
  bool pushEnabled = false;
  bool pushAvailable = false;
  std::uint32_t random = 0;
  bool damagedCache = false;
  bool metric = true;
  bool running = false;
  bool unsynced = false;
  // The same object is returned to each caller, so a test can change its `status` or look at
  // `started` after the startup has taken it.
  std::shared_ptr<FakeMonitor> monitor = std::make_shared<FakeMonitor>();

  void setAppStyle() override { add("setAppStyle"); }
  void deleteWebAnalyticsStoreOnlyOnce() override { add("deleteWebAnalyticsStoreOnlyOnce"); }
  void installServices() override { add("installServices"); }
  void createHubStore() override { add("createHubStore"); }
  std::shared_ptr<net::ReachabilityMonitor> reachabilityForInternetConnection() override {
    add("reachabilityForInternetConnection");
    return monitor;
  }
  void setNetStatus(std::int32_t status) override { add("setNetStatus " + std::to_string(status)); }
  // Reports success whatever the path, so startup code sees a database that opened; only the file
  // name is recorded, since the directory differs from run to run.
  bool initDB(const std::string& path) override {
    add("initDB " + fileName(path));
    return true;
  }
  void copyCatalogue(const std::string& name) override { add("copyCatalogue " + name); }
  void initDBDownload(const std::string& path) override { add("initDBDownload " + fileName(path)); }
  void updateLocalMapsToLanguage() override { add("updateLocalMapsToLanguage"); }
  void setMapsFileDBPath(const std::string& path) override {
    add("setMapsFileDBPath " + fileName(path));
  }
  void startGuideSearchThread() override { add("startGuideSearchThread"); }
  void startExtendedSearchThread(const std::string& path) override {
    add("startExtendedSearchThread " + fileName(path));
  }
  // The URL is recorded whole, not cut to a file name, and the answer is that it was handled.
  bool openLaunchURL(ORVCommonAppDelegate&, ui::Application&, const std::string& url,
                     const std::shared_ptr<ui::Window>&,
                     const std::shared_ptr<ui::NavigationController>&) override {
    add("openLaunchURL " + url);
    return true;
  }
  void deleteLegacyFilesInBackground() override { add("deleteLegacyFilesInBackground"); }
  // The question mark at the end is what `actions()` filters on. A new question needs it too, or
  // its line will show up among the actions.
  bool shouldDestroyCache() override {
    add("shouldDestroyCache?");
    return damagedCache;
  }
  void destroyCache() override { add("destroyCache"); }
  void openTileCacheAndRelease() override { add("openTileCacheAndRelease"); }
  void loadMaps() override { add("loadMaps"); }
  void startHubSync() override { add("startHubSync"); }
  void startAnalyticsThread() override { add("startAnalyticsThread"); }
  bool pushNotificationsEnabled() override {
    add("pushNotificationsEnabled?");
    return pushEnabled;
  }
  void registerForPushNotifications() override { add("registerForPushNotifications"); }
  void setMinimumBackgroundFetchInterval(double seconds) override {
    // The cast drops the fraction, so 3600.0 is recorded as "3600"; `std::to_string` on the double
    // itself would give "3600.000000".
    add("setMinimumBackgroundFetchInterval " + std::to_string(static_cast<long long>(seconds)));
  }
  bool pushServiceAvailable() override {
    add("pushServiceAvailable?");
    return pushAvailable;
  }
  std::uint32_t randomNumber() override {
    add("randomNumber?");
    return random;
  }
  void trackPageView(const std::string& page) override { add("trackPageView " + page); }
  void trackEvent(const std::string& name, const nlohmann::json& properties) override {
    // `dump()` without arguments writes compact JSON, and `nlohmann::json` keeps object keys
    // sorted, so the line doesn't depend on the order in which the properties were added:
    // {"b":2,"a":1} ends the line as {"a":1,"b":2}.
    add("trackEvent " + name + " " + properties.dump());
  }
  void trackEventOnlyOnHub(const std::string& name, const nlohmann::json& properties) override {
    add("trackEventOnlyOnHub " + name + " " + properties.dump());
  }
  void didEnterBackground() override { add("didEnterBackground"); }
  bool localeUsesMetricSystem() override {
    add("localeUsesMetricSystem?");
    return metric;
  }
  void asyncWithHub() override { add("asyncWithHub"); }
  void forcedAsyncPushToHub() override { add("forcedAsyncPushToHub"); }
  bool syncIsRunning() override {
    add("syncIsRunning?");
    return running;
  }
  bool unsyncedData() override {
    add("unsyncedData?");
    return unsynced;
  }
  void hideProgressBar() override { add("hideProgressBar"); }
  void addDailyUserUsage(bool newPeriod) override {
    add(std::string("addDailyUserUsage ") + (newPeriod ? "YES" : "NO"));
  }
  void storeHubEvent(const std::string& name) override { add("storeHubEvent " + name); }
  // The work runs before the call returns, so its own lines follow "background:" directly and a
  // test needs no waiting. Nested work is flattened in the same way: a main-queue step inside
  // background work gives "background:", "main queue:" and then the inner lines.
  void runInBackground(std::function<void()> work) override {
    add("background:");
    work();
  }
  void runOnMainQueue(std::function<void()> work) override {
    add("main queue:");
    work();
  }
  // Leaves no line in `calls`, unlike the other steps, so a test can't tell from the list whether
  // it was asked for.
  std::shared_ptr<ORVSearchThread> inMapSearchThread() override { return nullptr; }
  void stop() override { add("stop"); }

  // The calls without the questions ("...?").
  std::vector<std::string> actions() const;
  void clear() { calls.clear(); }

 private:
  // Takes the string by value and moves it, so the temporaries built by the callers aren't copied
  // again.
  void add(std::string call) { calls.push_back(std::move(call)); }
  static std::string fileName(const std::string& path);
};

// The outside events' features, doing nothing.
class QuietOutsideEventHandlers final : public ORVOutsideEventHandlers {
 public:
  bool isFacebookLoginReply(const std::string&) override { return false; }
  void handleFaceBookLogin(const std::string&) override {}
  void startInviteFriendsDialog(const std::shared_ptr<ui::ViewController>&) override {}
  bool uploadDevice(const std::string&, const std::string&) override { return false; }
  void handleNotification(std::int64_t, std::int64_t) override {}
  void hideProgressBar() override {}
};

// A root that records what the delegates ask of it; its screens are plain
// controllers. With `showTutorial` the tutorial keeps the completion in
// `tutorialCompletion` for the test to call.
class RecordingRoot final : public ORVProgramRoot {
 public:
  // Only a reference is kept, so the vector has to outlive the root. With the fixture's steps that
  // means removing the root before `steps_` goes away.
  explicit RecordingRoot(std::vector<std::string>& calls) : calls_(calls) {}
  void applyAppearance() override { calls_.push_back("root: appearance"); }
  bool runGeneralTutorialInWindowWithCompletionReplayAgain(const std::shared_ptr<ui::Window>&,
                                                           std::function<void()> completion,
                                                           bool replayAgain) override;
  std::shared_ptr<ui::ViewController> leftDrawerViewController() override;
  std::shared_ptr<ui::ViewController> initialCenterViewController(
      const std::shared_ptr<ORVSearchThread>&) override;
  std::shared_ptr<ui::ViewController> tabletRootViewController(
      const std::shared_ptr<ORVSearchThread>&) override;

  // Set it before the launch: it is read when the tutorial is requested, and `tutorialCompletion`
  // stays empty if it was false then.
  bool showTutorial = false;
  std::function<void()> tutorialCompletion;
  // Holds the screen made last, whether for the phone's centre or the tablet's root, so a test can
  // compare it with what the window shows. It is null until one of the two is requested.
  std::shared_ptr<ui::ViewController> center;

 private:
  std::vector<std::string>& calls_;
};

// A configured shell of one edition with a fresh storage and user defaults,
// a fresh application, and the controller's Wi-Fi source removed afterwards.
class StartupTest : public shelltest::ShellTest {
 protected:
  // The static Wi-Fi source and program root outlive a single test, so both are set to null here;
  // otherwise the next test would start with this one's objects.
  void TearDown() override;
  // Configures the shell for the edition of `bundleId` and makes the
  // controller over `steps_`.
  void start(const std::string& bundleId);

  // Made once per test and not per `start`, so answers can be set before the launch, and a second
  // `start` adds to the same list unless `clear()` is called between them.
  std::shared_ptr<RecordingSteps> steps_ = std::make_shared<RecordingSteps>();
  std::shared_ptr<ORVCommonAppDelegate> controller_;

 private:
  int starts_ = 0;
};

}  // namespace apptest
