// The first-run tutorial driven as a user does: the start-up gate (no when
// it has run, also with replay; yes: the completion once, after the fade-out,
// by done, skip and both pre-ask answers), the pages read from the package's
// content list (the pre-ask page taking the last page's place), settled
// pages tracked and marking the tutorial as run, the logo's fade and the
// background's parallax, the page kept across a rotation, a missing content
// list, the vote page's orientation, and the small HTML reader of the texts.
// Snapshots under build/test-output/menu/tutorial.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "hub/HubTestSupport.h"
#include "menu/analytics/ORVAnalytics.h"
#include "menu/analytics/ORVHubEventStore.h"
#include "menu/prompts/ORVPushNotification.h"
#include "menu/tutorial/ORVTutorialCollectionViewController.h"
#include "menu/tutorial/ORVTutorialHTMLText.h"
#include "menu/tutorial/ORVTutorialManager.h"
#include "menu/tutorial/ORVTutorialPageCell.h"
#include "menu/tutorial/ORVTutorialStoryboards.h"
#include "menu/tutorial/ORVTutorialViewController.h"
#include "menu/tutorial/ORVVoteTutorialPageCell.h"
#include "platform/analytics/RecordingEventAnalyticsClient.h"
#include "platform/analytics/RecordingWebAnalyticsClient.h"
#include "platform/base/Clock.h"
#include "platform/base/Mutex.h"
#include "platform/base/RunLoop.h"
#include "platform/base/SerialQueue.h"
#include "platform/base/UserDefaults.h"
#include "platform/gfx/Font.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/Device.h"
#include "platform/ui/ImageNamed.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/PageControl.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/UITesting.h"
#include "support/BuildPaths.h"
#include "support/ProgramRun.h"
#include "support/TempDir.h"

namespace {

using Manager = ORVTutorialManager;
using Pages = ORVTutorialCollectionViewController;
using Strings = std::vector<std::string>;
// The tests set, clear and read the flag under the manager's own key, so a renamed key can't leave
// them checking a stale one.
constexpr const char* kDidRun = ORVTutorialManager::kGeneralTutorialDidRunKey;

// The Hub events stored, by name with their properties.
class TutorialHubEvents final : public ORVHubEventStore {
 public:
  // Takes the lock because the name promises an asynchronous store: a call may come from another
  // thread while the test reads.
  void persistEventAsync(const std::string& name, const nlohmann::json& properties) override {
    base::LockGuard lock(mutex_);
    events_.push_back({name, properties});
  }
  // Returns a copy made under the lock, so a caller can loop over the events without holding it
  // while more arrive.
  std::vector<std::pair<std::string, nlohmann::json>> events() const {
    base::LockGuard lock(mutex_);
    return events_;
  }

 private:
  // Mutable so that the const reader can lock it too.
  mutable base::Mutex mutex_;
  std::vector<std::pair<std::string, nlohmann::json>> events_;
};

// Fixture that runs the real manager and view controllers in a test window, on a virtual clock and
// with recording analytics. A test sets the stored keys, calls runGate, drives the pages with
// tapNext or swipe, and then reads the controllers, the defaults and the recorded events. The
// manager is a shared instance, so a test that shows the tutorial several times resets it before
// each round. The helpers below pages() expect a shown tutorial and do not check for one.
class TutorialTest : public hubtest::HubTest {
 protected:
  void SetUp() override {
    // Installed before the base set-up, so that whatever is started there already reads the
    // virtual time; TearDown takes it away last for the same reason.
    clockOverride_ = std::make_unique<base::ScopedClockOverride>(clock_);
    HubTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(linkPackageImagesAndStrings());
    // Both lists are linked, whichever idiom a test picks. They are links, so a test can remove
    // one from its resources directory and leave the source file untouched.
    for (const char* name : {"ORVGeneralTutorial_iPhone.json", "ORVGeneralTutorial_iPad.json"}) {
      std::error_code error;
      std::filesystem::create_symlink(std::string(ORV_SOURCE_DIR) + "/resources/" + name,
                                      resourcesDirectory() + "/" + name, error);
      ASSERT_FALSE(error) << error.message();
    }
    gfx::Font::setFontTablePath(std::string(ORV_SOURCE_DIR) + "/resources/fonts.json");
    ui::testing::resetForTesting();
    events_ = std::make_shared<analytics::RecordingEventAnalyticsClient>();
    // The factory holds its own reference to the recorder, so the recorder lives until TearDown
    // sets an empty factory. The web client is made anew for each call because no test reads it.
    ORVAnalytics::setClientFactory([events = events_](const std::string&) {
      return ORVAnalytics::Clients{events,
                                   std::make_shared<analytics::RecordingWebAnalyticsClient>()};
    });
    // Dropped after the factory is in place, so that the next shared instance gets the recording
    // clients. The hub store is set on that new instance and would be lost if the reset came
    // later.
    ORVAnalytics::resetSharedInstanceForTesting();
    hubEvents_ = std::make_shared<TutorialHubEvents>();
    ORVAnalytics::sharedInstance()->setHubEventStore(hubEvents_);
    Manager::resetSharedInstanceForTesting();
  }
  void TearDown() override {
    // The window goes first, so the tutorial's views are released while the UI, the manager and
    // the analytics they use still exist.
    window_.reset();
    ui::testing::resetForTesting();
    ui::testing::pump();
    Manager::resetSharedInstanceForTesting();
    base::drainGlobalQueues();
    // The pre-ask's yes can leave a registration result waiting on the main run loop; cancelled
    // here, it can't fire during the next test.
    base::RunLoop::main().cancelPerforms(ORVPushNotification::kRegistrationResultPerformKey);
    // Lets the tracker queue finish its work before the shared instance is dropped on the next
    // line.
    if (auto analytics = ORVAnalytics::sharedInstance()) analytics->waitForTrackerQueue();
    ORVAnalytics::resetSharedInstanceForTesting();
    ORVAnalytics::setClientFactory({});
    ui::Storyboard::unregisterAllForTesting();
    ui::clearImageCache();
    HubTest::TearDown();
    clockOverride_.reset();
  }

  static base::UserDefaults& defaults() { return base::UserDefaults::standard(); }
  static void setIdiom(ui::UserInterfaceIdiom idiom) {
    ui::Application::sharedApplication().setUserInterfaceIdiom(idiom);
  }
  // Moves the clock on and runs what fell due (the content's delayed fade-in).
  void advance(double seconds) { HubTest::advance(clock_, seconds); }

  // A window showing a stand-in for the root interface, then the gate; true
  // when the tutorial showed. Counts the completion's calls.
  bool runGate(bool replayAgain = false) {
    // Each call makes a new window with a plain root, so tutorial() gives null when the gate
    // answers no, and an earlier round's tutorial can't be mistaken for this one's.
    window_ = ui::testing::showInWindow(std::make_shared<ui::ViewController>());
    completions_ = 0;
    const bool shown =
        Manager::sharedInstance()->runGeneralTutorialInWindowWithCompletionReplayAgain(
            window_,
            [this] {
              ++completions_;
              // Read inside the completion, as the tutorial is still the window's root then. A
              // value of -1 means that it was not, which no comparison with the expected alpha of
              // 0 lets pass.
              alphaAtCompletion_ = tutorial() ? tutorial()->view()->alpha() : -1;
              // Taken at the moment of the call, to tell a key stored before the completion from
              // one stored just after it.
              didRunAtCompletion_ = defaults().boolForKey(kDidRun);
            },
            replayAgain);
    ui::testing::pump();
    // The content fades in half a second after the tutorial appeared.
    advance(1.5);
    ui::testing::pump();
    return shown;
  }
  // Null both without a window and when the root is some other controller, which is how the gate
  // test sees that nothing was shown.
  std::shared_ptr<ORVTutorialViewController> tutorial() const {
    return window_
               ? std::dynamic_pointer_cast<ORVTutorialViewController>(window_->rootViewController())
               : nullptr;
  }
  std::shared_ptr<Pages> pages() const {
    return tutorial() ? tutorial()->collectionViewController() : nullptr;
  }
  // Gives -1 when no page is visible, a value no page index can have.
  int visiblePage() const {
    const auto visible = pages()->visibleIndexPath();
    return visible ? visible->row : -1;
  }
  // Null when no page is visible or the cell is of another class, so callers assert the result
  // before they use it.
  std::shared_ptr<ORVTutorialPageCell> visibleCell() const {
    const auto visible = pages()->visibleIndexPath();
    if (!visible) return nullptr;
    return std::dynamic_pointer_cast<ORVTutorialPageCell>(
        pages()->collectionView()->cellForItemAtIndexPath(*visible));
  }
  void tapNext() {
    // A fatal assertion leaves only this helper, not the test. Callers therefore wrap the call in
    // ASSERT_NO_FATAL_FAILURE, or they would go on with the wrong page.
    ASSERT_TRUE(ui::testing::tap(*tutorial()->outlets().nextButton));
    ui::testing::pump();
  }
  // Swipes the pages one page on (or back) as a finger does.
  void swipe(int pages) {
    // The parameter hides the method of the same name, hence the explicit this.
    auto view = this->pages()->collectionView();
    // Going forward moves the finger left, so the distance is negative. In a view 320 points wide,
    // swipe(1) drags by -192 points, past the middle of the page, and the view settles on the next
    // one.
    ASSERT_TRUE(ui::testing::dragScrollView(*view, {-pages * view->bounds().width * 0.6, 0}));
    ui::testing::pump();
  }
  // The tracked page numbers, in order.
  std::vector<int> trackedPages() const {
    std::vector<int> pages;
    // Other hub events, such as button taps, share the store and are passed over. A page event
    // without its number shows up as -1, so it fails the comparison and isn't lost.
    for (const auto& [name, properties] : hubEvents_->events()) {
      if (name != "on_screen: tutorial page") continue;
      // Has to be an EXPECT: a fatal assertion can't be used in a function that returns a value.
      EXPECT_EQ(properties.value("Orvane tutorial type", ""), "static onboarding");
      pages.push_back(properties.value("Orvane page number", -1));
    }
    return pages;
  }
  Strings eventNames() const {
    // Events reach the recording client through the tracker queue, so without this wait one just
    // sent could be missing from the list.
    ORVAnalytics::sharedInstance()->waitForTrackerQueue();
    Strings names;
    for (const auto& event : events_->queue()) names.push_back(event.name);
    return names;
  }
  bool hasEvent(const std::string& name) const {
    const Strings names = eventNames();
    return std::find(names.begin(), names.end(), name) != names.end();
  }
  void snapshot(const std::string& name) {
    // Runs pending work first, so that the picture shows the settled state.
    ui::testing::pump();
    EXPECT_TRUE(window_->writeSnapshot(orvtest::outputDirectory("menu/tutorial") + "/" + name));
  }

  // Declared before the override that refers to it, so it is destroyed after it.
  base::VirtualClock clock_;
  std::unique_ptr<base::ScopedClockOverride> clockOverride_;
  std::shared_ptr<analytics::RecordingEventAnalyticsClient> events_;
  std::shared_ptr<TutorialHubEvents> hubEvents_;
  std::shared_ptr<ui::Window> window_;
  // Set to 0 by each runGate, unlike the two values below, which keep what the last completion
  // wrote. Check this count before relying on them.
  int completions_ = 0;
  double alphaAtCompletion_ = -1;
  bool didRunAtCompletion_ = false;
};

// --- The gate -----------------------------------------------------------------------

TEST_F(TutorialTest, GateAnswersNoOnceRunAndYesBeforeEvenWithReplay) {
  // An empty stored value means that the key is absent, which is a different state from a stored
  // false; both must let the tutorial show.
  struct Case {
    std::optional<bool> stored;
    bool replay;
    bool shown;
  };
  // Replay is paired with a stored true and with an absent key, and changes neither answer: a
  // tutorial that has run stays closed even when replay is asked for.
  const Case cases[] = {
      {true, false, false}, {true, true, false},        {std::nullopt, false, true},
      {false, false, true}, {std::nullopt, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.stored ? (*c.stored ? "run" : "not run") : "absent") +
                 (c.replay ? ", replay" : ""));
    // Without a new manager, state kept from the previous case could decide this one in place of
    // the stored key.
    Manager::resetSharedInstanceForTesting();
    if (c.stored) {
      defaults().setBool(kDidRun, *c.stored);
    } else {
      defaults().removeObjectForKey(kDidRun);
    }
    EXPECT_EQ(runGate(c.replay), c.shown);
    EXPECT_EQ(tutorial() != nullptr, c.shown);
    EXPECT_EQ(Manager::sharedInstance()->isShown(), c.shown);
    // A refused gate doesn't call the completion either; the caller learns it from the return
    // value alone. For a shown tutorial the count is read here, before the hide below.
    EXPECT_EQ(completions_, 0);
    if (!c.shown) {
      EXPECT_TRUE(defaults().boolForKey(kDidRun));
    }
    if (c.shown) {
      EXPECT_EQ(Manager::sharedInstance()->baseName(),
                std::optional<std::string>("ORVGeneralTutorial"));
      EXPECT_TRUE(ui::Application::sharedApplication().isStatusBarHidden());
      // A second show while one is on screen changes nothing.
      auto other = std::make_shared<ui::ViewController>();
      Manager::sharedInstance()->showWithViewController(other);
      EXPECT_EQ(window_->rootViewController(), tutorial());
      // Closes the tutorial before the next case replaces the manager and the window.
      Manager::sharedInstance()->hide();
      ui::testing::pump();
    }
  }
}

TEST_F(TutorialTest, EveryWayOutCallsTheCompletionOnceAfterTheFadeOut) {
  const Strings ways = {"done", "skip", "pre-ask yes", "pre-ask no"};
  for (const std::string& way : ways) {
    SCOPED_TRACE(way);
    Manager::resetSharedInstanceForTesting();
    defaults().removeObjectForKey(kDidRun);
    // Searching backwards from position 0 can match only at the start, so this asks whether the
    // name begins with pre-ask.
    const bool preAsk = way.rfind("pre-ask", 0) == 0;
    if (preAsk) {
      // With a group stored, the last page is the pre-ask with its yes and no buttons. Without one
      // it is the page with the done button, so the key must be removed for the other two ways.
      defaults().setString(ORVPushNotification::kPreAskTestGroupKey,
                           ORVPushNotification::kPreAskGroupA);
    } else {
      defaults().removeObjectForKey(ORVPushNotification::kPreAskTestGroupKey);
    }
    // A number other than 0 or 1, so that the check of the last pre-ask start below can't be met
    // by a default or by a count.
    defaults().setInteger(ORVPushNotification::kAppStartsKey, 3);
    ASSERT_TRUE(runGate());
    // The next button leads to the last page.
    for (int i = 0; i < 3; ++i) ASSERT_NO_FATAL_FAILURE(tapNext());
    ASSERT_EQ(visiblePage(), 3);
    auto cell = visibleCell();
    ASSERT_TRUE(cell);
    // Created only now, after the page changes, so that the fade found below belongs to the
    // closing and not to the opening.
    ui::AnimationRecorder recorder;
    if (way == "done") {
      ASSERT_TRUE(cell->doneButton());
      EXPECT_EQ(cell->doneButton()->currentTitle(), "Let's go");
      ASSERT_TRUE(ui::testing::tap(*cell->doneButton()));
    } else if (way == "skip") {
      // The skip button belongs to the tutorial's own view and not to the page, so it is reached
      // through the outlets.
      ASSERT_TRUE(ui::testing::tap(*tutorial()->outlets().skipButton));
    } else {
      ASSERT_EQ(cell->reuseIdentifier(), "PushPreAskCell");
      ASSERT_TRUE(cell->yesButton() && cell->noButton());
      EXPECT_EQ(cell->yesButton()->currentTitle(), "Yes, show me tips");
      EXPECT_EQ(cell->noButton()->currentTitle(), "No thanks");
      ASSERT_TRUE(ui::testing::tap(way == "pre-ask yes" ? *cell->yesButton() : *cell->noButton()));
    }
    ui::testing::pump();
    EXPECT_EQ(completions_, 1);
    // After the fade-out of half a second, and after the key was stored.
    EXPECT_EQ(alphaAtCompletion_, 0);
    EXPECT_TRUE(didRunAtCompletion_);
    bool faded = false;
    // Looks for an animation of the tutorial's own view, as other views may animate too. Comparing
    // with 0.5 exactly is sound because a double holds that value without rounding.
    for (const auto& record : recorder.records()) {
      if (record.changed(*tutorial()->view(), "alpha") && record.duration == 0.5) faded = true;
    }
    EXPECT_TRUE(faded);
    EXPECT_FALSE(Manager::sharedInstance()->isShown());
    EXPECT_FALSE(Manager::sharedInstance()->baseName());
    // The tutorial stays the root until the caller replaces it; closing
    // again does nothing.
    EXPECT_TRUE(tutorial());
    Manager::sharedInstance()->hide();
    // Closing through the controller after closing through the manager covers both entry points;
    // the count must stay at 1 after both.
    tutorial()->skipTutorial(nullptr);
    ui::testing::pump();
    EXPECT_EQ(completions_, 1);
    if (way == "done") {
      EXPECT_TRUE(hasEvent("tap: onboarding done button"));
    }
    if (way == "skip") {
      EXPECT_TRUE(hasEvent("tap: onboarding skip button"));
    }
    if (preAsk) {
      // The answer of this round: the last one stored.
      std::optional<nlohmann::json> answer;
      // The hub store lives for the whole test, so the pre-ask no round still finds the yes of the
      // round before it. Each match overwrites the last and the loop ends on the newest.
      for (const auto& [name, properties] : hubEvents_->events()) {
        if (name == "tap: push notification pre-ask button") answer = properties;
      }
      ASSERT_TRUE(answer);
      EXPECT_EQ(answer->value("Orvane screen type", ""), "Tutorial");
      EXPECT_EQ(answer->value("Push Notification Pre-ask button selection", ""),
                way == "pre-ask yes" ? "Yes" : "No");
      EXPECT_EQ(answer->value("Push Notification Pre-ask Count", 0), 1);
    }
    if (way == "pre-ask no") {
      EXPECT_EQ(defaults().integerForKey(ORVPushNotification::kPreAskDisplayCountKey), 1);
      // The start number set above comes back, which ties the refusal to the app start in which it
      // was given.
      EXPECT_EQ(defaults().integerForKey(ORVPushNotification::kLastPreAskStartKey), 3);
    }
    if (way == "pre-ask yes") {
      EXPECT_TRUE(defaults().boolForKey(ORVPushNotification::kPushRequestShownKey));
    }
    window_.reset();
  }
}

// --- Pages ----------------------------------------------------------------------------

TEST_F(TutorialTest, ASettledSecondPageMarksTheTutorialAsRun) {
  ASSERT_TRUE(runGate());
  EXPECT_EQ(visiblePage(), 0);
  // The first page is tracked as soon as it is on screen; it marks nothing.
  EXPECT_EQ(trackedPages(), std::vector<int>({0}));
  // Seeing the first page is not enough: a user who leaves here gets the tutorial again at the
  // next start.
  EXPECT_FALSE(defaults().boolForKey(kDidRun));
  snapshot("phone-page-1.png");
  ASSERT_NO_FATAL_FAILURE(swipe(1));
  EXPECT_EQ(visiblePage(), 1);
  // The page control has to follow a swipe too, where no button told it the new page.
  EXPECT_EQ(tutorial()->outlets().pageControl->currentPage(), 1);
  EXPECT_EQ(trackedPages(), std::vector<int>({0, 1}));
  EXPECT_TRUE(defaults().boolForKey(kDidRun));
  snapshot("phone-page-2.png");
  // Killed now, the next start goes straight on.
  Manager::resetSharedInstanceForTesting();
  // The tutorial was never closed in this test, so the refusal can come only from the key stored
  // when the second page settled.
  EXPECT_FALSE(runGate());
}

TEST_F(TutorialTest, PagesComeFromTheContentListWithTheirTexts) {
  for (const auto idiom : {ui::UserInterfaceIdiom::Phone, ui::UserInterfaceIdiom::Pad}) {
    const bool tablet = idiom == ui::UserInterfaceIdiom::Pad;
    SCOPED_TRACE(tablet ? "tablet" : "phone");
    Manager::resetSharedInstanceForTesting();
    defaults().removeObjectForKey(kDidRun);
    // Set before the gate opens, because the name of the content list depends on the idiom.
    setIdiom(idiom);
    ASSERT_TRUE(runGate());
    EXPECT_EQ(tutorial()->contentName(),
              std::optional<std::string>(tablet ? "ORVGeneralTutorial_iPad"
                                                : "ORVGeneralTutorial_iPhone"));
    ASSERT_EQ(pages()->content().size(), 4u);
    EXPECT_EQ(tutorial()->outlets().pageControl->numberOfPages(), 4);
    EXPECT_EQ(tutorial()->outlets().skipButton->currentTitle(), "skip introduction");
    auto cell = visibleCell();
    ASSERT_TRUE(cell && cell->titleLabel() && cell->swipeLabel());
    EXPECT_EQ(cell->titleLabel()->text(), "Welcome to Orvane");
    EXPECT_EQ(cell->titleLabel()->textAlignment(), ui::TextAlignment::Center);
    ASSERT_EQ(cell->titleLabel()->textAttributes().size(), 1u);
    EXPECT_TRUE(cell->titleLabel()->textAttributes()[0].bold);
    EXPECT_EQ(cell->swipeLabel()->text(), "Swipe to see more");
    // Only a part of the text is compared, so the rest of the wording may change.
    EXPECT_NE(cell->explanationLabel()->text().find("without Internet"), std::string::npos);
    // Item size: the collection's width by its height less 10 points.
    const ui::Rect frame = pages()->collectionView()->frame();
    // A collection frame of 320 by 480, for example, gives a cell of 320 by 470.
    EXPECT_EQ(cell->frame().size(), ui::Size(frame.width, frame.height - 10));
    for (int page = 1; page <= 3; ++page) {
      snapshot(std::string(tablet ? "tablet" : "phone") + "-page-" + std::to_string(page) + ".png");
      // The picture is taken before the tap, so the loop writes pages 1 to 3 and stops on the
      // fourth, whose picture follows the loop.
      ASSERT_NO_FATAL_FAILURE(tapNext());
    }
    snapshot(std::string(tablet ? "tablet" : "phone") + "-page-4.png");
    // On the last page the next button does nothing.
    ASSERT_NO_FATAL_FAILURE(tapNext());
    EXPECT_EQ(visiblePage(), 3);
    // The page control moves to any page; a page outside is ignored.
    pages()->gotoPage(9);
    pages()->gotoPage(-1);
    EXPECT_EQ(visiblePage(), 3);
    tutorial()->outlets().pageControl->setCurrentPage(1);
    // The handler is called directly with the control as its sender, so the control must hold the
    // new page before this call.
    tutorial()->pageControlDidChangeValue(tutorial()->outlets().pageControl.get());
    ui::testing::pump();
    EXPECT_EQ(visiblePage(), 1);
    Manager::sharedInstance()->hide();
    ui::testing::pump();
    window_.reset();
  }
}

TEST_F(TutorialTest, APreAskGroupReplacesTheLastPage) {
  // An empty group stands for a key that is absent.
  struct Case {
    std::optional<std::string> group;
    std::string lastType;
    std::string lastTitle;
  };
  const Case cases[] = {
      {std::nullopt, "TutorialLastPageCell", "tutorial_page_3_title"},
      {ORVPushNotification::kPreAskGroupA, "PushPreAskCell", "attr_exc_content_title"},
      {ORVPushNotification::kPreAskGroupB, "PushPreAskCell", "attr_up_to_date_title"},
      // A value that is no group has no pre-ask texts: the pages stay.
      {"another group", "TutorialLastPageCell", "tutorial_page_3_title"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.group.value_or("none"));
    Manager::resetSharedInstanceForTesting();
    defaults().removeObjectForKey(kDidRun);
    if (c.group) {
      defaults().setString(ORVPushNotification::kPreAskTestGroupKey, *c.group);
    } else {
      defaults().removeObjectForKey(ORVPushNotification::kPreAskTestGroupKey);
    }
    ASSERT_TRUE(runGate());
    // Still four pages with a pre-ask group: its page takes the place of the last one and is not
    // added after it. The third page is checked as well, to show that nothing before the last one
    // moved.
    ASSERT_EQ(pages()->content().size(), 4u);
    EXPECT_EQ(pages()->content()[2].value("type", ""), "TutorialPageCell");
    EXPECT_EQ(pages()->content()[3].value("type", ""), c.lastType);
    EXPECT_EQ(pages()->content()[3].value("title", ""), c.lastTitle);
    Manager::sharedInstance()->hide();
    ui::testing::pump();
    window_.reset();
  }
}

TEST_F(TutorialTest, TheLogoFadesInOverTheSecondHalfOfTheFirstPage) {
  struct Case {
    double offset;
    double alpha;
  };
  // With a width of 320 the fade starts at 160 and takes another 160 points: offset 200 gives (200
  // - 160) / 160 = 0.25 and offset 240 gives 0.5. Before and after that stretch the value is held
  // at 0 and 1, as the offsets 0 and 960 show.
  for (const Case c :
       {Case{0, 0}, Case{160, 0}, Case{200, 0.25}, Case{240, 0.5}, Case{320, 1}, Case{960, 1}}) {
    EXPECT_DOUBLE_EQ(Pages::logoAlphaForOffset(c.offset, 320), c.alpha) << c.offset;
  }
  ASSERT_TRUE(runGate());
  const auto& logo = tutorial()->outlets().orvaneLogo;
  EXPECT_EQ(logo->alpha(), 0);
  ASSERT_NO_FATAL_FAILURE(tapNext());
  // One tap scrolls by a whole page width, where the formula above reaches 1.
  EXPECT_EQ(logo->alpha(), 1);
}

TEST_F(TutorialTest, TheBackgroundTravelsFromATenthToNineTenthsOfItsSpareWidth) {
  ASSERT_TRUE(runGate());
  const auto background = tutorial()->outlets().backgroundScrollView;
  const double spare = background->contentSize().width - background->bounds().width;
  // With no spare width each expected offset below would be 0 and the checks would say nothing.
  ASSERT_GT(spare, 0);
  EXPECT_DOUBLE_EQ(background->contentOffset().x, 0.1 * spare);
  const double width = pages()->collectionView()->bounds().width;
  for (int page = 1; page <= 3; ++page) {
    ASSERT_NO_FATAL_FAILURE(tapNext());
    // The way between the two ends is shared among three steps: page 1 stands at about 0.367 of
    // the spare width, page 2 at 0.633 and page 3 at 0.9. A tolerance is needed because the thirds
    // have no exact double.
    EXPECT_NEAR(background->contentOffset().x, 0.1 * spare + 0.8 * spare * page / 3.0, 1e-6)
        << page;
    EXPECT_EQ(pages()->collectionView()->contentOffset().x, page * width);
  }
}

TEST_F(TutorialTest, ARotationKeepsThePage) {
  ASSERT_TRUE(runGate());
  ASSERT_NO_FATAL_FAILURE(tapNext());
  ASSERT_NO_FATAL_FAILURE(tapNext());
  ASSERT_EQ(visiblePage(), 2);
  auto& app = ui::Application::sharedApplication();
  for (const auto orientation :
       {ui::InterfaceOrientation::LandscapeLeft, ui::InterfaceOrientation::Portrait}) {
    // Turned sideways and back, so the page has to survive a change of width in both directions.
    ASSERT_TRUE(app.rotateToInterfaceOrientation(orientation));
    ui::testing::pump();
    EXPECT_EQ(visiblePage(), 2);
    EXPECT_EQ(pages()->indexPathOfCurrentCell().row, 2);
    // The path remembered for the rotation must be gone once it ends; left behind, it could stand
    // in for the real page later.
    EXPECT_FALSE(pages()->indexPathOfCurrentCellDuringRotation());
    EXPECT_FALSE(tutorial()->viewIsRotating());
    const auto view = pages()->collectionView();
    // The same page lies at another offset once the width has changed, so the offset must be
    // worked out anew: page 2 is at 640 for a width of 320 and at 960 for 480.
    EXPECT_EQ(view->contentOffset().x, 2 * view->frame().width);
    // Guards against a collection view left faded after the turn.
    EXPECT_EQ(view->alpha(), 1);
    EXPECT_EQ(tutorial()->outlets().orvaneLogo->alpha(), 1);
    if (orientation == ui::InterfaceOrientation::LandscapeLeft) snapshot("phone-landscape.png");
  }
}

// Held sideways, every page's texts and buttons stay between the logo and
// the page dots, the pre-ask page's too.
TEST_F(TutorialTest, SidewaysThePagesFitAboveTheDots) {
  defaults().setString(ORVPushNotification::kPreAskTestGroupKey,
                       ORVPushNotification::kPreAskGroupA);
  ASSERT_TRUE(runGate());
  ASSERT_TRUE(ui::Application::sharedApplication().rotateToInterfaceOrientation(
      ui::InterfaceOrientation::LandscapeRight));
  ui::testing::pump();
  for (int page = 0; page < 4; ++page) {
    SCOPED_TRACE(page);
    if (page > 0) {
      ASSERT_NO_FATAL_FAILURE(tapNext());
    }
    auto cell = visibleCell();
    ASSERT_TRUE(cell);
    const auto& o = tutorial()->outlets();
    // Converting to a null view puts the logo, the dots and the page's views, which have different
    // parents, into one coordinate space where their edges can be compared.
    const ui::Rect logo = o.orvaneLogo->convertRectToView(o.orvaneLogo->bounds(), nullptr);
    const ui::Rect dots = o.pageControl->convertRectToView(o.pageControl->bounds(), nullptr);
    for (const auto& view : cell->contentView()->subviews()) {
      // Hidden views take no visible room, and the swipe hint is exempt from the limits.
      if (view->isHidden() || view == cell->swipeLabel()) continue;
      const ui::Rect r = view->convertRectToView(view->bounds(), nullptr);
      EXPECT_GE(r.minY(), logo.maxY()) << ui::testing::textOf(*view);
      EXPECT_LE(r.maxY(), dots.minY()) << ui::testing::textOf(*view);
    }
    snapshot("phone-landscape-page-" + std::to_string(page + 1) + ".png");
  }
}

TEST_F(TutorialTest, WithoutAContentListThereAreNoPagesAndSkipStillCloses) {
  // Removes only the link made in SetUp. It must happen before the gate opens, as the pages are
  // read from the list when the tutorial shows.
  std::filesystem::remove(resourcesDirectory() + "/ORVGeneralTutorial_iPhone.json");
  ASSERT_TRUE(runGate());
  EXPECT_TRUE(pages()->content().empty());
  EXPECT_EQ(pages()->collectionView()->numberOfItemsInSection(0), 0);
  // With no pages there is no current one to move on from, and the tap must still be harmless.
  ASSERT_NO_FATAL_FAILURE(tapNext());
  ASSERT_TRUE(ui::testing::tap(*tutorial()->outlets().skipButton));
  ui::testing::pump();
  EXPECT_EQ(completions_, 1);
  // No second page ever settled here, so it is the closing itself that stores the key.
  EXPECT_TRUE(defaults().boolForKey(kDidRun));
}

TEST_F(TutorialTest, TheVotePageFollowsTheDeviceOrientation) {
  struct Case {
    ui::DeviceOrientation orientation;
    double top;
    double side;
  };
  // Landscape comes between all the other orientations, so the expected numbers change at every
  // step and a cell that ignored a notification would fail at once. Lying flat and unknown count
  // as upright.
  const Case cases[] = {
      {ui::DeviceOrientation::LandscapeLeft, 80, 215},
      {ui::DeviceOrientation::Portrait, 250, 150},
      {ui::DeviceOrientation::LandscapeRight, 80, 215},
      {ui::DeviceOrientation::FaceUp, 250, 150},
      {ui::DeviceOrientation::LandscapeLeft, 80, 215},
      {ui::DeviceOrientation::PortraitUpsideDown, 250, 150},
      {ui::DeviceOrientation::LandscapeRight, 80, 215},
      {ui::DeviceOrientation::Unknown, 250, 150},
      {ui::DeviceOrientation::LandscapeLeft, 80, 215},
      {ui::DeviceOrientation::FaceDown, 250, 150},
  };
  // The cell is made straight from the storyboard, without a tutorial or a collection view around
  // it, so only the device's orientation can move its constraints.
  auto cell = std::dynamic_pointer_cast<ORVVoteTutorialPageCell>(
      ORVTutorialStoryboards::pageCell(ORVTutorialStoryboards::kVotePageCell));
  ASSERT_TRUE(cell && cell->vote1Button() && cell->vote2Button());
  auto& device = ui::Device::currentDevice();
  // The cell hears of a turn through the device's notifications, so these must be on before the
  // first orientation is set. Each begin here is paired with an end.
  device.beginGeneratingDeviceOrientationNotifications();
  for (const Case& c : cases) {
    device.setOrientation(c.orientation);
    EXPECT_EQ(cell->topConstraint().constant, c.top) << static_cast<int>(c.orientation);
    EXPECT_EQ(cell->leftConstraint().constant, c.side);
    EXPECT_EQ(cell->rightConstraint().constant, c.side);
  }
  device.endGeneratingDeviceOrientationNotifications();
  // A released cell observes nothing.
  cell.reset();
  device.beginGeneratingDeviceOrientationNotifications();
  // If the released cell were still registered, this change would be delivered to an object that
  // no longer exists.
  device.setOrientation(ui::DeviceOrientation::Portrait);
  device.endGeneratingDeviceOrientationNotifications();
}

// --- The HTML reader ----------------------------------------------------------------

struct Range {
  std::size_t start;
  std::size_t length;
  std::string style;  // "b", "i", "bi", "#rrggbb", "b#rrggbb", ...
};

// Writes a range as start+length and its style, so a bold range over the first four bytes reads
// 0+4 b and a failed comparison prints something legible.
std::string describeAttribute(const gfx::TextStyle::Attribute& a) {
  std::string style = std::string(a.bold ? "b" : "") + (a.italic ? "i" : "");
  if (a.color) {
    // Exactly enough for the number sign, six hex digits and the closing null, provided that each
    // channel lies between 0 and 1.
    char hex[8];
    // Adding 0.5 rounds to the nearest integer. A channel stored as 128/255 may come back as
    // slightly less than 128, and the cast alone would cut it to 127.
    std::snprintf(hex, sizeof hex, "#%02x%02x%02x", static_cast<int>(a.color->red * 255 + 0.5),
                  static_cast<int>(a.color->green * 255 + 0.5),
                  static_cast<int>(a.color->blue * 255 + 0.5));
    style += hex;
  }
  return std::to_string(a.start) + "+" + std::to_string(a.length) + " " + style;
}

TEST(TutorialHTMLTextTest, ReadsTheTagSubsetIntoTextAndRanges) {
  struct Case {
    std::string html;
    // Runs of blanks become one, and those at either end are dropped, as is a line break at the
    // very end. Entities outside the handled set, such as &nbsp;, stay as they were written, and
    // so does a < that opens no tag.
    std::string text;
    // Starts and lengths count bytes of the resulting text, not characters and not positions in
    // the HTML: two accented letters of two bytes each around a t make a bold range of length 5.
    Strings ranges;
  };
  // A range ends wherever the style changes, so nested tags give neighbouring ranges, never
  // overlapping ones: an italic y inside bold after x gives 0+1 b and 1+1 bi. A closing tag that
  // matches nothing open changes nothing, so the bold in <b>a</i>b</b>c stays one range, 0+2 b. A
  // tag left open runs to the end of the text.
  const Case cases[] = {
      {"plain", "plain", {}},
      {"<b>Bold</b> text", "Bold text", {"0+4 b"}},
      {"a <i>b</i> c", "a b c", {"2+1 i"}},
      {"<b>x<i>y</i></b>z", "xyz", {"0+1 b", "1+1 bi"}},
      {"one<br>two<BR/>three", "one\ntwo\nthree", {}},
      {"<font color=\"#ff8000\">warm</font>", "warm", {"0+4 #ff8000"}},
      {"<font color='#FFF'>w</font>", "w", {"0+1 #ffffff"}},
      {"<span style=\"font-size:3px; color: #102030\">s</span>t", "st", {"0+1 #102030"}},
      {"<b><font color=\"#00ff00\">g</font></b>", "g", {"0+1 b#00ff00"}},
      {"<font color=\"red\">named</font>", "named", {}},
      {"<u>under</u> <a href=\"x\">link</a>", "under link", {}},
      {"&amp; &lt;b&gt; &quot;q&quot; &#39;s&#39; &nbsp; &", "& <b> \"q\" 's' &nbsp; &", {}},
      {"  lots \n of\t  blanks  ", "lots of blanks", {}},
      {"a < b and 1<2", "a < b and 1<2", {}},
      {"<b>open", "open", {"0+4 b"}},
      {"</b>close</i>", "close", {}},
      {"<b>a</i>b</b>c", "abc", {"0+2 b"}},
      {"<!-- note -->x", "x", {}},
      {"<b", "<b", {}},
      {"<b>x</b> <b>y</b>", "x y", {"0+1 b", "2+1 b"}},
      {"<b>x </b>y", "x y", {"0+2 b"}},
      {"line<br> <br>end<br>", "line\n\nend", {}},
      {"<b>\xC3\xA9t\xC3\xA9</b>", "\xC3\xA9t\xC3\xA9", {"0+5 b"}},
      {"", "", {}},
  };
  for (const Case& c : cases) {
    const ORVAttributedText result = ORVTutorialHTMLText::attributedTextFromHTML(c.html);
    EXPECT_EQ(result.text, c.text) << c.html;
    Strings ranges;
    for (const auto& a : result.attributes) ranges.push_back(describeAttribute(a));
    // Compares the whole list, so an extra, missing or reordered range fails as well as a wrong
    // one.
    EXPECT_EQ(ranges, c.ranges) << c.html;
  }
}

TEST(TutorialHTMLTextTest, FillsTheTemplatesPlaceholderOnce) {
  EXPECT_EQ(ORVTutorialHTMLText::stringWithFormat("<b>%@</b>", "Hi"), "<b>Hi</b>");
  // Only the first placeholder is filled; a second one stays in the text as it is.
  EXPECT_EQ(ORVTutorialHTMLText::stringWithFormat("%@ and %@", "a"), "a and %@");
  // A doubled percent sign becomes a single one and other specifiers stay untouched. The inserted
  // text is itself a placeholder here and must not be filled again.
  EXPECT_EQ(ORVTutorialHTMLText::stringWithFormat("100%% %@ %d", "%@"), "100% %@ %d");
  EXPECT_EQ(ORVTutorialHTMLText::stringWithFormat("no place", "x"), "no place");
  // A lone percent sign at the end has no character after it to look at, and must be kept without
  // reading past the template.
  EXPECT_EQ(ORVTutorialHTMLText::stringWithFormat("end %", "x"), "end %");
}

TEST(TutorialHTMLTextTest, EveryPrefixOfAFragmentReadsWithRangesInsideTheText) {
  const std::string html =
      "<b>Bold &amp; <i>both</i></b><br><span style=\"color:#abcdef\">c&lt;</span> <font "
      "color=\"#123\">d</font>";
  // Cuts the fragment at each byte, so the reader meets tags, entities, attribute values and
  // colours broken off in the middle. The bound is inclusive, so the whole fragment is read too.
  for (std::size_t n = 0; n <= html.size(); ++n) {
    const ORVAttributedText result = ORVTutorialHTMLText::attributedTextFromHTML(html.substr(0, n));
    std::size_t end = 0;
    for (const auto& a : result.attributes) {
      // Equality is allowed, as neighbouring ranges may touch; a start below the previous end
      // would be an overlap.
      EXPECT_GE(a.start, end) << n;
      EXPECT_GT(a.length, 0u) << n;
      end = a.start + a.length;
      EXPECT_LE(end, result.text.size()) << n;
    }
  }
}

// orvane-screen tutorial: every page written, the pre-ask page last with
// --pre-ask, on phone and tablet.
TEST_F(TutorialTest, TheScreenToolWritesEveryPage) {
  struct Case {
    const char* idiom;
    bool preAsk;
    const char* lastTitle;
  };
  for (const Case c :
       {Case{"phone", false, "Keep your favourites"}, Case{"tablet", false, "Keep your favourites"},
        Case{"phone", true, "Exclusive travel tips"}}) {
    const std::string name = std::string(c.idiom) + (c.preAsk ? "-pre-ask" : "");
    SCOPED_TRACE(name);
    const std::string out = orvtest::outputDirectory("menu/tutorial") + "/tool-" + name;
    // The tool runs as a program of its own, so it gets the fixture's resources and storage
    // directories by argument and sees the same linked content lists.
    std::vector<std::string> arguments = {"tutorial",
                                          "--resources",
                                          resourcesDirectory(),
                                          "--storage",
                                          storageDirectory(),
                                          "--idiom",
                                          c.idiom,
                                          "-o",
                                          out};
    if (c.preAsk) arguments.push_back("--pre-ask");
    const auto run =
        orvtest::runProgram("orvane-screen", arguments, temp_.file("screen-" + name + ".txt"),
                            orvtest::Captured::OutputAndErrors);
    // Fatal, because without a clean exit the checks of its output and pictures below would only
    // repeat the failure.
    ASSERT_EQ(run.exitStatus, 0) << run.output;
    // The count is four with the pre-ask page too, since that page replaces the last one.
    EXPECT_NE(run.output.find("tutorial: 4 pages\n  page 1: Welcome to Orvane\n"),
              std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find(std::string("page 4: ") + c.lastTitle), std::string::npos)
        << run.output;
    for (int page = 1; page <= 4; ++page) {
      const std::string png = out + "/page-" + std::to_string(page) + ".png";
      // The existence check must come first: file_size throws for a missing file, which would end
      // the test with an exception and not with the path of the picture.
      EXPECT_TRUE(std::filesystem::exists(png) && std::filesystem::file_size(png) > 0) << png;
    }
  }
}

}  // namespace
