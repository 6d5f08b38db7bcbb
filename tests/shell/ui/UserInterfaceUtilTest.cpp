// The user-interface helpers: alerts and action sheets, relative dates,
// interface locks, measuring, toolbars, icons and the shell's hooks.
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <unicode/locid.h>
#include <unicode/timezone.h>

#include "ShellUiTestSupport.h"
#include "platform/base/Clock.h"
#include "platform/base/Files.h"
#include "platform/base/UserDefaults.h"
#include "platform/gfx/TextLayout.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Application.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Toolbar.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/UITesting.h"
#include "shell/ORVCLLocation.h"
#include "shell/ORVInputTextUtil.h"
#include "shell/ORVShellSetup.h"
#include "shell/ui/ORVAnimationBlockDelegate.h"
#include "shell/ui/ORVBarColors.h"
#include "shell/ui/ORVMapScreen.h"
#include "shell/ui/ORVUIKeyBoardToolBarDelegate.h"
#include "shell/ui/ORVUIViewController.h"
#include "shell/ui/ORVUserInterfaceUtil.h"

namespace shelluitest {
namespace {

using Titles = std::vector<std::string>;
namespace t = ui::testing;
using Util = ORVUserInterfaceUtil;

// One recorder serves alerts and sheets alike, because it implements both delegate interfaces and
// appends to the same list in click order. The tag in each pair tells which alert or sheet a click
// came from.
class RecordingAlertDelegate : public ui::AlertViewDelegate, public ui::ActionSheetDelegate {
 public:
  void alertViewClickedButtonAtIndex(ui::AlertView& alert, int index) override {
    clicks.push_back({alert.tag(), index});
  }
  void actionSheetClickedButtonAtIndex(ui::ActionSheet& sheet, int index) override {
    clicks.push_back({sheet.tag(), index});
  }
  std::vector<std::pair<int, int>> clicks;  // tag, button index
};

// Reads the titles in index order, so comparing the result with a Titles list checks the number of
// buttons and the position of each. These are the same indexes that the delegate is given.
Titles buttonTitles(const ui::AlertView& alert) {
  Titles out;
  for (int i = 0; i < alert.numberOfButtons(); ++i) out.push_back(alert.buttonTitleAtIndex(i));
  return out;
}

Titles buttonTitles(const ui::ActionSheet& sheet) {
  Titles out;
  for (int i = 0; i < sheet.numberOfButtons(); ++i) out.push_back(sheet.buttonTitleAtIndex(i));
  return out;
}

using AlertHelpersTest = ShellUiTest;

TEST_F(AlertHelpersTest, AlertButtonsFollowTheCancelButtonAndTheTagReachesTheDelegate) {
  auto window = showInWindow(std::make_shared<ORVUIViewController>());
  auto delegate = std::make_shared<RecordingAlertDelegate>();

  // The cancel title takes index 0 and the other titles follow in the order given: Cancel 0,
  // Delete 1, Share 2. A delegate that switches on the index depends on this order.
  Util::showAlertViewWithTitleMessageDelegateTagCancelButtonTitleOtherButtonTitles(
      "Delete pin?", "The note goes too.", delegate, 12, "Cancel", {"Delete", "Share"});
  auto alert = t::topAlert();
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->title(), "Delete pin?");
  EXPECT_EQ(alert->message(), "The note goes too.");
  EXPECT_EQ(alert->tag(), 12);
  EXPECT_EQ(buttonTitles(*alert), (Titles{"Cancel", "Delete", "Share"}));
  EXPECT_EQ(alert->cancelButtonIndex(), 0);
  // The button is found by its title, but the delegate gets its position, so the recorded pair is
  // tag 12 with index 2.
  ASSERT_TRUE(t::pressAlertButton(*alert, "Share"));
  EXPECT_EQ(delegate->clicks, (std::vector<std::pair<int, int>>{{12, 2}}));

  // With no other titles the cancel button stands alone and keeps index 0. The empty message is
  // allowed.
  Util::showAlertViewWithTitleMessageDelegateTagCancelButtonTitleOtherButtonTitles(
      "No connection", "", delegate, 3, "Ok", {});
  alert = t::topAlert();
  ASSERT_TRUE(alert);
  EXPECT_EQ(buttonTitles(*alert), Titles{"Ok"});
  EXPECT_EQ(alert->cancelButtonIndex(), 0);
}

TEST_F(AlertHelpersTest, ActionSheetPutsDestructiveFirstAndCancelLast) {
  auto screen = std::make_shared<ORVUIViewController>();
  auto window = showInWindow(screen);
  auto delegate = std::make_shared<RecordingAlertDelegate>();

  // A sheet orders its buttons differently from an alert: the destructive one first, then the
  // others as given, cancel at the end. That makes Delete 0, Share 1, Edit 2 and Cancel 3, so
  // pressing Edit reports index 2.
  Util::
      showActionSheetInViewTitleDelegateTagCancelButtonTitleDestructiveButtonTitleOtherButtonTitles(
          *screen->view(), "Pin", delegate, 20, "Cancel", "Delete", {"Share", "Edit"});
  auto sheet = t::topActionSheet();
  ASSERT_TRUE(sheet);
  EXPECT_EQ(sheet->title(), "Pin");
  EXPECT_EQ(sheet->tag(), 20);
  EXPECT_EQ(sheet->actionSheetStyle(), ui::ActionSheetStyle::BlackOpaque);
  EXPECT_EQ(buttonTitles(*sheet), (Titles{"Delete", "Share", "Edit", "Cancel"}));
  EXPECT_EQ(sheet->destructiveButtonIndex(), 0);
  EXPECT_EQ(sheet->cancelButtonIndex(), 3);
  ASSERT_TRUE(t::pressActionSheetButton(*sheet, "Edit"));
  EXPECT_EQ(delegate->clicks, (std::vector<std::pair<int, int>>{{20, 2}}));

  // Without a destructive title no button is made for it and its index is -1. Nothing stands
  // before the cancel button then, so that one moves up to index 0.
  Util::
      showActionSheetInViewTitleDelegateTagCancelButtonTitleDestructiveButtonTitleOtherButtonTitles(
          *screen->view(), "", delegate, 21, "Cancel", std::nullopt, {});
  sheet = t::topActionSheet();
  ASSERT_TRUE(sheet);
  EXPECT_EQ(buttonTitles(*sheet), Titles{"Cancel"});
  EXPECT_EQ(sheet->cancelButtonIndex(), 0);
  EXPECT_EQ(sheet->destructiveButtonIndex(), -1);
  // A tap beside the sheet counts as cancelling: the delegate is told the cancel index, here 0,
  // with tag 21. Only the last click is compared, since the list still holds the one from sheet
  // 20.
  ASSERT_TRUE(t::tapOutsideActionSheet(*sheet));
  EXPECT_EQ(delegate->clicks.back(), (std::pair<int, int>{21, 0}));
}

// Pins the clock, ICU's default locale and time zone for one test.
class RelativeDateTest : public ShellUiTest {
 protected:
  // ICU's default locale and zone belong to the whole process, so both are saved before they are
  // replaced. The expected texts need both: the locale decides the form of "Oct 10, 2023", the
  // zone decides on which day a moment falls.
  void SetUp() override {
    ShellUiTest::SetUp();
    savedLocale_ = icu::Locale::getDefault();
    // createDefault returns a new object that the caller must delete, hence the unique_ptr.
    savedZone_.reset(icu::TimeZone::createDefault());
    // ICU reads the status as well as writing it: a call given a failure code returns without
    // doing anything, so it has to start as U_ZERO_ERROR.
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale("en_US"), status);
    ASSERT_TRUE(U_SUCCESS(status));
    // adoptDefault takes ownership of the zone it is given, so the pointer is neither kept nor
    // deleted here.
    icu::TimeZone::adoptDefault(icu::TimeZone::createTimeZone("UTC"));
  }
  void TearDown() override {
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(savedLocale_, status);
    // Unlike adoptDefault, setDefault leaves ownership with the caller. savedZone_ therefore still
    // frees its own object when the fixture goes.
    icu::TimeZone::setDefault(*savedZone_);
    ShellUiTest::TearDown();
  }

  static constexpr double kNow = 1'700'000'000;  // 2023-11-14 22:13:20 UTC
  // The clock has to be declared before the guard. Members are built in this order and destroyed
  // in reverse, so the guard never refers to a clock that does not exist yet or is already gone.
  base::VirtualClock clock_{kNow};
  base::ScopedClockOverride clockGuard_{clock_};
  icu::Locale savedLocale_;
  std::unique_ptr<icu::TimeZone> savedZone_;
};

TEST_F(RelativeDateTest, TextsChangeAtTheirBoundaries) {
  constexpr double kDay = 86400;
  const struct {
    // Positive values lie in the past, since the loop subtracts them from kNow; negative ones are
    // ahead of the clock and read as "0 min ago".
    double secondsAgo;
    const char* text;
  } cases[] = {
      {-86400 * 400, "0 min ago"},  // the future
      {-1, "0 min ago"},
      {0, "0 min ago"},
      {59.9, "0 min ago"},
      {60, "1 min ago"},
      {3599, "59 min ago"},
      {3600, "1 h ago"},
      {kDay - 1, "23 h ago"},
      {kDay, "1 day ago"},
      {2 * kDay - 1, "1 day ago"},
      {2 * kDay, "2 days ago"},
      {7 * kDay - 1, "6 days ago"},
      {7 * kDay, "1 week ago"},
      {14 * kDay - 1, "1 week ago"},
      {14 * kDay, "2 weeks ago"},
      {35 * kDay - 1, "4 weeks ago"},
      {35 * kDay, "Oct 10, 2023"},
      {400 * kDay, "Oct 10, 2022"},
  };
  // Most rows come in pairs, the last moment of one text and the first of the next, with counts
  // rounded down. 35 days less one second is 3023999 s, or 4.99 weeks, and reads "4 weeks ago".
  // One second more and the text becomes a date: 35 days before 14 November 2023 is 10 October.
  for (const auto& c : cases) {
    EXPECT_EQ(Util::dateFormatted(kNow - c.secondsAgo), c.text) << c.secondsAgo << " s ago";
  }
}

TEST_F(RelativeDateTest, FormatsAreLocalisedBeforeTheNumberGoesIn) {
  ASSERT_TRUE(base::files::createDirectories(resourcesDir() + "/de.lproj"));
  // The keys are the English format strings with the placeholder still in them. Only hours and
  // days get a German text, which leaves the minutes key without a translation for the last check.
  ASSERT_TRUE(base::files::writeFileAtomically(
      resourcesDir() + "/de.lproj/Localizable.strings",
      "\"%i h ago\" = \"vor %i Std.\";\n\"%i days ago\" = \"vor %i Tagen (%@)\";\n"));
  base::UserDefaults::standard().setObject("AppleLanguages", nlohmann::json::array({"de"}));
  // The reset comes after the strings file and the language preference are in place, so that
  // whatever is cached next is read from them.
  ORVShellSetup::resetCachesForTesting();

  // 7200 s are 2 hours. The lookup uses "%i h ago" and the 2 goes into the translated text
  // afterwards; with the number put in first, the key would be "2 h ago", which the table does not
  // hold.
  EXPECT_EQ(Util::dateFormatted(kNow - 7200), "vor 2 Std.");
  // A stray placeholder of a translation stays text; it is never a format.
  EXPECT_EQ(Util::dateFormatted(kNow - 3 * 86400), "vor 3 Tagen (%@)");
  EXPECT_EQ(Util::dateFormatted(kNow - 120), "2 min ago") << "untranslated keys stay English";
}

// Two classes without members of their own are enough, because the lock picks its screen by class.
// One class for both screens could not show the difference between a covered screen and the top
// one.
class ListScreen : public ORVUIViewController {};
class DetailScreen : public ORVUIViewController {};

using InterfaceLockTest = ShellUiTest;

TEST_F(InterfaceLockTest, StackIsLockedButTheBackButtonOfTheLoadingScreenStaysUsable) {
  auto list = std::make_shared<ListScreen>();
  auto detail = std::make_shared<DetailScreen>();
  auto nav = std::make_shared<ui::NavigationController>(list);
  auto window = showInWindow(nav);
  nav->pushViewControllerAnimated(detail, false);
  // This is a copy of the stack. It still holds the detail screen after the back button has popped
  // it, so the unlocking further down reaches both screens.
  const auto stack = nav->viewControllers();

  // Locked for a screen class that is not the last one: the bar is locked too.
  Util::disableUserInteractionOfViewControllersExceptBackButtonOfViewControllerClass(
      stack, Util::kindOfClass<ListScreen>());
  // ListScreen lies under the detail screen, so its class earns no exception: both views and the
  // bar refuse touches.
  EXPECT_FALSE(list->view()->isUserInteractionEnabled());
  EXPECT_FALSE(detail->view()->isUserInteractionEnabled());
  EXPECT_FALSE(nav->navigationBar()->isUserInteractionEnabled());
  // The tap is refused by the locked bar, and the detail screen has to stay on top.
  EXPECT_FALSE(t::tapBackButton(*nav));
  EXPECT_EQ(nav->topViewController(), detail);

  // The loading screen's own class: its back button works while it loads.
  Util::disableUserInteractionOfViewControllersExceptBackButtonOfViewControllerClass(
      stack, Util::kindOfClass<DetailScreen>());
  // The bar was still locked from the first call, so this call has to switch it on again; leaving
  // it as it was would not do. The views stay locked, and going back is the one thing the user can
  // do.
  EXPECT_TRUE(nav->navigationBar()->isUserInteractionEnabled());
  EXPECT_FALSE(detail->view()->isUserInteractionEnabled());
  EXPECT_TRUE(t::tapBackButton(*nav));
  EXPECT_EQ(nav->topViewController(), list);

  // The detail screen is no longer in the navigation controller by now and is unlocked through the
  // copied stack. The bar has to end up usable as well.
  Util::enableUserInteractionOfViewControllers(stack);
  EXPECT_TRUE(list->view()->isUserInteractionEnabled());
  EXPECT_TRUE(detail->view()->isUserInteractionEnabled());
  EXPECT_TRUE(nav->navigationBar()->isUserInteractionEnabled());

  // A controller outside any navigation stack only has its view locked.
  auto alone = std::make_shared<DetailScreen>();
  // The null entry has to be skipped. A screen without a navigation controller has no bar to make
  // an exception for, so its view is locked although its class matches.
  Util::disableUserInteractionOfViewControllersExceptBackButtonOfViewControllerClass(
      {alone, nullptr}, Util::kindOfClass<DetailScreen>());
  EXPECT_FALSE(alone->view()->isUserInteractionEnabled());
  Util::enableUserInteractionOfViewControllers({alone});
  EXPECT_TRUE(alone->view()->isUserInteractionEnabled());
}

TEST_F(InterfaceLockTest, TabletMapScreenLocksItsToolbarViewAndPopover) {
  useTablet();
  auto map = std::make_shared<FakeMapScreen>();
  auto window = showInWindow(map);
  // The first argument means "enable": false locks. The popover flag runs the other way, true
  // while the screen is locked and false again afterwards, so a caller must pair each locking call
  // with an unlocking one.
  Util::enableIpadUserInteractionForMapViewController(false, *map);
  EXPECT_FALSE(map->toolbar()->isUserInteractionEnabled());
  EXPECT_FALSE(map->view()->isUserInteractionEnabled());
  EXPECT_TRUE(map->ignorePopoverDismissal());
  Util::enableIpadUserInteractionForMapViewController(true, *map);
  EXPECT_TRUE(map->toolbar()->isUserInteractionEnabled());
  EXPECT_TRUE(map->view()->isUserInteractionEnabled());
  EXPECT_FALSE(map->ignorePopoverDismissal());
}

using MeasuringTest = ShellUiTest;

TEST_F(MeasuringTest, LabelSizeAndLineCount) {
  const ui::Font font = ui::Font::system(17);
  // At a width of 200 the word fits on one line. A height above 17 and below 34 also gives a line
  // count of 1 when it is divided by the point size and rounded down.
  const ui::Size one = Util::calcLabelSizeForFontConstrainedToSizeLineBreakMode(
      "Museum", font, {200, 1000}, ui::LineBreakMode::TruncateTail);
  EXPECT_GT(one.height, 17);
  EXPECT_LT(one.height, 34) << "one line is higher than the point size, below two";
  EXPECT_EQ(Util::calcNumberOfLinesForFontConstrainedToSizeLineBreakMode(
                "Museum", font, {200, 1000}, ui::LineBreakMode::TruncateTail),
            1);

  // The line-break mode is not used: every mode wraps at words.
  const std::string text = "The cathedral of Saint Stephen in the heart of the old town";
  const ui::Size wrapped = Util::calcLabelSizeForFontConstrainedToSizeLineBreakMode(
      text, font, {120, 0}, ui::LineBreakMode::Clip);
  // Only the mode differs between the two calls, so equal sizes show that Clip and WordWrap are
  // measured in the same way.
  EXPECT_EQ(wrapped, Util::calcLabelSizeForFontConstrainedToSizeLineBreakMode(
                         text, font, {120, 0}, ui::LineBreakMode::WordWrap));
  // The layout's own count makes sure that the text really wraps at this width. With a single line
  // the comparison below would say little about wrapping.
  const int lines = gfx::countLines(text, font, 120);
  ASSERT_GT(lines, 2);
  // The expected count comes from the measured height divided by 17, the point size, with the
  // fraction dropped. A height of 61, for example, would count as 3.
  EXPECT_EQ(Util::calcNumberOfLinesForFontConstrainedToSizeLineBreakMode(text, font, {120, 0},
                                                                         ui::LineBreakMode::Clip),
            static_cast<int>(wrapped.height / 17));
}

using ScreenBoundsTest = ShellUiTest;

// The bounds follow the status bar's orientation. Both portrait directions keep 320 by 568, both
// landscape ones give 568 by 320, and the origin stays at zero.
TEST_F(ScreenBoundsTest, LandscapeExchangesWidthAndHeight) {
  auto& app = ui::Application::sharedApplication();
  const struct {
    ui::InterfaceOrientation orientation;
    ui::Rect bounds;
  } cases[] = {
      {ui::InterfaceOrientation::Portrait, {0, 0, 320, 568}},
      {ui::InterfaceOrientation::PortraitUpsideDown, {0, 0, 320, 568}},
      {ui::InterfaceOrientation::LandscapeLeft, {0, 0, 568, 320}},
      {ui::InterfaceOrientation::LandscapeRight, {0, 0, 568, 320}},
  };
  for (const auto& c : cases) {
    app.setStatusBarOrientation(c.orientation);
    // The orientation's number is added to the message because the same check runs for four cases
    // and a failure would not tell them apart.
    EXPECT_EQ(Util::getCurrentScreenBoundsDependOnOrientation(), c.bounds)
        << static_cast<int>(c.orientation);
  }
}

// Both a screen and the target of the keyboard toolbar. The interface is what qualifies it: a
// plain ORVUIViewController passed as the target further down gets no toolbar.
class FormScreen : public ORVUIViewController, public ORVUIKeyBoardToolBarDelegate {
 public:
  // The spelling of this name is part of the contract, since the toolbar item reports the same
  // text as its action selector.
  void gotToPreviousTextField() override { calls.push_back("previous"); }
  void goToNextTextField() override { calls.push_back("next"); }
  void hideKeyboard() override { calls.push_back("hide"); }
  std::vector<std::string> calls;
};

class KeyboardToolbarTest : public ShellUiTest {};

TEST_F(KeyboardToolbarTest, PreviousNextAndDoneReachTheForm) {
  auto form = std::make_shared<FormScreen>();
  auto toolbar = Util::createPrevNextToolbarWithTarget(form);
  ASSERT_TRUE(toolbar);
  EXPECT_EQ(toolbar->frame().width, 320);
  EXPECT_EQ(toolbar->barStyle(), ui::BarStyle::Default);
  // No bar tint is set, so the bar keeps its default light look, and the items need the ink meant
  // for a light bar to be readable.
  EXPECT_EQ(toolbar->barTintColor(), std::nullopt);
  EXPECT_EQ(toolbar->tintColor(), ORVBarColors::inkOnLightBar());
  const auto& items = toolbar->items();
  // An assertion, because the items are read by index next and a shorter list would be read past
  // its end.
  ASSERT_EQ(items.size(), 4u);
  EXPECT_EQ(items[0]->title(), "Previous");
  EXPECT_EQ(items[1]->title(), "Next");
  // The flexible space takes up the spare width and so pushes Done to the far edge. It has no
  // action, which is why the tapping loop leaves out index 2.
  EXPECT_TRUE(items[2]->isFlexibleSpace());
  EXPECT_EQ(items[3]->systemItem(), ui::BarButtonSystemItem::Done);
  EXPECT_EQ(items[0]->actionSelector(), "gotToPreviousTextField");
  EXPECT_EQ(items[1]->actionSelector(), "goToNextTextField");
  EXPECT_EQ(items[3]->actionSelector(), "hideKeyboard");

  // On screen the items send their actions to the form.
  auto window = showInWindow(form);
  // The toolbar keeps the height it was made with and is only moved down. It joins the form's view
  // before the taps, so the items are tapped as part of a shown window.
  toolbar->setFrame({0, 300, 320, toolbar->frame().height});
  form->view()->addSubview(toolbar);
  t::pump();
  for (int i : {0, 1, 3}) EXPECT_TRUE(t::tapBarItem(*items[i])) << i;
  EXPECT_EQ(form->calls, (std::vector<std::string>{"previous", "next", "hide"}));

  // A target that is not a form gets no toolbar.
  EXPECT_EQ(Util::createPrevNextToolbarWithTarget(std::make_shared<ORVUIViewController>()),
            nullptr);
  // A null target is answered with a null toolbar, the same result as for an unsuitable one, so
  // callers have one case to check.
  EXPECT_EQ(Util::createPrevNextToolbarWithTarget(nullptr), nullptr);
}

// Previous and Next use the bold Done style or the plain Bordered one. On a tablet both bundles
// get Bordered; on a phone the bundle decides; with an unspecified idiom even the city maps bundle
// gets Done.
TEST_F(KeyboardToolbarTest, ItemsAreBoldInGuideEditionsOnPhonesAndWithoutAnIdiom) {
  const struct {
    const char* bundle;
    ui::UserInterfaceIdiom idiom;
    ui::BarButtonItemStyle style;
  } cases[] = {
      {"com.orvane.citymaps", ui::UserInterfaceIdiom::Phone, ui::BarButtonItemStyle::Bordered},
      {"com.orvane.citymaps", ui::UserInterfaceIdiom::Pad, ui::BarButtonItemStyle::Bordered},
      {"com.orvane.citymaps", ui::UserInterfaceIdiom::Unspecified, ui::BarButtonItemStyle::Done},
      {"com.orvane.viennamap", ui::UserInterfaceIdiom::Phone, ui::BarButtonItemStyle::Done},
      {"com.orvane.viennamap", ui::UserInterfaceIdiom::Pad, ui::BarButtonItemStyle::Bordered},
  };
  auto form = std::make_shared<FormScreen>();
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.bundle) + " idiom " + std::to_string(static_cast<int>(c.idiom)));
    // Bundle and idiom are set before the toolbar is made, because the style is chosen while it is
    // being built. Each case therefore builds a new toolbar, while the form can be shared.
    configure(c.bundle);
    ui::Application::sharedApplication().setUserInterfaceIdiom(c.idiom);
    auto toolbar = Util::createPrevNextToolbarWithTarget(form);
    ASSERT_TRUE(toolbar);
    EXPECT_EQ(toolbar->items()[0]->style(), c.style);
    EXPECT_EQ(toolbar->items()[1]->style(), c.style);
    EXPECT_EQ(toolbar->items()[3]->style(), ui::BarButtonItemStyle::Done)
        << "the system done item is bold anyway";
  }
}

// A category of the places model, as the icon lookup sees it.
struct Category {
  // The icon lookup accepts this type because it offers categoryID() and parentCategory(); it
  // needs no base class. Both accessors have to keep these names.
  long id = 0;
  // A child owns its parent and the parent knows nothing of its children, so a chain stays alive
  // through its lowest member without a cycle of owners.
  std::shared_ptr<Category> parent;
  long categoryID() const { return id; }
  std::shared_ptr<Category> parentCategory() const { return parent; }
};

using ImagesTest = ShellUiTest;

TEST_F(ImagesTest, CategoryIconFallsBackToParentAndGrandparent) {
  // The file name is "mapcat_" followed by the category's id. Only 3 and 40 get a file, each in
  // its own colour, so the colour of a result tells which file was found.
  writeImage("mapcat_3.png", {16, 16}, ui::Color::rgb(1, 0, 0));
  writeImage("mapcat_40.png", {16, 16}, ui::Color::rgb(0, 1, 0));
  auto first = std::make_shared<Category>(Category{3, nullptr});
  auto second = std::make_shared<Category>(Category{30, first});
  auto third = std::make_shared<Category>(Category{300, second});
  auto withOwn = std::make_shared<Category>(Category{40, second});
  auto lonely = std::make_shared<Category>(Category{5, nullptr});

  // Neither 300 nor its parent 30 has a file, so the lookup climbs two levels to 3 and returns the
  // red icon.
  const ui::Image grandparents = Util::categoryImageForCat(third.get());
  ASSERT_FALSE(grandparents.isNull());
  EXPECT_EQ(grandparents.pixel(0, 0), (gfx::Rgba8{255, 0, 0, 255}));
  // Category 40 could also reach the red icon through 30, but its own file comes first, hence
  // green.
  EXPECT_EQ(Util::categoryImageForCat(withOwn.get()).pixel(0, 0), (gfx::Rgba8{0, 255, 0, 255}));
  // With no file and no parent the search ends in a null image, which callers have to expect.
  EXPECT_TRUE(Util::categoryImageForCat(lonely.get()).isNull());
  // The cast gives the template a type to deduce; a bare nullptr would not compile. A null
  // category gives a null image.
  EXPECT_TRUE(Util::categoryImageForCat(static_cast<const Category*>(nullptr)).isNull());
}

TEST_F(ImagesTest, PlainColourImageAndToolbarImageItem) {
  const ui::Image plain = Util::imageWithColorWithSize(ui::Color::rgb(0, 0, 1), {3, 2});
  EXPECT_EQ(plain.width(), 3);
  EXPECT_EQ(plain.height(), 2);
  EXPECT_EQ(plain.scale(), 1);
  // Column 2, row 1 is the last pixel of a 3 by 2 image, so the fill has to reach the far corner.
  EXPECT_EQ(plain.pixel(2, 1), (gfx::Rgba8{0, 0, 255, 255}));

  writeImage("ToolBarLocate.png", {20, 20}, ui::Color::black());
  int taps = 0;
  // The image is named without its extension: "ToolBarLocate" finds ToolBarLocate.png.
  auto item = Util::createToolbarBarButtonItemWithImageTargetAction(
      "ToolBarLocate", ui::makeAction("tappedLocationButton:", [&](ui::Object*) { ++taps; }));
  EXPECT_EQ(item->style(), ui::BarButtonItemStyle::Plain);
  EXPECT_FALSE(item->image().isNull());
  EXPECT_EQ(item->actionSelector(), "tappedLocationButton:");
  // The action is sent directly, so no toolbar or window is needed to see that the item carries
  // the handler it was given.
  item->action().send(item.get());
  EXPECT_EQ(taps, 1);
  // A missing image still yields an item, only with a null image, so the result can be used
  // without a check. The empty action is accepted too.
  EXPECT_TRUE(
      Util::createToolbarBarButtonItemWithImageTargetAction("NoSuchImage", {})->image().isNull());
}

// It is a ui::Object as well as an animation delegate because the helper accepts a plain
// ui::Object too. Whether the object can be told about the end has to be found out at run time.
class FinishListener : public ui::Object, public ORVAnimationBlockDelegate {
 public:
  void animationBlockDidFinish() override { ++finished; }
  int finished = 0;
};

TEST_F(ImagesTest, AnimatedImageChangeSetsTheNormalImageAndTellsTheDelegate) {
  writeImage("checkmark_on.png", {10, 10}, ui::Color::rgb(0, 1, 0));
  writeImage("checkmark_off.png", {10, 10}, ui::Color::rgb(1, 0, 0));
  auto button = std::make_shared<ui::Button>(ui::Rect(0, 0, 30, 30));
  // The button starts highlighted so that the check below can see the helper clear that state.
  button->setHighlighted(true);
  auto listener = std::make_shared<FinishListener>();

  ui::AnimationRecorder recorder;
  Util::animateImgChangeForButtonNormalImgHighlightedImgAnimationDurationAnimationOptionDelegate(
      *button, "checkmark_on", "checkmark_off", 1.0,
      ui::kViewAnimationOptionTransitionFlipFromRight, listener);
  EXPECT_FALSE(button->isHighlighted());
  // Green is the first of the two names, checkmark_on. Red here would mean that the highlighted
  // image had been set for the normal state.
  EXPECT_EQ(button->imageForState(ui::kControlStateNormal).pixel(0, 0),
            (gfx::Rgba8{0, 255, 0, 255}));
  // Nothing is pumped between the call and this line, so under the test's recorder the end is
  // reported without waiting for the 1.0 s.
  EXPECT_EQ(listener->finished, 1);
  ASSERT_EQ(recorder.records().size(), 1u);
  EXPECT_EQ(recorder.records()[0].kind, ui::AnimationRecord::Kind::Transition);
  EXPECT_EQ(recorder.records()[0].transitionView, button.get());
  EXPECT_EQ(recorder.records()[0].duration, 1.0);
  EXPECT_EQ(recorder.records()[0].options, ui::kViewAnimationOptionTransitionFlipFromRight);

  // A delegate that does not answer, and none at all.
  Util::animateImgChangeForButtonNormalImgHighlightedImgAnimationDurationAnimationOptionDelegate(
      *button, "checkmark_off", "checkmark_off", 1.0,
      ui::kViewAnimationOptionTransitionCrossDissolve, std::make_shared<ui::Object>());
  // Without options and without a delegate the image must still change: both names mean the red
  // image now, which replaces the green one.
  Util::animateImgChangeForButtonNormalImgHighlightedImgAnimationDurationAnimationOptionDelegate(
      *button, "checkmark_off", "checkmark_off", 1.0, 0, {});
  EXPECT_EQ(button->imageForState(ui::kControlStateNormal).pixel(0, 0),
            (gfx::Rgba8{255, 0, 0, 255}));
  // Still 1, as neither of the two later calls named this listener.
  EXPECT_EQ(listener->finished, 1);
}

using ShellHooksTest = ShellUiTest;

TEST_F(ShellHooksTest, EmailAlertAndHeadingOrientationGoThroughTheKit) {
  auto window = showInWindow(std::make_shared<ORVUIViewController>());
  // The email check and the heading code belong to the shell and reach alerts and the orientation
  // through hooks, so the hooks have to be installed before either is called.
  Util::installShellHooks();

  // A malformed address has two effects: the call returns false, and it raises the alert that is
  // examined next.
  EXPECT_FALSE(ORVInputTextUtil::checkEmailFormat("not an address"));
  auto alert = t::topAlert();
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->title(), "Please enter a valid email address to proceed.");
  EXPECT_EQ(alert->message(), "");
  EXPECT_EQ(buttonTitles(*alert), Titles{"Ok"});
  EXPECT_EQ(alert->cancelButtonIndex(), 0);

  auto location = ORVCLLocation::sharedInstance();
  ui::Application::sharedApplication().setStatusBarOrientation(
      ui::InterfaceOrientation::LandscapeLeft);
  // The result is in radians: heading 0 becomes a quarter turn, about 1.57, in this landscape
  // direction and stays 0 in portrait. The same object is asked both times, so it has to read the
  // orientation at each call and not keep an earlier one.
  EXPECT_FLOAT_EQ(location->calculateHeadingRelativeToInterfaceOrientation(0),
                  static_cast<float>(M_PI / 2));
  ui::Application::sharedApplication().setStatusBarOrientation(ui::InterfaceOrientation::Portrait);
  EXPECT_FLOAT_EQ(location->calculateHeadingRelativeToInterfaceOrientation(0), 0.0f);
}

}  // namespace
}  // namespace shelluitest
