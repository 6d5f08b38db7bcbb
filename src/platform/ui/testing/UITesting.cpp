/*
 * Drives a user interface from test code the way a person would: it finds views, taps, drags,
 * types and waits. With a window, taps and gestures go in as timestamped touches after a layout
 * and a hit test, so a covered or hidden view fails instead of responding; several helpers call
 * the control or table directly when there is no window. Timestamps are computed from the base
 * clock rather than waited for. Refused actions mostly go through one helper that logs the reason,
 * keeps it for lastFailure() and returns false. Work posted to the main run loop runs only when a
 * pump or wait helper is called.
 */
#include "platform/ui/testing/UITesting.h"

#include <algorithm>
#include <cmath>
#include <typeinfo>

#include "platform/base/Clock.h"
#include "platform/base/Log.h"
#include "platform/base/RunLoop.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Appearance.h"
#include "platform/ui/Application.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/BarItemView.h"
#include "platform/ui/Button.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/CollectionViewCell.h"
#include "platform/ui/DrawnTexts.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PopoverController.h"
#include "platform/ui/PopoverHost.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/SearchBar.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"
#include "platform/ui/TiledLayer.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/WebPage.h"
#include "platform/ui/WebView.h"
#include "platform/ui/Window.h"

namespace ui::testing {

namespace {

// Seconds between the finger down and finger up timestamps of a tap. It only stamps the touches;
// nothing sleeps for it.
constexpr double kTapDuration = 0.05;

// A function-local static is built on first use, so it is ready however early a helper fails. The
// text stays until the next failure replaces it; a later success does not clear it.
std::string& lastFailureText() {
  static std::string text;
  return text;
}

// Returns false in every case, so a caller can log, record and leave with a single return
// statement.
bool fail(const std::string& why) {
  base::logWarning("ui.testing") << why;
  lastFailureText() = why;
  return false;
}

// Layout is otherwise put off until the next run loop pass. Running it after an action lets the
// caller read final frames at once.
void layoutWindows() {
  for (Window* w : Application::sharedApplication().windows()) w->layoutIfNeeded();
}

// Reads the replaceable base clock, so touch timestamps agree with a virtual clock when a test has
// installed one.
double now() {
  return base::clock().now();
}

// The middle of a view's bounds in its window's coordinates.
Point centerInWindow(const View& view) {
  // Bounds are in the view's own coordinates, which need not start at zero, hence midX and midY
  // rather than half the size. A null target view means window coordinates here and in the helpers
  // below.
  const Rect b = view.bounds();
  return view.convertPointToView({b.midX(), b.midY()}, nullptr);
}

// Whether a touch at the point reaches `target` (or a view inside it).
bool reaches(Window& window, const Point& p, const View& target) {
  auto hit = window.hitTestWithEvent(window.convertPointFromView(p, nullptr));
  return hit && hit->isDescendantOfView(&target);
}

// When the window refuses the first touch no sequence has started, so no end is sent. Pending
// multi-tap gestures are left waiting; the caller decides when to flush them, which is what lets
// several calls add up to a double tap.
bool tapPoints(Window& window, const std::vector<Point>& points, double start) {
  if (!window.injectTouchesBegan(points, start)) return false;
  window.injectTouchesEnded(start + kTapDuration);
  return true;
}

// Splits UTF-8 into one string per code point, so that text can be inserted a character at a time,
// as from a keyboard. A base letter and a combining accent come out as two entries.
std::vector<std::string> codePoints(std::string_view text) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    // The lead byte gives the length: "é" is C3 A9, and C3 lies between C0 and E0, so two bytes
    // are taken. A stray continuation byte, below C0, goes out alone.
    std::size_t n = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    // A sequence cut off at the end of the text is shortened to the bytes that are left, so i
    // never passes the size.
    n = std::min(n, text.size() - i);
    out.emplace_back(text.substr(i, n));
    i += n;
  }
  return out;
}

// Makes a text input first responder: a tap when it is on screen, else directly.
bool focus(View& input) {
  if (input.isFirstResponder()) return true;
  // The result of the tap is ignored on purpose: a covered input still gets the focus from the
  // direct call below, and only the final responder state decides.
  if (isOnScreen(input)) tap(input);
  if (!input.isFirstResponder()) input.becomeFirstResponder();
  return input.isFirstResponder();
}

}  // namespace

std::string lastFailure() {
  return lastFailureText();
}

// Finding ------------------------------------------------------------------

std::shared_ptr<View> findViewWithTag(View& root, int tag) {
  return findView<View>(root, [tag](View& v) { return v.tag() == tag; });
}

// Gives the text a person would read on the view, so an empty text field or search bar answers
// with its placeholder. Other kinds of view give an empty string.
std::string textOf(const View& view) {
  if (auto* l = dynamic_cast<const Label*>(&view)) return l->text();
  if (auto* b = dynamic_cast<const Button*>(&view)) return b->currentTitle();
  if (auto* f = dynamic_cast<const TextField*>(&view)) {
    return f->text().empty() ? f->placeholder() : f->text();
  }
  if (auto* t = dynamic_cast<const TextView*>(&view)) return t->text();
  if (auto* s = dynamic_cast<const SearchBar*>(&view)) {
    return s->text().empty() ? s->placeholder() : s->text();
  }
  return {};
}

// The match is exact and compares the whole text. Because textOf falls back to placeholders, an
// empty field can be found by its placeholder, but no longer once something is typed.
std::shared_ptr<View> findViewWithText(View& root, std::string_view text) {
  return findView<View>(root, [text](View& v) {
    // A button's own label is found through the button.
    if (dynamic_cast<Label*>(&v) && dynamic_cast<Button*>(v.superview())) return false;
    return textOf(v) == text;
  });
}

std::shared_ptr<View> findViewWithAccessibilityLabel(View& root, std::string_view label) {
  return findView<View>(root, [label](View& v) { return v.accessibilityLabel() == label; });
}

// Checks visibility only, not position: a view scrolled out of the window still counts. One hidden
// or nearly transparent ancestor (alpha 0.01 or less) is enough to hide everything below it.
bool isOnScreen(const View& view) {
  Window* w = view.window();
  if (!w) return false;
  for (const View* v = &view; v; v = v->superview()) {
    if (v->isHidden() || v->alpha() <= 0.01) return false;
  }
  return true;
}

std::vector<std::string> textsOnScreen(View& root) {
  std::vector<std::string> texts;
  for (const auto& view : findViews<View>(root)) {
    if (!isOnScreen(*view)) continue;
    const Window* window = view->window();
    // Being unhidden is not enough here: a view whose rectangle lies wholly outside the window is
    // left out. One that is partly inside gives its full text.
    const Rect inWindow = view->convertRectToView(view->bounds(), nullptr);
    if (window && !inWindow.intersects(window->bounds())) continue;
    // A segmented control has several titles and textOf knows none of them, so they are read from
    // the control in index order.
    if (const auto* segments = dynamic_cast<const SegmentedControl*>(view.get())) {
      for (int i = 0; i < segments->numberOfSegments(); ++i) {
        std::string title = segments->titleForSegmentAtIndex(i);
        if (!title.empty()) texts.push_back(std::move(title));
      }
      continue;
    }
    std::string text = textOf(*view);
    if (!text.empty()) texts.push_back(std::move(text));
    // Some views paint strings themselves instead of using labels. They report these through
    // DrawnTexts, and the strings are added after the view's own text.
    if (const auto* drawing = dynamic_cast<const DrawnTexts*>(view.get())) {
      for (std::string& drawn : drawing->drawnTexts()) {
        if (!drawn.empty()) texts.push_back(std::move(drawn));
      }
    }
  }
  return texts;
}

// Takes down alerts, sheets and popovers first, without animation so that none is left half
// dismissed, and only then resets the appearance and application state. The index -1 stands for no
// button.
void resetForTesting() {
  for (auto& a : AlertView::visibleAlerts()) a->dismissWithClickedButtonIndexAnimated(-1, false);
  for (auto& s : ActionSheet::visibleActionSheets())
    s->dismissWithClickedButtonIndexAnimated(-1, false);
  for (auto& p : PopoverController::visiblePopovers()) p->dismissPopoverAnimated(false);
  View::setAnimationsEnabled(true);
  Appearance::resetForTesting();
  Application::sharedApplication().resetForTesting();
}

// The window is laid out before it is returned, so frames can be read straight away. Keep the
// returned pointer for as long as the window is needed: the application lists its windows as plain
// pointers.
std::shared_ptr<Window> showInWindow(const std::shared_ptr<ViewController>& root) {
  auto window = std::make_shared<Window>(Screen::mainScreen().bounds());
  window->setRootViewController(root);
  window->makeKeyAndVisible();
  window->layoutIfNeeded();
  return window;
}

Window* keyWindow() {
  auto& app = Application::sharedApplication();
  if (Window* k = app.keyWindow()) return k;
  const auto windows = app.windows();
  // With no key window, the search runs from the back of the list, so the last listed window that
  // is not hidden wins.
  for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
    if (!(*it)->isHidden()) return *it;
  }
  return nullptr;
}

// Layout comes second because the tasks that just ran may have changed views.
void pump() {
  base::RunLoop::main().pump();
  layoutWindows();
}

// Windows are laid out before each check, so the condition may look at frames and cells, and once
// more at the end, also after a time-out. Returns false when the time runs out first.
bool pumpUntil(const std::function<bool()>& condition, double timeoutSeconds) {
  const bool ok = base::RunLoop::main().runUntil(
      [&] {
        layoutWindows();
        return condition();
      },
      timeoutSeconds);
  layoutWindows();
  return ok;
}

// Taps -----------------------------------------------------------------------

bool tapAtPoint(Window& window, const Point& p) {
  window.layoutIfNeeded();
  const bool ok = tapPoints(window, {p}, now());
  // Without this a single-tap gesture could go on waiting to see whether a second tap follows, and
  // its action would not have run when the helper returns.
  window.flushPendingGestures();
  return ok ||
         fail("nothing takes a tap at (" + std::to_string(p.x) + ", " + std::to_string(p.y) + ")");
}

bool tap(View& view) {
  Window* window = view.window();
  if (!window) {
    // With no window there is nothing to hit-test, so a control gets the two events of a complete
    // tap directly. The enabled state has to be checked by hand, as no touch handling does it on
    // this path.
    if (auto* control = dynamic_cast<Control*>(&view)) {
      if (!control->isEnabled()) return fail("tap on a disabled control");
      control->sendActionsForControlEvents(kControlEventTouchDown | kControlEventTouchUpInside);
      return true;
    }
    return fail("tap on a view that is in no window");
  }
  window->layoutIfNeeded();
  if (!isOnScreen(view)) return fail("tap on a view that is not on screen");
  const Point p = centerInWindow(view);
  // Something else may lie over the centre, such as an alert or another view. Tapping anyway would
  // press that instead, so the helper stops and names the type that would have been reached.
  if (!reaches(*window, p, view)) {
    auto hit = window->hitTestWithEvent(window->convertPointFromView(p, nullptr));
    const View* reached = hit.get();
    return fail(std::string("a tap on the view reaches ") +
                (reached ? typeid(*reached).name() : "nothing") + " instead");
  }
  const bool ok = tapPoints(*window, {p}, now());
  window->flushPendingGestures();
  layoutWindows();
  return ok;
}

bool tapBarItem(const BarButtonItem& item) {
  auto v = item.displayView();
  if (!v || !v->window()) return fail("the bar button item is not shown on a bar");
  return tap(*v);
}

bool tapBackButton(NavigationController& nav) {
  // Laying out first brings the bar up to date after a push or pop, before it is asked for its
  // back button.
  nav.view()->layoutIfNeeded();
  auto back = nav.navigationBar()->backButtonView();
  if (!back) return fail("the navigation bar shows no back button");
  return tap(*back);
}

// Selects a row by a tap on its cell, or through the table's own entry point when there is no
// window. The row is checked against the counts first, so a stale index path gives a failure and
// not a lookup past the end.
bool selectRow(TableView& table, const IndexPath& ip) {
  if (ip.section >= table.numberOfSections() || ip.row >= table.numberOfRowsInSection(ip.section)) {
    return fail("select a row that the table does not have");
  }
  Window* window = table.window();
  if (!window) {
    table.userSelectRowAtIndexPath(ip);
    return true;
  }
  // The order matters: the table has cells only for rows in sight, so it must scroll and lay out
  // before the cell is asked for.
  table.scrollToRowAtIndexPathAtScrollPositionAnimated(ip, TableViewScrollPosition::None, false);
  window->layoutIfNeeded();
  auto cell = table.cellForRowAtIndexPath(ip);
  if (!cell) return fail("the row has no cell on screen");
  if (!isOnScreen(*cell)) return fail("the row's cell is not on screen");
  // A point of the row that no control inside it takes.
  const Rect b = cell->bounds();
  // Fractions of the cell's width, tried in this order at mid height. For a 320-point cell the
  // tries are x = 96, 160, 32, 224 and 16, until one is free of controls.
  for (double fx : {0.3, 0.5, 0.1, 0.7, 0.05}) {
    const Point p = cell->convertPointToView({b.x + b.width * fx, b.midY()}, nullptr);
    auto hit = window->hitTestWithEvent(window->convertPointFromView(p, nullptr));
    if (!hit || !hit->isDescendantOfView(cell.get())) continue;
    bool inControl = false;
    // Walks from the hit view up to the cell, the cell itself excluded. Any control on the way
    // would take the tap for itself, so the point is passed over.
    for (View* v = hit.get(); v && v != cell.get(); v = v->superview()) {
      inControl = inControl || dynamic_cast<Control*>(v) != nullptr;
    }
    if (inControl) continue;
    const bool ok = tapPoints(*window, {p}, now());
    window->flushPendingGestures();
    layoutWindows();
    return ok;
  }
  return fail("no point of the row takes a tap");
}

bool tapAccessoryButton(TableView& table, const IndexPath& ip) {
  table.scrollToRowAtIndexPathAtScrollPositionAnimated(ip, TableViewScrollPosition::None, false);
  auto cell = table.cellForRowAtIndexPath(ip);
  if (!cell) return fail("the row has no cell on screen");
  auto button = cell->accessoryButton();
  if (!button) return fail("the row has no detail button");
  if (!table.window()) {
    table.userTappedAccessoryButton(ip);
    return true;
  }
  return tap(*button);
}

// Deletes in two steps, as a person does: bring out the delete button, by the editing control when
// the table is editing and by a swipe otherwise, then press it. Confirming is what asks the table
// to delete.
bool deleteRow(TableView& table, const IndexPath& ip) {
  if (table.window())
    table.scrollToRowAtIndexPathAtScrollPositionAnimated(ip, TableViewScrollPosition::None, false);
  if (table.isEditing()) {
    auto cell = table.cellForRowAtIndexPath(ip);
    if (!cell || !cell->editingControl()) return fail("the row shows no editing control");
    if (table.window()) {
      // tap() has already recorded its reason, so this returns a plain false and keeps that text.
      if (!tap(*cell->editingControl())) return false;
    } else {
      table.userTappedEditingControl(ip);
    }
  } else if (!table.userSwipedToDeleteRow(ip)) {
    return fail("the row cannot be swiped to delete");
  }
  // The cell is looked up again because the first step changed the row, and the delete button is
  // expected only from now on.
  auto cell = table.cellForRowAtIndexPath(ip);
  if (!cell || !cell->deleteConfirmationButton()) return fail("the row shows no delete button");
  if (!table.window()) {
    table.userTappedDeleteConfirmation(ip);
    return true;
  }
  return tap(*cell->deleteConfirmationButton());
}

bool selectItem(CollectionView& collection, const IndexPath& ip) {
  if (!collection.window()) {
    collection.userSelectItemAtIndexPath(ip);
    return true;
  }
  collection.scrollToItemAtIndexPathAtScrollPositionAnimated(ip, kCollectionViewScrollPositionNone,
                                                             false);
  auto cell = collection.cellForItemAtIndexPath(ip);
  if (!cell) return fail("the item has no cell on screen");
  return tap(*cell);
}

// Aims at the middle of the segment rather than using tap(), which hits the middle of the whole
// control: with three equal segments that would be the second one whatever the index.
bool selectSegment(SegmentedControl& control, int index) {
  if (index < 0 || index >= control.numberOfSegments()) return fail("no such segment");
  Window* window = control.window();
  if (!window) {
    control.userTappedSegment(index);
    return true;
  }
  window->layoutIfNeeded();
  const Rect r = control.rectForSegmentAtIndex(index);
  const Point p = control.convertPointToView({r.midX(), r.midY()}, nullptr);
  if (!isOnScreen(control) || !reaches(*window, p, control)) {
    return fail("the segmented control is not on screen");
  }
  return tapPoints(*window, {p}, now());
}

bool toggleSwitch(Switch& control) {
  if (!control.window()) {
    if (!control.isEnabled()) return fail("the switch is disabled");
    // The value is set before the action is sent, so a handler that reads the switch sees the new
    // state.
    control.setOn(!control.isOn());
    control.sendActionsForControlEvents(kControlEventValueChanged);
    return true;
  }
  return tap(control);
}

// Drags from the position of the current value to that of the wanted one. True means that the drag
// was delivered; where the value ends up is for the slider's own tracking to decide.
bool slideTo(Slider& slider, double value) {
  Window* window = slider.window();
  if (!window) {
    slider.setValue(value);
    slider.sendActionsForControlEvents(kControlEventValueChanged);
    return true;
  }
  window->layoutIfNeeded();
  const Rect b = slider.bounds();
  const Point from =
      slider.convertPointToView({slider.xForValue(slider.value()), b.midY()}, nullptr);
  const Point to = slider.convertPointToView({slider.xForValue(value), b.midY()}, nullptr);
  if (!isOnScreen(slider) || !reaches(*window, from, slider))
    return fail("the slider is not on screen");
  const double t = now();
  window->injectTouchesBegan({from}, t);
  window->injectTouchesMoved({to}, t + 0.1);
  window->injectTouchesEnded(t + 0.2);
  return true;
}

// Alerts and sheets ----------------------------------------------------------

std::vector<std::shared_ptr<AlertView>> visibleAlerts() {
  return AlertView::visibleAlerts();
}

// The last alert in the list is taken as the top one; null when none is shown.
std::shared_ptr<AlertView> topAlert() {
  auto all = AlertView::visibleAlerts();
  return all.empty() ? nullptr : all.back();
}

bool pressAlertButton(AlertView& alert, int index) {
  if (!alert.isVisible()) return fail("the alert is not shown");
  auto button = alert.buttonAtIndex(index);
  if (!button) return fail("the alert has no button " + std::to_string(index));
  return tap(*button);
}

// The first button with exactly this title is pressed, so with duplicate titles the lower index
// wins.
bool pressAlertButton(AlertView& alert, std::string_view title) {
  for (int i = 0; i < alert.numberOfButtons(); ++i) {
    if (alert.buttonTitleAtIndex(i) == title) return pressAlertButton(alert, i);
  }
  return fail("the alert has no button titled " + std::string(title));
}

std::vector<std::shared_ptr<ActionSheet>> visibleActionSheets() {
  return ActionSheet::visibleActionSheets();
}

std::shared_ptr<ActionSheet> topActionSheet() {
  auto all = ActionSheet::visibleActionSheets();
  return all.empty() ? nullptr : all.back();
}

bool pressActionSheetButton(ActionSheet& sheet, int index) {
  if (!sheet.isVisible()) return fail("the action sheet is not shown");
  auto button = sheet.buttonAtIndex(index);
  if (!button) return fail("the action sheet has no button " + std::to_string(index));
  // A sheet can have a button that it keeps hidden. Telling this apart from a missing index gives
  // a clearer reason than the general one from tap().
  if (button->isHidden())
    return fail("the action sheet does not show button " + std::to_string(index));
  return tap(*button);
}

bool pressActionSheetButton(ActionSheet& sheet, std::string_view title) {
  for (int i = 0; i < sheet.numberOfButtons(); ++i) {
    if (sheet.buttonTitleAtIndex(i) == title) return pressActionSheetButton(sheet, i);
  }
  return fail("the action sheet has no button titled " + std::string(title));
}

bool tapOutsideActionSheet(ActionSheet& sheet) {
  if (!sheet.isVisible() || !sheet.superview()) return fail("the action sheet is not shown");
  Window* window = sheet.window();
  if (!window) return fail("the action sheet is in no window");
  const Rect f = sheet.convertRectToView(sheet.bounds(), nullptr);
  // Picks the middle of the free band above the sheet, or of the one below when 30 points or less
  // are free above. A sheet at y = 600 is tapped at y = 300; one from 20 to 500 in a 700-point
  // window at y = 600.
  const Point p = f.y > 30 ? Point{f.midX(), f.y / 2}
                           : Point{f.midX(), (f.maxY() + window->bounds().height) / 2};
  return tapAtPoint(*window, p);
}

bool tapOutsidePopover() {
  Window* window = keyWindow();
  if (!window) return fail("no key window");
  std::shared_ptr<PopoverHost> host;
  for (auto& sub : window->subviews()) {
    // There is no early exit, so with several popovers the last subview, the frontmost one, is
    // used.
    if (auto h = std::dynamic_pointer_cast<PopoverHost>(sub)) host = h;
  }
  if (!host) return fail("no popover is shown");
  const Rect bubble = host->bubbleFrame();
  const Rect b = window->bounds();
  // The widest free band beside the bubble.
  std::vector<Point> candidates = {{b.midX(), (bubble.maxY() + b.maxY()) / 2},
                                   {b.midX(), bubble.y / 2},
                                   {bubble.x / 2, b.midY()},
                                   {(bubble.maxX() + b.maxX()) / 2, b.midY()}};
  for (const Point& p : candidates) {
    // The negative inset grows the bubble by 15 points on each side, to keep clear of its edge.
    // With the bubble ending at 740 in a 768-point window, the point below is at 754, inside the
    // grown 755, so the next candidate is tried.
    if (bubble.insetBy(-15, -15).contains(p) || !b.contains(p)) continue;
    auto hit = window->hitTestWithEvent(p);
    // Only a hit on the host itself counts: a hit on a view inside it or on something above it
    // would not be a tap outside.
    if (hit.get() == host.get()) return tapAtPoint(*window, p);
  }
  return fail("no point outside the popover takes a tap");
}

// Text -------------------------------------------------------------------------

bool typeText(TextField& field, std::string_view text) {
  if (!focus(field)) return fail("the text field does not take the focus");
  for (const auto& c : codePoints(text)) field.insertText(c);
  layoutWindows();
  return true;
}

bool typeText(TextView& view, std::string_view text) {
  if (!focus(view)) return fail("the text view does not take the focus");
  for (const auto& c : codePoints(text)) view.insertText(c);
  layoutWindows();
  return true;
}

bool typeText(SearchBar& bar, std::string_view text) {
  auto field = bar.searchField();
  if (!field->isFirstResponder()) {
    if (isOnScreen(*field)) tap(*field);
    // The fallback goes through the bar, not its inner field, but success is still judged by the
    // inner field, which receives the text.
    if (!field->isFirstResponder()) bar.becomeFirstResponder();
  }
  if (!field->isFirstResponder()) return fail("the search bar does not take the focus");
  for (const auto& c : codePoints(text)) field->insertText(c);
  layoutWindows();
  return true;
}

bool pressReturn(TextField& field) {
  if (!field.isFirstResponder()) return fail("the text field is not being edited");
  field.returnKeyPressed();
  return true;
}

bool pressSearch(SearchBar& bar) {
  if (!bar.isEditingText()) return fail("the search bar is not being edited");
  bar.searchButtonPressed();
  return true;
}

bool clearText(TextField& field) {
  if (!focus(field)) return fail("the text field does not take the focus");
  // Deletes as the backspace key would, so change handling runs for each deletion. A refused
  // deletion ends the loop, which would otherwise never finish.
  while (!field.text().empty()) {
    if (!field.deleteBackward()) return fail("the text field refused a deletion");
  }
  return true;
}

// Gestures -----------------------------------------------------------------

bool tapWithGesture(View& view, int taps, int touches) {
  Window* window = view.window();
  if (!window) return fail("a gesture on a view that is in no window");
  window->layoutIfNeeded();
  const Point c = centerInWindow(view);
  if (!isOnScreen(view) || !reaches(*window, c, view)) return fail("the view is not on screen");
  return tapWithGestureAtPoint(*window, c, taps, touches);
}

bool tapWithGestureAtPoint(Window& window, const Point& pointInWindow, int taps, int touches) {
  window.layoutIfNeeded();
  const Point c = pointInWindow;
  std::vector<Point> points;
  // Spreads the fingers 20 points apart, centred on the point: two land at -10 and +10, three at
  // -20, 0 and +20. Dividing by 2.0 matters, since whole-number division would put two fingers at
  // 0 and +20.
  for (int i = 0; i < touches; ++i) points.push_back({c.x + (i - (touches - 1) / 2.0) * 20, c.y});
  double t = now();
  for (int i = 0; i < taps; ++i) {
    if (!tapPoints(window, points, t)) return fail("the tap was not taken");
    // Taps start 0.1 s apart and last 0.05 s, close enough to count as one multi-tap. The flush
    // comes after the last tap, because flushing in between would end a gesture that still waits
    // for its next tap.
    t += 0.1;
  }
  window.flushPendingGestures();
  layoutWindows();
  return true;
}

bool longPress(View& view, double seconds) {
  Window* window = view.window();
  if (!window) return fail("a long press on a view that is in no window");
  window->layoutIfNeeded();
  const Point c = centerInWindow(view);
  if (!isOnScreen(view) || !reaches(*window, c, view)) return fail("the view is not on screen");
  return longPressAtPoint(*window, c, seconds);
}

bool longPressAtPoint(Window& window, const Point& pointInWindow, double seconds) {
  window.layoutIfNeeded();
  const double t = now();
  if (!window.injectTouchesBegan({pointInWindow}, t)) return fail("the press was not taken");
  // The press is recognised by time passing while the finger is down, so the clock moves on and
  // the run loop fires what is due before the touch ends. A virtual clock already in use is
  // advanced, and stays advanced.
  if (auto* virt = dynamic_cast<base::VirtualClock*>(&base::clock())) {
    virt->advance(seconds);
    base::RunLoop::main().pump();
  } else {
    // With a real clock, a virtual one starting at the present time stands in for this block, so
    // nobody waits. It is declared before the override, so it is destroyed after it.
    base::VirtualClock clock(base::clock().now());
    base::ScopedClockOverride use(clock);
    clock.advance(seconds);
    base::RunLoop::main().pump();
  }
  window.injectTouchesEnded(t + seconds);
  window.flushPendingGestures();
  layoutWindows();
  return true;
}

bool pan(View& view, const Point& translation, int steps) {
  Window* window = view.window();
  if (!window) return fail("a pan on a view that is in no window");
  window->layoutIfNeeded();
  const Point c = centerInWindow(view);
  if (!isOnScreen(view) || !reaches(*window, c, view)) return fail("the view is not on screen");
  // At least one move is sent, even for zero or negative steps; otherwise the finger would lift
  // where it came down.
  steps = std::max(1, steps);
  double t = now();
  window->injectTouchesBegan({c}, t);
  for (int i = 1; i <= steps; ++i) {
    t += 0.016;
    // Each position is worked out from the start, not added to the previous one, so the last lands
    // on the full translation: 100 points in 4 steps gives 25, 50, 75 and 100.
    window->injectTouchesMoved({{c.x + translation.x * i / steps, c.y + translation.y * i / steps}},
                               t);
  }
  window->injectTouchesEnded(t + 0.016);
  window->flushPendingGestures();
  layoutWindows();
  return true;
}

bool pinch(View& view, double scale, int steps) {
  Window* window = view.window();
  if (!window) return fail("a pinch on a view that is in no window");
  window->layoutIfNeeded();
  const Point c = centerInWindow(view);
  if (!isOnScreen(view) || !reaches(*window, c, view)) return fail("the view is not on screen");
  steps = std::max(1, steps);
  const double d0 = 100;
  double t = now();
  window->injectTouchesBegan({{c.x - d0 / 2, c.y}, {c.x + d0 / 2, c.y}}, t);
  for (int i = 1; i <= steps; ++i) {
    // The finger distance grows evenly from 100 points to 100 × scale around a fixed centre. Scale
    // 2 in 4 steps gives 125, 150, 175 and 200.
    const double d = d0 * (1 + (scale - 1) * i / steps);
    t += 0.016;
    window->injectTouchesMoved({{c.x - d / 2, c.y}, {c.x + d / 2, c.y}}, t);
  }
  window->injectTouchesEnded(t + 0.016);
  window->flushPendingGestures();
  layoutWindows();
  return true;
}

// Uses the scroll view's own drag calls instead of touches, so it also works without a window and
// no gesture or control can take the drag. The translation is split into four equal moves.
bool dragScrollView(ScrollView& scrollView, const Point& translation, bool decelerate) {
  if (!scrollView.beginDragging()) return fail("the scroll view does not scroll");
  const int steps = 4;
  for (int i = 0; i < steps; ++i) {
    scrollView.dragBy({translation.x / steps, translation.y / steps});
  }
  scrollView.endDragging(decelerate);
  layoutWindows();
  return true;
}

bool waitForTiles(View& root, double timeoutSeconds) {
  // The views are collected once, before waiting, so tiled views added later are not waited for.
  // With none at all the wait succeeds at its first check.
  std::vector<std::shared_ptr<View>> tiled =
      findViews<View>(root, [](View& v) { return v.tiledLayer() != nullptr; });
  layoutWindows();
  const bool drawn = base::RunLoop::main().runUntil(
      [&] {
        bool all = true;
        for (auto& v : tiled) {
          TiledLayer& layer = *v->tiledLayer();
          if (!layer.tilesInSightDrawn()) {
            layer.display();
            // Set even though display() was just called: the layer counts as done only when a
            // later check finds its tiles drawn.
            all = false;
          }
        }
        return all;
      },
      timeoutSeconds);
  if (!drawn)
    return fail("tiles in sight still missing after " + std::to_string(timeoutSeconds) + " s");
  return true;
}

bool followLink(WebView& webView, std::string_view linkTextOrURL) {
  const auto links = webView.links();
  // Link text is tried over the whole page before any URL, so a link whose text matches wins over
  // an earlier one whose URL does.
  auto it = std::find_if(links.begin(), links.end(),
                         [&](const WebView::Link& l) { return l.text == linkTextOrURL; });
  if (it == links.end()) {
    it = std::find_if(links.begin(), links.end(),
                      [&](const WebView::Link& l) { return l.url == linkTextOrURL; });
  }
  if (it == links.end()) {
    base::logWarning("ui.testing") << "no link \"" << linkTextOrURL << "\" on the page";
    return false;
  }
  const Point middle(it->frame.midX(), it->frame.midY());
  // The page is not scrolled to the link. Its middle must already lie within the web view's
  // bounds, or a tap there would land outside the view.
  if (!webView.bounds().contains(middle)) {
    base::logWarning("ui.testing") << "the link \"" << linkTextOrURL << "\" is out of sight";
    return false;
  }
  if (Window* window = webView.window()) {
    return tapAtPoint(*window, webView.convertPointToView(middle, nullptr));
  }
  webView.tapAtPoint(middle);
  return true;
}

void pageRequestsURL(WebView& webView, const std::string& url) {
  webView.pageRequestsURL(url);
}

// A page that has loaded may still be laying out, so both must be over before its links and frames
// can be relied on. Pictures may still be on their way.
bool waitForPage(WebView& webView, double timeoutSeconds) {
  return pumpUntil([&] { return !webView.isLoading() && !webView.isLayingOut(); }, timeoutSeconds);
}

WebPageCounts webPageCounts() {
  const WebPageWork work = webPageWork();
  return {work.parses, work.layouts, work.onMainThread, work.alive};
}

// Waits for the pictures as well as for loading and layout, all in the same check, since a picture
// that arrives can set off another layout.
bool waitForPictures(WebView& webView, double timeoutSeconds) {
  return pumpUntil(
      [&] {
        return !webView.isLoading() && !webView.isLoadingPictures() && !webView.isLayingOut();
      },
      timeoutSeconds);
}

}  // namespace ui::testing
