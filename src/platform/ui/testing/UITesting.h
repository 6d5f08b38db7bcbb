#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/View.h"

namespace ui {
class ActionSheet;
class AlertView;
class BarButtonItem;
class CollectionView;
class NavigationController;
class ScrollView;
class SearchBar;
class SegmentedControl;
class Slider;
class Switch;
class TableView;
class TextField;
class TextView;
class ViewController;
class WebView;
class Window;
}  // namespace ui

// Helpers for tests that drive screens the way a user would. Taps, typing and
// gestures go through the window (hit testing, touches, gesture recognisers,
// controls), so a hidden, covered or disabled view cannot be tapped. Every
// action lays the window out first. Each returns false, with one logged line
// saying why, when the action could not be done. Main thread.
namespace ui::testing {

// Views in the tree below `root` (itself included), depth first.
template <class T = View>
std::vector<std::shared_ptr<T>> findViews(View& root,
                                          const std::function<bool(T&)>& predicate = nullptr) {
  std::vector<std::shared_ptr<T>> found;
  std::vector<std::shared_ptr<View>> stack;
  if (auto self = root.self<View>()) stack.push_back(self);
  while (!stack.empty()) {
    auto v = stack.back();
    stack.pop_back();
    if (auto t = std::dynamic_pointer_cast<T>(v); t && (!predicate || predicate(*t))) {
      found.push_back(t);
    }
    const auto& subs = v->subviews();
    for (auto it = subs.rbegin(); it != subs.rend(); ++it) stack.push_back(*it);
  }
  return found;
}

template <class T = View>
std::shared_ptr<T> findView(View& root, const std::function<bool(T&)>& predicate = nullptr) {
  auto all = findViews<T>(root, predicate);
  return all.empty() ? nullptr : all.front();
}

std::shared_ptr<View> findViewWithTag(View& root, int tag);
// A view showing this text: a label, a button's title, a text field's text or
// placeholder, a text view's text, a search bar's text or placeholder.
std::shared_ptr<View> findViewWithText(View& root, std::string_view text);
std::shared_ptr<View> findViewWithAccessibilityLabel(View& root, std::string_view label);
// The text a view shows in the sense of findViewWithText ("" for others).
std::string textOf(const View& view);
// In a visible window, and neither it nor an ancestor hidden or transparent.
bool isOnScreen(const View& view);
// What the screen shows in words: the non-empty texts of the views under
// `root` (labels, buttons' titles, text fields, text views, search bars, the
// segments of segmented controls, the texts that views drawing their own say
// they draw through ui::DrawnTexts) in tree order, leaving out views that are
// hidden, transparent, not in a window or wholly outside it.
std::vector<std::string> textsOnScreen(View& root);

// Back to a fresh kit between tests: dismisses the alerts, action sheets and
// popovers on screen, resets the application object (idiom phone, scale 2)
// and the application-wide looks, and turns animations on.
void resetForTesting();

// A new window of the screen's size with `root` as its root view
// controller, made the visible key window and laid out.
std::shared_ptr<Window> showInWindow(const std::shared_ptr<ViewController>& root);
// The key window (the last visible window when none is key), or null.
Window* keyWindow();
// Runs the main run loop's ready work and lays out every window.
void pump();
// Pumps the main run loop until the condition holds or the time-out (real
// seconds) passes; then lays the windows out. Returns the condition.
bool pumpUntil(const std::function<bool()>& condition, double timeoutSeconds = 5);

// Why the last action below that failed did (each failure is also logged).
std::string lastFailure();

// Taps the middle of a view (a view outside every window: a control sends
// its touch-up-inside actions directly, other views cannot be tapped).
bool tap(View& view);
bool tapAtPoint(Window& window, const Point& pointInWindow);
// A bar button item shown on a bar (its view is tapped).
bool tapBarItem(const BarButtonItem& item);
bool tapBackButton(NavigationController& navigationController);
// Selects a row by a tap (scrolling it into view first); a table outside
// every window is asked to select it directly.
bool selectRow(TableView& table, const IndexPath& indexPath);
bool tapAccessoryButton(TableView& table, const IndexPath& indexPath);
// Swipes a row and taps its delete button.
bool deleteRow(TableView& table, const IndexPath& indexPath);
bool selectItem(CollectionView& collection, const IndexPath& indexPath);
bool selectSegment(SegmentedControl& control, int index);
bool toggleSwitch(Switch& control);
bool slideTo(Slider& slider, double value);

// Alerts and action sheets on screen, the newest last.
std::vector<std::shared_ptr<AlertView>> visibleAlerts();
std::shared_ptr<AlertView> topAlert();
bool pressAlertButton(AlertView& alert, int buttonIndex);
bool pressAlertButton(AlertView& alert, std::string_view title);
std::vector<std::shared_ptr<ActionSheet>> visibleActionSheets();
std::shared_ptr<ActionSheet> topActionSheet();
bool pressActionSheetButton(ActionSheet& sheet, int buttonIndex);
bool pressActionSheetButton(ActionSheet& sheet, std::string_view title);
bool tapOutsideActionSheet(ActionSheet& sheet);
// Taps the key window outside the popover shown last.
bool tapOutsidePopover();

// Gives the input the focus (by a tap when it is on screen) and types the
// text one character at a time, as the keyboard would.
bool typeText(TextField& field, std::string_view text);
bool typeText(TextView& view, std::string_view text);
bool typeText(SearchBar& bar, std::string_view text);
bool pressReturn(TextField& field);
bool pressSearch(SearchBar& bar);
// Deletes the text backwards, one character at a time.
bool clearText(TextField& field);

// Gestures on the middle of a view.
bool tapWithGesture(View& view, int taps, int touches);
// Holds a finger down for `seconds` (the main run loop's timers see the time
// pass: a virtual clock installed by the test moves, else one is installed
// for the press).
bool longPress(View& view, double seconds);
// The same gestures at a point of a window (window coordinates): `taps`
// taps 0.1 s apart with `touches` fingers 20 points apart in a row
// centred on the point, and a press held for `seconds`.
bool tapWithGestureAtPoint(Window& window, const Point& pointInWindow, int taps, int touches);
bool longPressAtPoint(Window& window, const Point& pointInWindow, double seconds);
bool pan(View& view, const Point& translation, int steps = 5);
bool pinch(View& view, double scale, int steps = 5);
// A finger drag of a scroll view's content, then the lift.
bool dragScrollView(ScrollView& scrollView, const Point& translation, bool decelerate = false);

// Web views. Follows the first link of the page whose text (or, failing
// that, whose URL) is `linkTextOrURL`, by a tap on it (through the window
// when the view is in one); false when the page has no such link in sight.
bool followLink(WebView& webView, std::string_view linkTextOrURL);
// As the page would: the page asks for a URL (a frame, a refresh, a script
// of a real browser), relative to the page's.
void pageRequestsURL(WebView& webView, const std::string& url);
// Pumps until the web view has no load running and its page is not being
// laid out again (or the time-out passes).
bool waitForPage(WebView& webView, double timeoutSeconds = 20);
// Pumps until the page shown has every picture it will get and is laid out
// for them (or the time-out passes): a page finishes before its pictures
// arrive.
bool waitForPictures(WebView& webView, double timeoutSeconds = 20);
// How many pages the process has parsed and laid out so far, how many of
// those parses and layouts ran on the main thread, and how many parsed pages
// are alive now.
struct WebPageCounts {
  long long parses = 0;
  long long layouts = 0;
  long long onMainThread = 0;
  long long alive = 0;
};
WebPageCounts webPageCounts();

// Pumps the main run loop until every view below `root` that is backed by a
// tiled layer has drawn all its tiles in sight, or the time-out (real
// seconds) passes. False (with a logged line) on time-out.
bool waitForTiles(View& root, double timeoutSeconds = 10);

}  // namespace ui::testing
