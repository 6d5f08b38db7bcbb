// Alerts and action sheets: the platform's button order, the delegate's
// callbacks and their order, tags, text input and tablet sheets.
#include <gtest/gtest.h>

#include "UiTestSupport.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Toolbar.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/UITesting.h"

namespace uitest {
namespace {

using namespace ui;
namespace t = ui::testing;

// Drives alerts and action sheets through the UI test helpers and checks what they tell their
// delegate, how they are laid out and what keeps them alive. Recorder is the delegate of both
// kinds and turns each noted callback into one line of text, so a test can compare the whole order
// of calls with a list. The fixture shows a plain controller in a window before each test and owns
// controller, window and recorder, which tests reset on purpose to end a lifetime. Typically a
// test builds an alert or sheet, shows it, presses a button or taps outside, then looks at the
// recorded lines or at weak pointers.
struct Recorder : AlertViewDelegate, ActionSheetDelegate {
  std::vector<std::string> calls;
  void note(const View& v, const std::string& what, int index) {
    // Each line reads tag, event, index: pressing button 1 of an alert with tag 16 gives "16
    // clicked 1". Callbacks that carry no button pass -1, and a view whose tag was never set shows
    // up as 0.
    calls.push_back(std::to_string(v.tag()) + " " + what + " " + std::to_string(index));
  }
  void alertViewClickedButtonAtIndex(AlertView& a, int i) override { note(a, "clicked", i); }
  void willPresentAlertView(AlertView& a) override { note(a, "willPresent", -1); }
  void didPresentAlertView(AlertView& a) override { note(a, "didPresent", -1); }
  void alertViewWillDismissWithButtonIndex(AlertView& a, int i) override {
    note(a, "willDismiss", i);
  }
  void alertViewDidDismissWithButtonIndex(AlertView& a, int i) override {
    note(a, "didDismiss", i);
  }
  bool alertViewShouldEnableFirstOtherButton(AlertView& a) override {
    // Without a field at index 0 the answer is false. With one, the text needs a length of 3 or
    // more: "Zo" keeps the button disabled, "Zoo" enables it.
    auto field = a.textFieldAtIndex(0);
    return field && field->text().size() >= 3;
  }
  void actionSheetClickedButtonAtIndex(ActionSheet& s, int i) override { note(s, "clicked", i); }
  void actionSheetWillDismissWithButtonIndex(ActionSheet& s, int i) override {
    note(s, "willDismiss", i);
  }
  void actionSheetDidDismissWithButtonIndex(ActionSheet& s, int i) override {
    note(s, "didDismiss", i);
  }
};

class AlertTest : public UiTest {
 protected:
  // The base set-up has to run before a window can be shown. The window is kept in a member
  // because its lifetime matters: dropping it takes the views it holds along.
  void SetUp() override {
    UiTest::SetUp();
    controller = std::make_shared<ViewController>();
    window = showInWindow(controller);
    recorder = std::make_shared<Recorder>();
  }
  std::shared_ptr<ViewController> controller;
  std::shared_ptr<Window> window;
  // Owned here because an alert does not keep its delegate alive; without this reference the
  // callbacks would go nowhere.
  std::shared_ptr<Recorder> recorder;
};

// Builds an alert and a sheet from the same titles and reads the titles back by index. Alerts put
// the cancel button first; sheets put the destructive button first, then the others, then cancel.
// With Cancel, Delete and Share the alert has Cancel at 0 and Share at 1, while the sheet has
// Delete at 0, Share at 1 and Cancel at 2.
TEST_F(AlertTest, ButtonIndicesFollowThePlatformsOrder) {
  struct Case {
    const char* name;
    std::optional<std::string> cancel;
    std::optional<std::string> destructive;
    std::vector<std::string> others;
    std::vector<std::string> alertOrder;  // alerts have no destructive button
    std::vector<std::string> sheetOrder;
    // Expected indices; -1 means that there is no such button.
    int alertCancel, sheetCancel, sheetDestructive;
  };
  const Case cases[] = {
      {"cancel only", "Cancel", std::nullopt, {}, {"Cancel"}, {"Cancel"}, 0, 0, -1},
      {"cancel and others",
       "Cancel",
       std::nullopt,
       {"A", "B"},
       {"Cancel", "A", "B"},
       {"A", "B", "Cancel"},
       0,
       2,
       -1},
      {"destructive and cancel",
       "Cancel",
       "Go online",
       {},
       {"Cancel"},
       {"Go online", "Cancel"},
       0,
       1,
       0},
      {"all three",
       "Cancel",
       "Delete",
       {"Share"},
       {"Cancel", "Share"},
       {"Delete", "Share", "Cancel"},
       0,
       2,
       0},
      {"no cancel", std::nullopt, std::nullopt, {"Ok"}, {"Ok"}, {"Ok"}, -1, -1, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Only queried, not shown, so it can live on the stack and needs no delegate.
    AlertView alert("T", "M", {}, c.cancel, c.others);
    std::vector<std::string> titles;
    for (int i = 0; i < alert.numberOfButtons(); ++i) titles.push_back(alert.buttonTitleAtIndex(i));
    EXPECT_EQ(titles, c.alertOrder);
    EXPECT_EQ(alert.cancelButtonIndex(), c.alertCancel);
    ActionSheet sheet("T", {}, c.cancel, c.destructive, c.others);
    // The vector is shared by both halves; left uncleared, the alert's titles would stand before
    // the sheet's.
    titles.clear();
    for (int i = 0; i < sheet.numberOfButtons(); ++i) titles.push_back(sheet.buttonTitleAtIndex(i));
    EXPECT_EQ(titles, c.sheetOrder);
    EXPECT_EQ(sheet.cancelButtonIndex(), c.sheetCancel);
    EXPECT_EQ(sheet.destructiveButtonIndex(), c.sheetDestructive);
  }
  // A sheet built button by button, its last button made the cancel one.
  ActionSheet built("T", {}, std::nullopt, std::nullopt, {});
  built.addButtonWithTitle("One");
  built.addButtonWithTitle("Two");
  // Adding a button returns its index, here 2 because "One" and "Two" took 0 and 1. That index is
  // passed straight on, so no position is written down twice.
  built.setCancelButtonIndex(built.addButtonWithTitle("Cancel"));
  EXPECT_EQ(built.cancelButtonIndex(), 2);
  EXPECT_EQ(built.firstOtherButtonIndex(), 0);
}

// The recorded list is compared as a whole, so a missing, extra or swapped callback fails the
// test. "Yes" is the only other button and follows cancel, hence index 1.
TEST_F(AlertTest, ATapTellsClickedThenDismissWhileCodeDismissesWithoutClicked) {
  auto alert = std::make_shared<AlertView>("Title", "Message", recorder, "No",
                                           std::vector<std::string>{"Yes"});
  alert->setTag(16);
  alert->show();
  EXPECT_EQ(t::topAlert(), alert);
  ASSERT_TRUE(t::pressAlertButton(*alert, "Yes"));
  EXPECT_EQ(recorder->calls,
            (std::vector<std::string>{"16 willPresent -1", "16 didPresent -1", "16 clicked 1",
                                      "16 willDismiss 1", "16 didDismiss 1"}));
  EXPECT_FALSE(alert->isVisible());
  EXPECT_TRUE(t::visibleAlerts().empty());

  recorder->calls.clear();
  // The same object is shown a second time: a dismissed alert can be reused and announces its
  // presentation again.
  alert->show();
  // Index 0 is reported as the reason of the dismissal, but no "clicked" line may appear. Although
  // animation is asked for, both dismiss callbacks are expected by the time the next line runs.
  alert->dismissWithClickedButtonIndexAnimated(0, true);
  EXPECT_EQ(recorder->calls, (std::vector<std::string>{"16 willPresent -1", "16 didPresent -1",
                                                       "16 willDismiss 0", "16 didDismiss 0"}));
}

TEST_F(AlertTest, AShownAlertLivesOnWithoutItsCreatorAndOutlivesItsDelegate) {
  // A weak pointer watches the alert without prolonging its life. The block below ends both strong
  // references of the test, to the alert and to its delegate, while the alert is still on screen.
  std::weak_ptr<AlertView> weak;
  {
    auto delegate = std::make_shared<Recorder>();
    auto alert = std::make_shared<AlertView>("Gone", "", delegate, "Ok");
    weak = alert;
    alert->show();
  }
  auto alert = weak.lock();
  ASSERT_TRUE(alert) << "shown alerts keep themselves alive";
  ASSERT_TRUE(t::pressAlertButton(*alert, 0)) << "a vanished delegate is not called";
  // The locked pointer is itself an owner and must go first, or the alert could not expire.
  alert.reset();
  EXPECT_TRUE(weak.expired());
}

// Nothing holds a shown alert but its window: an alert still open when its
// window goes (the program quitting) goes with it, its dimmed layer and
// buttons too; one shown without a key window opens a window of its own
// that closes, with everything in it, when the alert is dismissed.
TEST_F(AlertTest, AnOpenAlertGoesWithItsWindowAndItsOwnWindowWithIt) {
  // Weak pointers to the parts of one shown alert. expired() is true only when all of them are
  // gone, so a single leaked button is enough to fail the check.
  struct Held {
    std::weak_ptr<AlertView> alert;
    std::weak_ptr<View> host;
    std::weak_ptr<View> window;
    std::vector<std::weak_ptr<Button>> buttons;
    bool expired() const {
      bool all = alert.expired() && host.expired() && window.expired();
      for (const auto& b : buttons) all = all && b.expired();
      return all;
    }
  };
  // Shows an alert and gives back only weak pointers; the local owner ends with the lambda, which
  // leaves the alert to its window. Superview and window are read after show(), since it is
  // showing that puts the alert into them.
  const auto showAlert = [&] {
    auto alert = std::make_shared<AlertView>("Delete?", "", recorder, "Cancel",
                                             std::vector<std::string>{"Delete"});
    alert->show();
    EXPECT_TRUE(alert->window());
    return Held{alert,
                alert->superview()->self<View>(),
                alert->window()->self<View>(),
                {alert->buttonAtIndex(0), alert->buttonAtIndex(1)}};
  };

  // The first half uses the fixture's window, which is the key window at this point.
  const Held inKeyWindow = showAlert();
  EXPECT_EQ(inKeyWindow.window.lock(), window);
  // Both owners held by the fixture are dropped, and with the window the still open alert has to
  // go, without any dismissal.
  controller.reset();
  window.reset();
  EXPECT_TRUE(inKeyWindow.expired());
  EXPECT_TRUE(t::visibleAlerts().empty());

  // Precondition of the second half: with a key window left, the alert would appear in that one
  // and open none of its own.
  ASSERT_EQ(Application::sharedApplication().keyWindow(), nullptr);
  const Held inOwnWindow = showAlert();
  auto alert = inOwnWindow.alert.lock();
  ASSERT_TRUE(alert) << "its own window holds it";
  EXPECT_NE(inOwnWindow.window.lock(), nullptr);
  ASSERT_TRUE(t::pressAlertButton(*alert, "Cancel"));
  // Releases the test's own hold before the expiry is checked. The alert's own window is looked at
  // only after a pump, unlike the first half, where the reset alone is enough.
  alert.reset();
  t::pump();
  EXPECT_TRUE(inOwnWindow.expired());
  EXPECT_TRUE(t::visibleAlerts().empty());
}

// The button's state comes from Recorder's answer: the empty field has length 0, so Save starts
// disabled, and typing the three letters of "Zoo" makes the answer true.
TEST_F(AlertTest, TextInputAlertEnablesItsFirstOtherButtonThroughTheDelegate) {
  auto alert =
      std::make_shared<AlertView>("Name", "", recorder, "Cancel", std::vector<std::string>{"Save"});
  alert->setAlertViewStyle(AlertViewStyle::PlainTextInput);
  // The plain style has a single field, so index 1 yields null and not an error.
  EXPECT_FALSE(alert->textFieldAtIndex(1));
  alert->show();
  auto field = alert->textFieldAtIndex(0);
  ASSERT_TRUE(field);
  EXPECT_TRUE(field->isFirstResponder());
  EXPECT_FALSE(alert->buttonAtIndex(1)->isEnabled());
  ASSERT_TRUE(t::typeText(*field, "Zoo"));
  EXPECT_TRUE(alert->buttonAtIndex(1)->isEnabled());
  ASSERT_TRUE(t::pressAlertButton(*alert, "Save"));
  // The local pointer keeps the field usable after the dismissal, which must also have taken the
  // keyboard focus away.
  EXPECT_FALSE(field->isFirstResponder());
  auto login = std::make_shared<AlertView>("Login", "", recorder, "Cancel");
  // Setting the style is enough to create the fields; this alert is not shown at all.
  login->setAlertViewStyle(AlertViewStyle::LoginAndPasswordInput);
  ASSERT_TRUE(login->textFieldAtIndex(1));
  EXPECT_TRUE(login->textFieldAtIndex(1)->isSecureTextEntry());
}

TEST_F(AlertTest, AnAlertFitsBelowTheStatusBarAndScrollsATextTooLongForTheWindow) {
  std::string longText;
  // The sentence has 46 characters with its space, so the text comes to 3680; the tablet row
  // doubles it to overflow the larger window too.
  for (int i = 0; i < 80; ++i) longText += "Turn on the location services of your device. ";
  struct Case {
    const char* name;
    bool tablet;
    std::string message;
    bool scrolls;
  };
  // The tablet row stands last because useTablet() is not undone within the loop. Each pass shows
  // a new window, so the size in force at that moment applies.
  for (const Case& c :
       {Case{"phone, short", false, "Short.", false}, Case{"phone, long", false, longText, true},
        Case{"tablet, long", true, longText + longText, true}}) {
    SCOPED_TRACE(c.name);
    if (c.tablet) useTablet();
    window = showInWindow(std::make_shared<ViewController>());
    auto alert = std::make_shared<AlertView>("Help", c.message, recorder, "Ok");
    alert->show();
    window->layoutIfNeeded();
    // Converted to the window's coordinates, so that it can be compared with the window's bounds.
    // The box must begin at 30 or lower and end at least 10 before the bottom.
    const Rect box = alert->convertRectToView(alert->bounds(), nullptr);
    const Rect w = window->bounds();
    EXPECT_GE(box.y, 20 + 10) << "under the status bar";
    EXPECT_LE(box.maxY(), w.maxY() - 10) << "below the window's bottom";
    auto texts = alert->textScrollView();
    ASSERT_TRUE(texts);
    EXPECT_EQ(texts->isScrollEnabled(), c.scrolls);
    // Half a point of slack absorbs rounding. Both checks use the same flag: scrolling is enabled
    // exactly when the content is taller than its view.
    EXPECT_EQ(texts->contentSize().height > texts->bounds().height + 0.5, c.scrolls);
    // The button lies inside the alert, under the texts, whole.
    const Rect ok = alert->buttonAtIndex(0)->frame();
    EXPECT_GE(ok.y, texts->frame().maxY());
    EXPECT_LE(ok.maxY(), alert->bounds().height + 0.5);
    if (!c.scrolls) {
      EXPECT_LT(box.height, 200) << "a short alert is as tall as its text";
    }
    if (c.scrolls) {
      ASSERT_TRUE(window->writeSnapshot(
          outputFile(std::string("alert-long-") + (c.tablet ? "tablet" : "phone") + ".png")));
      // Before it is scrolled the texts end between two lines of the
      // message: no line is cut through at the texts' foot.
      auto message = t::findView<Label>(*texts, [&](Label& l) { return l.text() == c.message; });
      ASSERT_TRUE(message);
      // Height of the message visible before any scrolling: the height of the view less the part
      // above the message. If the view were 300 high and the message began at 40, 260 would show.
      const double shown = texts->bounds().height - message->frame().y;
      // Far taller than the text, so that only the line limit decides the measured height.
      const Rect all(0, 0, message->frame().width, 100000);
      int whole = 0;
      while (message->textRectForBoundsLimitedToNumberOfLines(all, whole + 1).height <=
             shown + 0.01)
        ++whole;
      EXPECT_GT(whole, 2);
      // The whole lines must fill the visible part to half a point. In the same example, 270 shown
      // would still give 13 lines and 260, and the 10 left over would be a cut line.
      EXPECT_NEAR(message->textRectForBoundsLimitedToNumberOfLines(all, whole).height, shown, 0.5)
          << "the foot of the texts cuts a line of the message";
      // The end of the text can be scrolled into view.
      const double end = texts->contentSize().height - texts->bounds().height;
      ASSERT_TRUE(t::dragScrollView(*texts, {0, -(end + 100)}));
      EXPECT_NEAR(texts->contentOffset().y, end, 1);
    }
    ASSERT_TRUE(t::pressAlertButton(*alert, "Ok"));
  }
}

// Each half of the alert must hold its title. "No thanks" stays the same in both rows, so the
// other title alone decides between the two layouts.
TEST_F(AlertTest, TwoButtonsStandSideBySideOnlyWhenBothTitlesFitTheirHalves) {
  struct Case {
    const char* other;
    bool sideBySide;
  };
  for (const Case& c : {Case{"Yes", true}, Case{"Yes, show me tips", false}}) {
    SCOPED_TRACE(c.other);
    auto alert = std::make_shared<AlertView>("Tips?", "", recorder, "No thanks",
                                             std::vector<std::string>{c.other});
    alert->show();
    window->layoutIfNeeded();
    const Rect cancel = alert->buttonAtIndex(0)->frame();
    const Rect other = alert->buttonAtIndex(1)->frame();
    if (c.sideBySide) {
      EXPECT_EQ(cancel.y, other.y);
      EXPECT_LT(cancel.x, other.x) << "the cancel button on the left";
    } else {
      // Stacked as for three buttons: the other above, the cancel button last.
      EXPECT_EQ(other.width, cancel.width);
      // Stacked buttons touch: one begins exactly where the other ends.
      EXPECT_EQ(cancel.y, other.maxY());
      EXPECT_LE(cancel.maxY(), alert->bounds().height + 0.5);
    }
    ASSERT_TRUE(t::pressAlertButton(*alert, "No thanks"));
  }
}

// The sheet must end 8 points above the bottom of the window, at 560 of 568. "Go online" is the
// destructive button at index 0 and Cancel follows at 1, so a tap outside reports 1. The list
// begins with "clicked" because Recorder notes no presentation of sheets.
TEST_F(AlertTest, PhoneSheetRisesFromTheBottomAndAnOutsideTapCancels) {
  auto sheet = std::make_shared<ActionSheet>("This feature needs Internet access.", recorder,
                                             "Cancel", "Go online");
  sheet->setTag(101);
  sheet->showInView(*controller->view());
  EXPECT_EQ(t::topActionSheet(), sheet);
  const Rect f = sheet->frame();
  EXPECT_NEAR(f.maxY(), 568 - 8, 0.5);
  ASSERT_TRUE(t::tapOutsideActionSheet(*sheet));
  EXPECT_EQ(recorder->calls,
            (std::vector<std::string>{"101 clicked 1", "101 willDismiss 1", "101 didDismiss 1"}));
  // Cleared so that front() is the first call of the second showing.
  recorder->calls.clear();
  sheet->showInView(*controller->view());
  ASSERT_TRUE(t::pressActionSheetButton(*sheet, "Go online"));
  EXPECT_EQ(recorder->calls.front(), "101 clicked 0");
}

TEST_F(AlertTest, TabletSheetShowsBesideItsAnchorWithoutACancelButton) {
  useTablet();
  // SetUp made its window before the switch to the tablet, so the controller is shown again in a
  // new one.
  window = showInWindow(controller);
  auto toolbar = std::make_shared<Toolbar>(Rect(0, 980, 768, 44));
  controller->view()->addSubview(toolbar);
  auto sheet = std::make_shared<ActionSheet>("", recorder, "Cancel", "Open in Safari");
  sheet->showFromToolbar(*toolbar);
  EXPECT_LT(sheet->frame().maxY(), 980) << "above the toolbar";
  // The cancel button is hidden but keeps its index, which is why the tap outside can still report
  // 1.
  EXPECT_TRUE(sheet->buttonAtIndex(1)->isHidden());
  EXPECT_FALSE(t::pressActionSheetButton(*sheet, "Cancel"));
  ASSERT_TRUE(t::tapOutsideActionSheet(*sheet));
  EXPECT_EQ(recorder->calls.front(), "0 clicked 1") << "outside counts as the cancel button";
}

// A shown sheet is held by its window alone: it lives on without its creator
// until a tap dismisses it, and one still open when its window goes (the
// program quitting) goes with it, its layer and buttons too.
TEST_F(AlertTest, AnOpenSheetLivesOnWithItsWindowAndGoesWithIt) {
  // Like the alert's bookkeeping, but without the window: these sheets appear in the fixture's
  // window, which showSheet checks directly.
  struct Held {
    std::weak_ptr<ActionSheet> sheet;
    std::weak_ptr<View> host;
    std::vector<std::weak_ptr<Button>> buttons;
    bool expired() const {
      bool all = sheet.expired() && host.expired();
      for (const auto& b : buttons) all = all && b.expired();
      return all;
    }
  };
  struct Case {
    const char* name;
    bool tablet;
    const char* tap;  // the button tapped, or null for a tap outside
  };
  for (const Case& c :
       {Case{"phone, button", false, "Go online"}, Case{"phone, outside", false, nullptr},
        Case{"tablet, button", true, "Go online"}, Case{"tablet, outside", true, nullptr}}) {
    SCOPED_TRACE(c.name);
    if (c.tablet) useTablet();
    // Made anew in each pass, since the end of the pass before has dropped both.
    controller = std::make_shared<ViewController>();
    window = showInWindow(controller);
    auto toolbar = std::make_shared<Toolbar>(
        Rect(0, window->bounds().height - 44, window->bounds().width, 44));
    controller->view()->addSubview(toolbar);
    const auto showSheet = [&] {
      auto sheet = std::make_shared<ActionSheet>("This feature needs Internet access.", recorder,
                                                 "Cancel", "Go online");
      if (c.tablet)
        sheet->showFromToolbar(*toolbar);
      else
        sheet->showInView(*controller->view());
      EXPECT_EQ(sheet->window(), window.get());
      return Held{sheet,
                  sheet->superview()->self<View>(),
                  {sheet->buttonAtIndex(0), sheet->buttonAtIndex(1)}};
    };

    const Held tapped = showSheet();
    auto sheet = tapped.sheet.lock();
    ASSERT_TRUE(sheet) << "its window holds it";
    EXPECT_EQ(t::topActionSheet(), sheet);
    // The recorder serves all the passes, so older lines are removed first.
    recorder->calls.clear();
    if (c.tap) {
      ASSERT_TRUE(t::pressActionSheetButton(*sheet, c.tap));
    } else {
      ASSERT_TRUE(t::tapOutsideActionSheet(*sheet));
    }
    sheet.reset();
    // The tapped button "Go online" has index 0; a tap outside counts as cancel, index 1. The tag
    // was not set and reads 0.
    EXPECT_EQ(recorder->calls.back(), std::string("0 didDismiss ") + (c.tap ? "0" : "1"));
    EXPECT_TRUE(tapped.expired()) << "dismissed, nothing holds it";

    // A second sheet is left open on purpose. Dropping controller, toolbar and window, and no tap,
    // has to end it.
    const Held open = showSheet();
    EXPECT_FALSE(open.expired());
    controller.reset();
    toolbar.reset();
    window.reset();
    EXPECT_TRUE(open.expired());
    EXPECT_TRUE(t::visibleActionSheets().empty());
  }
}

}  // namespace
}  // namespace uitest
