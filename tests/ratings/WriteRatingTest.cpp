// "Rate": Save enabled by the mark and the text's length (typed, pasted,
// the mark chosen before or after, characters outside the basic plane), the
// counter and its colour, the placeholder; Save storing the rating through
// the place model (the stored row read back, an empty text as no message)
// and closing the screen: popped when pushed, through the article viewer's
// closePopover when it is the root of the viewer's popover stack; each
// showing starting anew; the shorter row of short screens; snapshots on
// phone and tablet, empty and at 141 characters.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "placedetail/ORVWikiViewScreens.h"
#include "places/ORVPublicMapObject.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Screen.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextView.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/testing/UITesting.h"
#include "ratings/ORVHubRatingRecord.h"
#include "ratings/RatingScreensFixture.h"
#include "ratings/recommendations/ORVPlaceRatingScreens.h"
#include "ratings/recommendations/ORVWriteRecommendationViewController.h"

namespace {

using ratingscreens::RatingScreensTest;
using WriteScreen = ORVWriteRecommendationViewController;

// Spelt out here instead of taken from the screen, so a changed colour of the counter makes the
// test fail.
const ui::Color kWriteTestRed = ui::Color::rgb(1, 0, 0);
const ui::Color kWriteTestLightGrey = ui::Color::white(2.0 / 3);

// The article viewer: counts the calls to close its popover.
class WriteTestWikiViewer : public ORVWriteRecommendationFromWikiDelegate {
 public:
  void closePopover() override { ++closed; }
  int closed = 0;
};

// Opens the rating screen on a place of the fixture, works it through its controls and reads the
// result from the screen, from the place and by counting rows in the store. place_ is the place of
// the current screen and changes with the next opening.
class WriteRatingTest : public RatingScreensTest {
 protected:
  void TearDown() override {
    dropPlace();
    RatingScreensTest::TearDown();
  }
  // A new rating holds its place and the place the rating: the place lets
  // its ratings go.
  void dropPlace() {
    // The ratings are let go while the place can still be reached: resetting the pointer first
    // would leave the two holding each other with no way left to part them.
    if (place_) place_->resetRecommendations();
    place_.reset();
  }
  // The rating screen of the Bolsa, as the place screen opens it.
  std::shared_ptr<WriteScreen> openPushed() {
    // Tests call this in a loop, so the place of the pass before is let go before a new one takes
    // its pointer.
    dropPlace();
    place_ = bolsa();
    auto screen = std::dynamic_pointer_cast<WriteScreen>(
        ORVPlaceRatingScreens().writeRecommendationScreen(place_));
    EXPECT_TRUE(screen);
    push(screen);
    return screen;
  }
  // A missing button counts as disabled, so the pointer is never followed when it is null.
  static bool saveEnabled(const WriteScreen& screen) {
    return screen.saveButton() && screen.saveButton()->isEnabled();
  }
  static std::string counter(const WriteScreen& screen) {
    return screen.remainingCharactersLabel()->text();
  }
  // Both halves are needed: the label has to sit in the text view itself and be visible there, so
  // one that is hidden or taken out counts as not shown.
  static bool placeholderShown(const WriteScreen& screen) {
    const auto& label = screen.rateTextViewPlaceholderLabel();
    return label->superview() == screen.rateTextView().get() && ui::testing::isOnScreen(*label);
  }
  // The own ratings of the Bolsa in the store besides the seeded ones.
  std::int64_t newOwnRatings() const {
    // The values fill the question marks from left to right: author, place, then the two seeded
    // rows to leave out. Callers compare the number before and after a step, so rows saved by an
    // earlier pass do no harm.
    return countRows("Recommendation",
                     "author_id=? and mapobj_id=? and r_id not in (?, ?) and recommendationID is "
                     "null",
                     {seed_.self, seed_.placeA, seed_.ownA, extra_.ownDirectA});
  }

  std::shared_ptr<ORVPublicMapObject> place_;
};

// Text of `n` characters.
std::string writeTestText(int n) {
  std::string text;
  // Runs through a to z and begins again, one UTF-16 unit a letter, so the counter falls by
  // exactly n: 141 letters give 140 - 141 = -1.
  for (int i = 0; i < n; ++i) text += static_cast<char>('a' + i % 26);
  return text;
}

// Steps of a case: type (one key at a time), paste (one insertion), delete
// one character backwards, choose a mark.
struct WriteStep {
  enum Kind { Type, Paste, Delete, Mark } kind;
  std::string text;
  // Stays at -1 in the steps that choose no mark.
  int mark = -1;
};

// The table separates three rules. Save needs a mark and a counter of at least 0, and a mark
// without text will do. The counter is 140 minus the length, so Lovely leaves 134 and 150 pasted
// letters leave -10; it is red below 0 but not at 0. The placeholder follows the text alone and
// returns when the last letter is deleted.
TEST_F(WriteRatingTest, SaveIsEnabledOnlyWithAMarkAndAtMost140Characters) {
  const std::string smile = "\U0001F600";  // two UTF-16 units
  std::string seventySmiles, seventyOneSmiles;
  for (int i = 0; i < 70; ++i) seventySmiles += smile;
  // Seventy of them make 140 units and leave 0; one more makes 142 and leaves -2, so the counter
  // skips -1 here.
  seventyOneSmiles = seventySmiles + smile;
  const struct {
    const char* name;
    std::vector<WriteStep> steps;
    bool save;
    const char* counter;
    bool red;
    bool placeholder;
  } cases[] = {
      {"nothing chosen", {}, false, "140", false, true},
      {"a mark, no text", {{WriteStep::Mark, "", 0}}, true, "140", false, true},
      {"text, no mark", {{WriteStep::Type, "Lovely"}}, false, "134", false, false},
      {"a mark and 140 characters",
       {{WriteStep::Mark, "", 1}, {WriteStep::Paste, writeTestText(139)}, {WriteStep::Type, "z"}},
       true,
       "0",
       false,
       false},
      {"a mark and 141 characters",
       {{WriteStep::Mark, "", 1}, {WriteStep::Paste, writeTestText(140)}, {WriteStep::Type, "z"}},
       false,
       "-1",
       true,
       false},
      {"141 characters, one deleted",
       {{WriteStep::Mark, "", 2}, {WriteStep::Paste, writeTestText(141)}, {WriteStep::Delete, ""}},
       true,
       "0",
       false,
       false},
      {"a paste above 140",
       {{WriteStep::Mark, "", 3}, {WriteStep::Paste, writeTestText(150)}},
       false,
       "-10",
       true,
       false},
      {"the mark after the text",
       {{WriteStep::Type, "Go early"}, {WriteStep::Mark, "", 0}},
       true,
       "132",
       false,
       false},
      {"the mark after 141 characters",
       {{WriteStep::Paste, writeTestText(141)}, {WriteStep::Mark, "", 0}},
       false,
       "-1",
       true,
       false},
      {"text typed away again",
       {{WriteStep::Mark, "", 0},
        {WriteStep::Type, "ab"},
        {WriteStep::Delete, ""},
        {WriteStep::Delete, ""}},
       true,
       "140",
       false,
       true},
      // The limit counts UTF-16 units, as the platform's string length does.
      {"70 characters of two units",
       {{WriteStep::Mark, "", 0}, {WriteStep::Paste, seventySmiles}},
       true,
       "0",
       false,
       false},
      {"71 characters of two units",
       {{WriteStep::Mark, "", 0}, {WriteStep::Paste, seventyOneSmiles}},
       false,
       "-2",
       true,
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto screen = openPushed();
    ASSERT_TRUE(screen->rateTextView());
    ASSERT_TRUE(waitFor([&] { return screen->rateTextView()->isFirstResponder(); }))
        << "the keyboard opens at once";
    for (const auto& step : c.steps) {
      // The steps run in the table's order, which is what tells a mark chosen before the text from
      // one chosen after it. A step that fails ends the whole test, not just its case.
      switch (step.kind) {
        case WriteStep::Type:
          ASSERT_TRUE(ui::testing::typeText(*screen->rateTextView(), step.text));
          break;
        case WriteStep::Paste:
          ASSERT_TRUE(screen->rateTextView()->insertText(step.text));
          break;
        case WriteStep::Delete:
          ASSERT_TRUE(screen->rateTextView()->deleteBackward());
          break;
        case WriteStep::Mark:
          ASSERT_TRUE(ui::testing::selectSegment(*screen->rateSegmentedControl(), step.mark));
          break;
      }
    }
    ui::testing::pump();
    EXPECT_EQ(saveEnabled(*screen), c.save);
    EXPECT_EQ(counter(*screen), c.counter);
    EXPECT_EQ(screen->remainingCharactersLabel()->textColor(),
              c.red ? kWriteTestRed : kWriteTestLightGrey);
    EXPECT_EQ(placeholderShown(*screen), c.placeholder);
    // Input is never cut: a text over the limit stays as pasted.
    if (!c.steps.empty() && c.steps.back().kind == WriteStep::Paste) {
      // Comparing with the last paste works because the cases that end in a paste have put nothing
      // else into the text view.
      EXPECT_EQ(screen->rateTextView()->text(), c.steps.back().text);
    }
  }
}

// Saves once with a text and once without, and looks for the result in three places: the stack,
// where the screen is gone; the store, where one row has been added; and the place, whose list has
// the new rating first.
TEST_F(WriteRatingTest, SaveStoresTheRatingThroughThePlaceAndPopsTheScreen) {
  const struct {
    const char* name;
    int mark;
    std::string text;
    std::optional<std::string> stored;  // the message column
  } cases[] = {
      {"with a text", 2, "Go at opening time", "Go at opening time"},
      {"with an empty text", 0, "", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto before = newOwnRatings();
    auto screen = openPushed();
    ASSERT_TRUE(ui::testing::selectSegment(*screen->rateSegmentedControl(), c.mark));
    if (!c.text.empty()) {
      ASSERT_TRUE(ui::testing::typeText(*screen->rateTextView(), c.text));
    }
    ASSERT_TRUE(ui::testing::tapBarItem(*screen->saveButton()));
    settle();

    EXPECT_EQ(top()->title(), "Back") << "the screen is popped";
    EXPECT_EQ(nav_->viewControllers().size(), 1u);
    EXPECT_EQ(newOwnRatings(), before + 1);
    // The shared beginning of the condition; it ends in "and", so both branches have to add their
    // part on the message. The mark is part of it and differs between the cases, so the second
    // pass does not count the row of the first.
    const std::string row =
        "author_id=? and mapobj_id=? and r_orvane_id=? and rating=? and persistState=1 and "
        "recommendationID is null and r_id not in (?, ?) and ";
    if (c.stored) {
      EXPECT_EQ(countRows("Recommendation", row + "message=?",
                          {seed_.self, seed_.placeA, seed_.placeAOrvane, c.mark, seed_.ownA,
                           extra_.ownDirectA, *c.stored}),
                1);
    } else {
      // In SQL a comparison with = never matches null, so the form used above would count nothing
      // here.
      EXPECT_EQ(countRows("Recommendation", row + "message is null",
                          {seed_.self, seed_.placeA, seed_.placeAOrvane, c.mark, seed_.ownA,
                           extra_.ownDirectA}),
                1);
    }
    // The place shows it first.
    const auto& ratings = place_->recommendations();
    ASSERT_TRUE(ratings && !ratings->empty());
    const auto first = std::dynamic_pointer_cast<ORVHubRatingRecord>(ratings->front());
    ASSERT_TRUE(first);
    EXPECT_EQ(first->message(), c.stored);
    EXPECT_EQ(first->rating(), c.mark);
  }
}

// Two ways to end without a rating. First there is text but no mark, and even a direct call of
// saveToHub() leaves the screen open. Then a mark is added, so that Save would be possible, and
// the screen is left with the back button instead.
TEST_F(WriteRatingTest, LeavingWithoutSaveOrWithoutAMarkStoresNothing) {
  const auto before = newOwnRatings();
  auto screen = openPushed();
  ASSERT_TRUE(ui::testing::typeText(*screen->rateTextView(), "No mark"));
  screen->saveToHub();  // Save is disabled; called anyway, it does nothing
  settle();
  EXPECT_EQ(top(), screen);
  ASSERT_TRUE(ui::testing::selectSegment(*screen->rateSegmentedControl(), 1));
  ASSERT_TRUE(ui::testing::tapBackButton(*nav_));
  settle();
  EXPECT_EQ(top()->title(), "Back");
  EXPECT_EQ(newOwnRatings(), before);
}

// Covers the screen with another and uncovers it, so the same object appears twice; what was
// entered must be gone although the screen was not destroyed. Save is asserted as enabled first,
// which proves there was something to lose.
TEST_F(WriteRatingTest, EachShowingStartsWithNoMarkAndAnEmptyText) {
  auto screen = openPushed();
  ASSERT_TRUE(ui::testing::selectSegment(*screen->rateSegmentedControl(), 1));
  ASSERT_TRUE(ui::testing::typeText(*screen->rateTextView(), "Half written"));
  ASSERT_TRUE(saveEnabled(*screen));
  auto over = std::make_shared<ui::ViewController>();
  nav_->pushViewControllerAnimated(over, false);
  settle();
  nav_->popViewControllerAnimated(false);
  settle();
  ASSERT_EQ(top(), screen);
  // Here -1 stands for no segment chosen.
  EXPECT_EQ(screen->rateSegmentedControl()->selectedSegmentIndex(), -1);
  EXPECT_EQ(screen->rateTextView()->text(), "");
  EXPECT_TRUE(placeholderShown(*screen));
  EXPECT_EQ(counter(*screen), "140");
  EXPECT_FALSE(saveEnabled(*screen));
  auto title = std::dynamic_pointer_cast<ui::Label>(screen->navigationItem()->titleView());
  ASSERT_TRUE(title);
  EXPECT_EQ(title->text(), "Rate\nPalácio da Bolsa");
  EXPECT_EQ(screen->orv_nameForScreenTracking(), "Rate");
}

// As the root the screen has nothing below it to pop to, so the viewer is asked once to close its
// popover and the screen stays on top. Pushed on a stack it is popped as usual, and the viewer is
// not called.
TEST_F(WriteRatingTest, FromTheArticleViewerSaveClosesThePopoverInsteadOfPopping) {
  for (const bool root : {true, false}) {
    SCOPED_TRACE(root ? "the root of the viewer's stack" : "pushed from the viewer");
    dropPlace();
    place_ = bolsa();
    auto viewer = std::make_shared<WriteTestWikiViewer>();
    auto screen = std::dynamic_pointer_cast<WriteScreen>(
        ORVPlaceRatingScreens::writeRecommendationFromWiki(place_, viewer));
    ASSERT_TRUE(screen);
    if (root) {
      show(screen);
    } else {
      push(screen);
    }
    ASSERT_TRUE(ui::testing::selectSegment(*screen->rateSegmentedControl(), 0));
    ASSERT_TRUE(ui::testing::tapBarItem(*screen->saveButton()));
    settle();
    EXPECT_EQ(viewer->closed, root ? 1 : 0);
    EXPECT_EQ(top() == screen, root) << "a pushed screen is popped";
    EXPECT_TRUE(place_->recommendations() && !place_->recommendations()->empty())
        << "the rating is stored either way";
  }
}

TEST_F(WriteRatingTest, AShortScreenGetsTheShorterRow) {
  const struct {
    double height;
    double row, text, counterTop;
  } cases[] = {{568, 218, 215, 198}, {480, 130, 127, 110}};
  // A screen 88 points shorter takes 88 points from the row, 218 to 130. In both cases the text
  // view's height is the row's less 3 and the counter's top the row's height less 20: 130 - 3 =
  // 127 and 130 - 20 = 110.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.height);
    useIdiom(false);
    // The height is set before the screen is opened, so that its row is laid out for it.
    ui::Screen::mainScreen().setBounds({0, 0, 320, c.height});
    auto screen = openPushed();
    EXPECT_EQ(screen->tableView()->rectForRowAtIndexPath({0, 0}).height, c.row);
    EXPECT_EQ(screen->rateTextView()->frame().height, c.text);
    EXPECT_EQ(screen->remainingCharactersLabel()->frame().y, c.counterTop);
  }
}

TEST_F(WriteRatingTest, SnapshotsEmptyAndAt141Characters) {
  for (const bool tablet : {false, true}) {
    useIdiom(tablet);
    const std::string idiom = tablet ? "tablet" : "phone";
    auto screen = openPushed();
    // Waits for the text view to take the keyboard, so the picture is not taken halfway through
    // the opening.
    ASSERT_TRUE(waitFor([&] { return screen->rateTextView()->isFirstResponder(); }));
    snapshot("write-rating-empty-" + idiom + ".png");
    ASSERT_TRUE(ui::testing::selectSegment(*screen->rateSegmentedControl(), 1));
    ASSERT_TRUE(screen->rateTextView()->insertText(
        "The trading floor and the Arab Room are worth the guided tour; book a morning slot, "
        "the afternoon groups are larger and the rooms get crowded"));
    // Checks the length of the sentence through the counter. If the text is edited, the test stops
    // here before a picture with 141 in its name is taken of another length.
    ASSERT_EQ(counter(*screen), "-1");
    EXPECT_FALSE(saveEnabled(*screen));
    snapshot("write-rating-141-" + idiom + ".png");
  }
}

}  // namespace
