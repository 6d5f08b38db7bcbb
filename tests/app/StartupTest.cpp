// The start-up controller and the application delegates over recording steps:
// the launch order of each kind of edition, the first-use defaults, the push
// pre-ask draw, the lifecycle handlers and the network status.
#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/AppDelegate_iPad.h"
#include "app/AppDelegate_iPhone.h"
#include "app/ORVCommonAppDelegate.h"
#include "app/ORVProgramStartupSteps.h"
#include "app/StartupTestSupport.h"
#include "platform/base/Dates.h"
#include "platform/base/Files.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/Paths.h"
#include "platform/base/UserDefaults.h"
#include "platform/ui/Application.h"
#include "platform/ui/DrawerController.h"
#include "platform/ui/Window.h"
#include "shell/ORVDeviceInformationSingleton.h"
#include "shell/ORVDocumentStorage.h"

namespace {

using apptest::RecordingRoot;
using apptest::StartupTest;

base::UserDefaults& defaults() {
  return base::UserDefaults::standard();
}

// The bundle identifier passed to start() decides which edition the launch follows.
constexpr const char* kMultiCity = "com.orvane.citymaps";
constexpr const char* kLite = "com.orvane.citymapslite";
constexpr const char* kGuide = "com.orvane.salzburgmap";

// The launch through the phone delegate, up to its root, as one table: what
// each edition calls in which order (questions end in "?").
struct LaunchCase {
  const char* name;
  const char* bundleId;
  bool pushEnabled;
  bool inPreAskGroup;  // a group stored by an earlier start
  bool damagedCache;
  std::optional<std::string> launchURL;
  // Compared as a whole list, so a step that is added, dropped or moved fails the case.
  std::vector<std::string> expected;
};

// The opening steps are the same for each edition. Only the push questions after installServices
// vary: where push is already enabled the first answer settles the matter and
// "pushServiceAvailable?" is not asked.
std::vector<std::string> launchHead(const std::vector<std::string>& defaultsQuestions) {
  std::vector<std::string> head = {"setAppStyle", "deleteWebAnalyticsStoreOnlyOnce",
                                   "installServices"};
  head.insert(head.end(), defaultsQuestions.begin(), defaultsQuestions.end());
  // The first network status is passed on right after the monitor is created and before the map
  // database is initialised. The 1 is Wi-Fi, as in the reachability test further down.
  head.insert(head.end(),
              {"trackPageView app_cold_start",
               "trackEvent app: start {\"Orvane app cold start\":true}", "createHubStore",
               "reachabilityForInternetConnection", "setNetStatus 1", "initDB Lumivo.sqlite"});
  return head;
}

// Joins the groups of steps in the order given, so a case only spells out what sets its edition
// apart.
std::vector<std::string> concat(std::vector<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// The copy has to come before initDBDownload with the same file name, since a first start has no
// catalogue in the storage directory until then. The guide edition lists its own steps because
// both its catalogue and its search thread differ.
const std::vector<std::string> kMultiCityMaps = {
    "copyCatalogue LumivoDownloadList_60.sqlite", "initDBDownload LumivoDownloadList_60.sqlite",
    "updateLocalMapsToLanguage", "setMapsFileDBPath Lumivo.sqlite",
    "startExtendedSearchThread LumivoDownloadList_60.sqlite"};
const std::vector<std::string> kThreads = {"startHubSync", "startAnalyticsThread"};
// The group ends in a question because the answer decides what follows: a damaged cache puts
// "destroyCache" before "openTileCacheAndRelease", a sound one goes straight to opening.
const std::vector<std::string> kTileCache = {"deleteLegacyFilesInBackground",
                                             "shouldDestroyCache?"};
// The side menu is asked for in each launch, even though the recording root has none to give and
// the drawer's left side stays empty.
const std::vector<std::string> kRoot = {"root: tutorial", "root: side menu", "root: centre"};

// The cases differ most in push registration. Outside a pre-ask group the multi-city edition
// registers although push is off; inside a group it takes push being enabled already; the guide
// edition does not even ask at that point and leaves the step out.
TEST_F(StartupTest, LaunchRunsTheStepsInTheirOrderForEachEdition) {
  const std::vector<LaunchCase> cases = {
      {"multi-city, first start, with a launch URL and a damaged tile cache", kMultiCity, false,
       false, true, "orvane://map?location=48.2,16.37",
       concat({launchHead({"pushNotificationsEnabled?", "pushServiceAvailable?"}),
               kMultiCityMaps,
               {"openLaunchURL orvane://map?location=48.2,16.37"},
               kTileCache,
               {"destroyCache", "openTileCacheAndRelease", "loadMaps"},
               kThreads,
               {"pushNotificationsEnabled?", "registerForPushNotifications",
                "setMinimumBackgroundFetchInterval 43200",
                "startExtendedSearchThread LumivoDownloadList_60.sqlite"},
               kRoot})},
      {"lite, in a pre-ask group, push not enabled: not registered", kLite, false, true, false,
       std::nullopt,
       concat({launchHead({"pushNotificationsEnabled?", "pushServiceAvailable?"}),
               kMultiCityMaps,
               kTileCache,
               {"openTileCacheAndRelease", "loadMaps"},
               kThreads,
               {"pushNotificationsEnabled?", "setMinimumBackgroundFetchInterval 43200",
                "startExtendedSearchThread LumivoDownloadList_60.sqlite"},
               kRoot})},
      {"lite, in a pre-ask group, push enabled: registered", kLite, true, true, false, std::nullopt,
       concat({launchHead({"pushNotificationsEnabled?"}),
               kMultiCityMaps,
               kTileCache,
               {"openTileCacheAndRelease", "loadMaps"},
               kThreads,
               {"pushNotificationsEnabled?", "registerForPushNotifications",
                "setMinimumBackgroundFetchInterval 43200",
                "startExtendedSearchThread LumivoDownloadList_60.sqlite"},
               kRoot})},
      {"guide edition: packaged map, its own catalogue, never push", kGuide, false, false, false,
       std::nullopt,
       concat({launchHead({"pushNotificationsEnabled?", "pushServiceAvailable?"}),
               {"copyCatalogue RevedEzoraderOdir_60.irizuz",
                "initDBDownload RevedEzoraderOdir_60.irizuz", "updateLocalMapsToLanguage",
                "setMapsFileDBPath Lumivo.sqlite", "startGuideSearchThread"},
               kTileCache,
               {"openTileCacheAndRelease", "loadMaps"},
               kThreads,
               {"setMinimumBackgroundFetchInterval 43200",
                "startExtendedSearchThread RevedEzoraderOdir_60.irizuz"},
               kRoot})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The fixture is taken down and set up by hand for each row, so that defaults, storage and
    // controller start fresh. Without this the start count and the pre-ask group of one row would
    // decide the next.
    TearDown();
    SetUp();
    steps_ = std::make_shared<apptest::RecordingSteps>();
    start(c.bundleId);
    // Setting the answers after start() is early enough: the expected list begins with
    // "setAppStyle", so no question is asked before the launch itself.
    steps_->pushEnabled = c.pushEnabled;
    steps_->damagedCache = c.damagedCache;
    if (c.inPreAskGroup) {
      // Stands for a group drawn at an earlier start. Its presence is what holds back the
      // registration in the second case, where push is not enabled.
      defaults().setString(ORVCommonAppDelegate::kPreAskTestGroupKey,
                           ORVCommonAppDelegate::kPreAskGroupA);
    }
    // The root records into the same list as the steps, so one comparison also covers the order
    // between start-up work and building the root.
    auto root = std::make_shared<RecordingRoot>(steps_->calls);
    // Installed before the launch, since the delegate gets no root passed in and takes the
    // installed one.
    ORVProgramRoot::install(root);
    auto delegate = std::make_shared<AppDelegate_iPhone>(controller_);
    auto window = std::make_shared<ui::Window>();
    delegate->setWindow(window);
    nlohmann::json options = nlohmann::json::object();
    // Without a URL the key is missing from the options rather than null, and the launch then
    // records no "openLaunchURL" step.
    if (c.launchURL) options[ui::Application::kLaunchOptionsURLKey] = *c.launchURL;

    EXPECT_TRUE(delegate->applicationDidFinishLaunchingWithOptions(
        ui::Application::sharedApplication(), options));
    EXPECT_EQ(steps_->calls, c.expected);
    // The phone's root: a drawer around the centre, without side menu.
    const auto drawer =
        std::dynamic_pointer_cast<ui::DrawerController>(window->rootViewController());
    // A failed ASSERT leaves the whole test, with the remaining cases, but the lines below would
    // otherwise go through a null drawer.
    ASSERT_NE(drawer, nullptr);
    EXPECT_EQ(drawer, delegate->drawerController());
    EXPECT_EQ(drawer->centerViewController(), root->center);
    EXPECT_EQ(drawer->leftDrawerViewController(), nullptr);
    EXPECT_TRUE(window->isKeyWindow());
  }
}

// The tutorial owns the window until it closes; the phone builds its drawer
// once however often the tutorial reports its end; the tablet's root is the
// map screen with its chooser.
TEST_F(StartupTest, TheRootWaitsForTheTutorialAndIsBuiltOnce) {
  start(kMultiCity);
  auto root = std::make_shared<RecordingRoot>(steps_->calls);
  root->showTutorial = true;
  ORVProgramRoot::install(root);
  auto phone = std::make_shared<AppDelegate_iPhone>(controller_);
  auto window = std::make_shared<ui::Window>();
  phone->setWindow(window);
  // The launch reports success while the tutorial is still open. The drawer does not exist yet; it
  // is built from the completion that the root was handed.
  ASSERT_TRUE(phone->applicationDidFinishLaunchingWithOptions(ui::Application::sharedApplication(),
                                                              nlohmann::json::object()));
  EXPECT_EQ(window->rootViewController(), nullptr);
  ASSERT_TRUE(root->tutorialCompletion);
  // The first report builds the drawer and the second must leave it alone. Comparing the pointers
  // shows that neither the delegate's drawer nor the window's root was replaced.
  root->tutorialCompletion();
  const auto drawer = phone->drawerController();
  ASSERT_NE(drawer, nullptr);
  root->tutorialCompletion();
  EXPECT_EQ(phone->drawerController(), drawer);
  EXPECT_EQ(window->rootViewController(), drawer);
  // The same drawer pointer would not reveal a centre that was built a second time and then
  // dropped, so the recorded calls are counted too.
  int centres = 0;
  for (const auto& call : steps_->calls) centres += call == "root: centre";
  EXPECT_EQ(centres, 1);

  // The tablet delegate runs over the same controller and recorder, so the phone's calls are
  // cleared first.
  steps_->clear();
  root->showTutorial = false;
  auto tablet = std::make_shared<AppDelegate_iPad>(controller_);
  auto tabletWindow = std::make_shared<ui::Window>();
  tablet->setWindow(tabletWindow);
  ASSERT_TRUE(tablet->applicationDidFinishLaunchingWithOptions(ui::Application::sharedApplication(),
                                                               nlohmann::json::object()));
  // On the tablet the centre itself is the window's root, with no drawer around it.
  EXPECT_EQ(tabletWindow->rootViewController(), root->center);
  EXPECT_EQ(steps_->calls.back(), "root: tablet");
}

// First-use defaults after the start count of this start.
struct DefaultsCase {
  const char* name;
  const char* bundleId;
  // JSON has no date type, so a date is written as an object with a "$date" member, as for
  // "frstappstart". Other values are stored as they stand.
  nlohmann::json before;  // stored before this start
  // Expected afterwards; null: absent.
  nlohmann::json after;
  // A value here is compared exactly, because it is either a preset that must stay untouched or
  // the fixed date for older installations.
  std::optional<double> firstStart;  // nothing: about now
};

// Each case plays one start: store what was there before, raise the start count, then write the
// defaults. Only the keys listed in "after" are compared, so a short list says nothing about the
// keys it leaves out.
TEST_F(StartupTest, FirstUseDefaultsAreWrittenOnceAndKeepTheUsersChoices) {
  const double kEarlier = 1600000000;
  const std::vector<DefaultsCase> cases = {
      {"first start of the multi-city edition",
       kMultiCity,
       nlohmann::json::object(),
       {{"noappstarts", 1},
        {"isNewUser", true},
        {"searchlocationatstartkey", true},
        {"searchorderkey", true},
        {"mapinfoonmaptap", true},
        {"usagetrnew", false},
        {"loginscrshows", 0},
        {"reviewquestion1appeared", false},
        {"versionoflastappreview", 0.0},
        {"searchorderrelevkey", true},
        {"wikiplusswitchdefault", true},
        {"dlwikinotifpopupshown", false},
        {"delaytonextwikidlnotificationdisplay", 0},
        {"activatepushnotificationshown", false},
        {"PushNotificationPreAskTestGroup", nullptr}},
       std::nullopt},
      {"first start of a guide edition: no location search at start",
       kGuide,
       nlohmann::json::object(),
       {{"noappstarts", 1}, {"isNewUser", true}, {"searchlocationatstartkey", false}},
       std::nullopt},
      {"a later start keeps every choice and the first start; the wiki pop-up flag is reset",
       kMultiCity,
       {{"noappstarts", 1},
        {"frstappstart", {{"$date", kEarlier}}},
        {"isNewUser", false},
        {"mapinfoonmaptap", false},
        {"usagetrnew", true},
        {"loginscrshows", 3},
        {"dlwikinotifpopupshown", true},
        {"lastnotifmsgdispl", 12.0}},
       {{"noappstarts", 2},
        {"isNewUser", false},
        {"mapinfoonmaptap", false},
        {"usagetrnew", true},
        {"loginscrshows", 3},
        {"dlwikinotifpopupshown", false},
        {"lastnotifmsgdispl", 12.0}},
       kEarlier},
      {"an updated installation that counted starts but has no first start",
       kMultiCity,
       {{"noappstarts", 7}},
       {{"noappstarts", 8}, {"isNewUser", true}},
       ORVCommonAppDelegate::kLegacyFirstAppStart},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    steps_ = std::make_shared<apptest::RecordingSteps>();
    // With push available and not enabled, the start count alone decides whether a draw takes
    // place, which the last check of the loop relies on.
    steps_->pushAvailable = true;
    // The control group: the draw stores no group.
    steps_->random = 3;
    start(c.bundleId);
    for (auto it = c.before.begin(); it != c.before.end(); ++it) {
      // An object marks a date and goes through setDate, so that dateForKey can read it back
      // below.
      if (it.value().is_object()) {
        defaults().setDate(it.key(), it.value()["$date"].get<double>());
      } else {
        defaults().setObject(it.key(), it.value());
      }
    }
    // Taken before anything is written, as the lower bound for the time stamps, and converted to
    // the 2001 reference date because they are stored in it.
    const double before2001 = base::dates::toReferenceDate(base::dates::now());
    // The count has to be raised first, because the defaults depend on it. A count of 1 is the
    // very first start and gets the current time as first start; 7 raised to 8 without a stored
    // date gets kLegacyFirstAppStart instead.
    ORVCommonAppDelegate::incrementNumberOfAppStarts();
    controller_->setUserDefaultsOnFirstUse();
    const double now = base::dates::now();

    for (auto it = c.after.begin(); it != c.after.end(); ++it) {
      SCOPED_TRACE(it.key());
      // Reading the plain object keeps an absent key apart from a stored false or 0, which several
      // of these defaults are.
      const auto stored = defaults().objectForKey(it.key());
      if (it.value().is_null()) {
        EXPECT_FALSE(stored);
      } else {
        ASSERT_TRUE(stored);
        EXPECT_EQ(*stored, it.value());
      }
    }
    const auto firstStart = defaults().dateForKey("frstappstart");
    ASSERT_TRUE(firstStart);
    if (c.firstStart) {
      EXPECT_EQ(*firstStart, *c.firstStart);
    } else {
      // The controller reads the clock itself, a moment before this test does, so the two times
      // may differ slightly.
      EXPECT_LE(std::fabs(*firstStart - now), 5);
    }
    // The time stamps of the 2001 reference date, when this start wrote them.
    if (!c.before.contains("lastnotifmsgdispl")) {
      // The later start that presets 12.0 is left out here: its stamp lies far below the bound and
      // must be kept, which the "after" list has checked.
      EXPECT_GE(defaults().doubleForKey("lastnotifmsgdispl"), before2001);
      EXPECT_GE(defaults().doubleForKey("lastwikidlnotificationdisplay"), before2001);
    }
    // Only the very first start draws a pre-ask group.
    const bool drew = std::find(steps_->calls.begin(), steps_->calls.end(), "randomNumber?") !=
                      steps_->calls.end();
    // The stored count is already the raised one: 1 in the two first-start cases, which draw, and
    // 2 and 8 in the others, which do not.
    EXPECT_EQ(drew, defaults().integerForKey("noappstarts") == 1);
  }
}

// The push pre-ask draw of the very first start.
struct DrawCase {
  const char* name;
  bool pushAvailable;
  bool pushEnabled;
  // The raw number the fake hands out, before the modulo. Of the five remainders, 0 gives case A
  // and 1 gives case B; the other three are the control.
  std::uint32_t r;
  // Group and label are kept apart because a control draw reports an event but stores no group.
  // Both are null only where no draw happens.
  const char* group;  // null: none stored
  const char* label;  // null: no Hub event
};

TEST_F(StartupTest, ThePreAskDrawPutsTwoFifthsInATestGroupWherePushExists) {
  const std::vector<DrawCase> cases = {
      {"r = 0: case A", true, false, 0, ORVCommonAppDelegate::kPreAskGroupA, "Case A for A/B test"},
      {"r = 1: case B", true, false, 1, ORVCommonAppDelegate::kPreAskGroupB, "Case B for A/B test"},
      {"r = 2: control", true, false, 2, nullptr, "Control for A/B test"},
      {"r = 4: control", true, false, 4, nullptr, "Control for A/B test"},
      {"the draw is modulo 5: r = 6 is case B", true, false, 6, ORVCommonAppDelegate::kPreAskGroupB,
       "Case B for A/B test"},
      {"no push service: no group, no event", false, false, 0, nullptr, nullptr},
      {"push already enabled: no draw", true, true, 0, nullptr, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    steps_ = std::make_shared<apptest::RecordingSteps>();
    // A draw needs both answers: the service must be available and push not yet enabled. The last
    // two rows each break one of these conditions.
    steps_->pushAvailable = c.pushAvailable;
    steps_->pushEnabled = c.pushEnabled;
    steps_->random = c.r;
    start(kMultiCity);
    ORVCommonAppDelegate::incrementNumberOfAppStarts();
    controller_->setUserDefaultsOnFirstUse();

    const auto group = defaults().stringForKey(ORVCommonAppDelegate::kPreAskTestGroupKey);
    // A stored group brings its display count along, starting at 0. Without a group the count must
    // be absent, not merely 0.
    if (c.group) {
      EXPECT_EQ(group, std::optional<std::string>(c.group));
      EXPECT_EQ(defaults().objectForKey(ORVCommonAppDelegate::kPreAskDisplayCountKey),
                std::optional<nlohmann::json>(0));
    } else {
      EXPECT_FALSE(group);
      EXPECT_FALSE(defaults().has(ORVCommonAppDelegate::kPreAskDisplayCountKey));
    }
    std::vector<std::string> events;
    for (const auto& call : steps_->calls) {
      // rfind with position 0 can match only at the start of the string, so this is a prefix test
      // that passes over the other recorded steps and questions.
      if (call.rfind("trackEventOnlyOnHub", 0) == 0) events.push_back(call);
    }
    if (c.label) {
      // The whole list is compared, so the event has to be sent once and no other event may go to
      // the Hub alone.
      EXPECT_EQ(events, std::vector<std::string>{"trackEventOnlyOnHub ab_test: push notification "
                                                 "pre-ask selected {\"A/B test selection\":\"" +
                                                 std::string(c.label) + "\"}"});
    } else {
      EXPECT_TRUE(events.empty());
    }
  }
}

// The lifecycle handlers as one table: the state before, the event, the
// steps called (background and main-queue work runs at once in the fake).
struct LifecycleCase {
  const char* name;
  // Selects the handler by its text in the loop below; a name that matches none of the four would
  // call nothing.
  const char* event;  // active, resign, background, foreground
  bool facebookLogin;
  std::int64_t badge;
  bool unsynced;
  bool running;
  // Presets the miles setting to true. Only the first case leaves it out, so that case alone shows
  // the value being written.
  bool milesStored;
  std::vector<std::string> expected;
  // Whether the event posts "notifChange" once; otherwise it must not be posted at all.
  bool notifChange;
};

// Going to the background pushes only if records are unsent and no sync is running, while
// "didEnterBackground" follows either way. Coming back pushes because of the badge alone: the case
// with a badge of 3 has no unsent records.
TEST_F(StartupTest, TheLifecycleHandlersSyncAndRecordUsage) {
  const std::vector<LifecycleCase> cases = {
      {"becoming active",
       "active",
       false,
       0,
       false,
       false,
       false,
       {"asyncWithHub", "main queue:", "hideProgressBar", "background:", "addDailyUserUsage YES",
        "storeHubEvent HUB_USER_USAGE_EVENT_APP_START"},
       false},
      {"becoming active after a social-network login reply: no sync, progress bar kept",
       "active",
       true,
       0,
       false,
       false,
       true,
       {"main queue:", "background:", "addDailyUserUsage YES",
        "storeHubEvent HUB_USER_USAGE_EVENT_APP_START"},
       false},
      {"resigning active",
       "resign",
       false,
       0,
       false,
       false,
       true,
       {"addDailyUserUsage NO", "storeHubEvent HUB_USER_USAGE_EVENT_APP_STOP"},
       false},
      {"background with unsent records and no sync running: forced push",
       "background",
       false,
       0,
       true,
       false,
       true,
       {"forcedAsyncPushToHub", "didEnterBackground"},
       false},
      {"background with unsent records while a sync runs: no push",
       "background",
       false,
       0,
       true,
       true,
       true,
       {"didEnterBackground"},
       false},
      {"background with nothing to send",
       "background",
       false,
       0,
       false,
       false,
       true,
       {"didEnterBackground"},
       false},
      {"foreground without badge",
       "foreground",
       false,
       0,
       false,
       false,
       true,
       {"trackPageView app_warm_start", "trackEvent app: start {\"Orvane app cold start\":false}"},
       false},
      {"foreground with a badge: notifications changed, forced push",
       "foreground",
       false,
       3,
       false,
       false,
       true,
       {"trackPageView app_warm_start", "trackEvent app: start {\"Orvane app cold start\":false}",
        "forcedAsyncPushToHub"},
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    steps_ = std::make_shared<apptest::RecordingSteps>();
    steps_->unsynced = c.unsynced;
    steps_->running = c.running;
    // The measurement system is answered by the fake, so the miles default does not hang on the
    // environment of the machine running the test.
    steps_->metric = true;
    start(kMultiCity);
    ui::Application& app = ui::Application::sharedApplication();
    app.setApplicationIconBadgeNumber(c.badge);
    // Set as a social-network login reply would leave it. It suppresses the sync and the hiding of
    // the progress bar for one activation, while the usage records are still written.
    controller_->setFacebookLogin(c.facebookLogin);
    if (c.milesStored) defaults().setBool(ORVCommonAppDelegate::kShowMilesKey, true);
    // A preset of 4 makes the counting visible: returning to the foreground counts as a start and
    // gives 5, and the other three events leave 4.
    defaults().setInteger(ORVCommonAppDelegate::kAppStartsKey, 4);
    int notifChanges = 0;
    // The handler captures the local counter by reference, so it must not be called once this
    // iteration has ended.
    const auto observer = base::NotificationCenter::defaultCenter().addObserver(
        "notifChange", nullptr, [&](const base::Notification&) { ++notifChanges; });

    // Made a string so that the comparisons below look at the text and not at the addresses of two
    // literals.
    const std::string event = c.event;
    if (event == "active") controller_->applicationDidBecomeActive(app);
    if (event == "resign") controller_->applicationWillResignActive(app);
    if (event == "background") controller_->applicationDidEnterBackground(app);
    if (event == "foreground") controller_->applicationWillEnterForeground(app);

    EXPECT_EQ(steps_->actions(), c.expected);
    EXPECT_EQ(notifChanges, c.notifChange ? 1 : 0);
    EXPECT_EQ(defaults().integerForKey(ORVCommonAppDelegate::kAppStartsKey),
              event == "foreground" ? 5 : 4);
    // Becoming active always ends the login reply's hold.
    if (event == "active") {
      EXPECT_FALSE(controller_->facebookLogin());
    }
    // "showmileskey" is written when absent: metric locale, no miles.
    if (!c.milesStored) {
      // Compared as a stored object, so an absent key would fail here even though it also means no
      // miles.
      EXPECT_EQ(defaults().objectForKey(ORVCommonAppDelegate::kShowMilesKey),
                std::optional<nlohmann::json>(false));
    } else {
      // The metric locale would give false, so true shows that a stored choice is left alone.
      EXPECT_TRUE(defaults().boolForKey(ORVCommonAppDelegate::kShowMilesKey));
    }
  }
}

// The network status: Wi-Fi sets the flag the device information reads,
// none and cellular clear it; each status reaches the sync policy, also when
// the monitor reports a change; another sender's change is not this monitor's.
TEST_F(StartupTest, TheReachabilityMonitorKeepsTheWiFiFlagAndTheSyncPolicyCurrent) {
  start(kMultiCity);
  // Set before the launch, which reads the status once by itself: the flag is already true below
  // without a change having been posted.
  steps_->monitor->status = net::NetworkStatus::ReachableViaWiFi;
  ORVProgramRoot::install(std::make_shared<RecordingRoot>(steps_->calls));
  // Launched on the controller directly, without delegate or window, since only the network status
  // matters here.
  ASSERT_TRUE(
      controller_
          ->applicationDidFinishLaunchingWithOptionsSqlFileSqlFileDownloadAppWindowRootNavController(
              ui::Application::sharedApplication(), nlohmann::json::object(), "Lumivo.sqlite",
              "LumivoDownloadList_60.sqlite", nullptr, nullptr));
  EXPECT_TRUE(steps_->monitor->started);
  EXPECT_TRUE(controller_->networkOverWiFiIsReachable());
  EXPECT_TRUE(ORVDeviceInformationSingleton::checkWiFiReachability());

  struct Change {
    net::NetworkStatus status;
    bool wifi;
    const char* netStatus;
  };
  // The order makes each row flip the flag: true after the launch, then false, true and false. No
  // row can pass on a value left over from the one before.
  for (const Change& change :
       {Change{net::NetworkStatus::ReachableViaWWAN, false, "setNetStatus 2"},
        Change{net::NetworkStatus::ReachableViaWiFi, true, "setNetStatus 1"},
        Change{net::NetworkStatus::NotReachable, false, "setNetStatus 0"}}) {
    SCOPED_TRACE(change.netStatus);
    steps_->clear();
    // The status is changed before posting, because the notification carries only its sender and
    // the new value has to be read from the monitor.
    steps_->monitor->status = change.status;
    base::NotificationCenter::defaultCenter().post(
        net::ReachabilityMonitor::kReachabilityChangedNotification, steps_->monitor.get());
    EXPECT_EQ(steps_->calls, std::vector<std::string>{change.netStatus});
    EXPECT_EQ(controller_->networkOverWiFiIsReachable(), change.wifi);
    EXPECT_EQ(ORVDeviceInformationSingleton::checkWiFiReachability(), change.wifi);
  }
  steps_->clear();
  // This monitor has the same type and posts under the same name, so only the sender tells the two
  // apart. Reacting to the name alone would record a "setNetStatus" here.
  apptest::FakeMonitor other;
  base::NotificationCenter::defaultCenter().post(
      net::ReachabilityMonitor::kReachabilityChangedNotification, &other);
  EXPECT_TRUE(steps_->calls.empty());

  // Stopping the controller must also stop the monitor, or changes would go on being reported to
  // it. The list was empty before, so "stop" is the only step this adds.
  controller_->stop();
  EXPECT_FALSE(steps_->monitor->started);
  EXPECT_EQ(steps_->calls, std::vector<std::string>{"stop"});
  // Gone with the controller, the flag no longer answers.
  controller_.reset();
  EXPECT_FALSE(ORVDeviceInformationSingleton::checkWiFiReachability());
}

// The files start-up touches: the catalogue is copied once, kept out of the
// backup and never overwritten; the tile caches of older versions go from
// the caches directory, the current ones stay.
TEST_F(StartupTest, TheCatalogueIsCopiedOnceAndLegacyTileCachesGo) {
  writeResource("LumivoDownloadList_60.sqlite", "packaged catalogue");
  start(kMultiCity);
  // The copy keeps its file name and goes into the storage directory, where this test reads it
  // back.
  const std::string target =
      base::files::join(ORVDocumentStorage::storagePath(), "LumivoDownloadList_60.sqlite");
  ORVCommonAppDelegate::copyDatabaseToMapStorageDirectoryIfNeededAndSetSkipBackup(
      "LumivoDownloadList_60.sqlite");
  EXPECT_EQ(base::files::readFile(target), std::optional<std::string>("packaged catalogue"));
  // Where the file system keeps extended attributes the copy is marked.
  const std::string probe = base::files::join(ORVDocumentStorage::storagePath(), "probe");
  // The probe finds out whether attributes can be set in this directory at all. Where they cannot,
  // the mark on the copy is not checked, as its absence would say nothing about the copying.
  ASSERT_TRUE(base::files::writeFileAtomically(probe, "x"));
  if (base::files::setExcludedFromBackup(probe, ORVDocumentStorage::kBackupAttributeName)) {
    EXPECT_TRUE(
        base::files::isExcludedFromBackup(target, ORVDocumentStorage::kBackupAttributeName));
  }
  // A catalogue refreshed from the server survives the next start.
  ASSERT_TRUE(base::files::writeFileAtomically(target, "refreshed catalogue"));
  // The attribute is taken off so that the second call can be seen to leave an existing file
  // entirely alone: neither the content nor the mark may come back.
  ORVDocumentStorage::removeSkipBackupAttributeToFile(target);
  ORVCommonAppDelegate::copyDatabaseToMapStorageDirectoryIfNeededAndSetSkipBackup(
      "LumivoDownloadList_60.sqlite");
  EXPECT_EQ(base::files::readFile(target), std::optional<std::string>("refreshed catalogue"));
  EXPECT_FALSE(base::files::isExcludedFromBackup(target, ORVDocumentStorage::kBackupAttributeName));
  // A package without the file: nothing is copied, start-up goes on.
  ORVCommonAppDelegate::copyDatabaseToMapStorageDirectoryIfNeededAndSetSkipBackup("missing.sqlite");
  // Not even an empty file may be left behind, because a file under that name would keep a later
  // start from copying the real one.
  EXPECT_FALSE(
      base::files::exists(base::files::join(ORVDocumentStorage::storagePath(), "missing.sqlite")));

  const std::string caches = base::paths().caches;
  // The directory is created here because the files below are written straight into it.
  ASSERT_TRUE(base::files::createDirectories(caches));
  // The names come from the list the deletion works with, so a name added there is covered here
  // without a change.
  for (const char* name : ORVCommonAppDelegate::kLegacyFiles) {
    ASSERT_TRUE(base::files::writeFileAtomically(base::files::join(caches, name), "old"));
  }
  // A current cache with a name outside the list; it has to outlive the deletion that removes its
  // older neighbours.
  ASSERT_TRUE(
      base::files::writeFileAtomically(base::files::join(caches, "lowCache54.sqlite"), "x"));
  ORVCommonAppDelegate::deleteLegacyFiles();
  for (const char* name : ORVCommonAppDelegate::kLegacyFiles) {
    EXPECT_FALSE(base::files::exists(base::files::join(caches, name))) << name;
  }
  EXPECT_TRUE(base::files::exists(base::files::join(caches, "lowCache54.sqlite")));
  // Nothing left to remove is no failure.
  ORVCommonAppDelegate::deleteLegacyFiles();
}

// "showmileskey" follows the locale's measurement system, read from the
// environment as the C library reads it.
TEST_F(StartupTest, TheLocaleMeasuresInMetresOutsideTheUnitedStatesLiberiaAndMyanmar) {
  struct Case {
    // The variables stand in order of precedence: LC_ALL wins over LC_MEASUREMENT, which wins over
    // LANG. Nothing means that the variable is not set.
    std::optional<std::string> lcAll;
    std::optional<std::string> lcMeasurement;
    std::optional<std::string> lang;
    bool metric;
  };
  // Only the territory counts, taken from between the underscore and the encoding or modifier:
  // "en_LR.UTF-8@x" gives LR, so not metric. "C" and "de" name no territory and are metric. In the
  // last row LC_ALL with GB overrules two US values.
  const Case cases[] = {
      {std::nullopt, std::nullopt, std::nullopt, true},
      {std::nullopt, std::nullopt, "de_AT.UTF-8", true},
      {std::nullopt, std::nullopt, "en_US.UTF-8", false},
      {std::nullopt, std::nullopt, "my_MM", false},
      {std::nullopt, std::nullopt, "en_LR.UTF-8@x", false},
      {std::nullopt, std::nullopt, "C", true},
      {std::nullopt, std::nullopt, "de", true},
      {std::nullopt, "en_US.UTF-8", "de_DE.UTF-8", false},
      {"en_GB.UTF-8", "en_US.UTF-8", "en_US.UTF-8", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lcAll.value_or("-") + " " + c.lcMeasurement.value_or("-") + " " +
                 c.lang.value_or("-"));
    // All three are passed on in each row, also when they hold nothing, so that neither the row
    // before nor the machine's own locale reaches the answer.
    setEnv("LC_ALL", c.lcAll);
    setEnv("LC_MEASUREMENT", c.lcMeasurement);
    setEnv("LANG", c.lang);
    EXPECT_EQ(ORVLocaleUsesMetricSystem(), c.metric);
  }
}

}  // namespace
