/*
 * Turns touches into control events and sends them to the registered actions, while keeping the
 * enabled, selected and highlighted flags. A touch runs through began, moved and then ended or
 * cancelled, with tracking_ and touchInside_ carrying its progress between calls. A disabled
 * control passes its touches to View instead.
 */
#include "platform/ui/Control.h"

#include <algorithm>

namespace ui {

namespace {
// How far outside its bounds a finger may go and still count as inside.
constexpr double kTouchSlop = 70;
}  // namespace

Control::~Control() = default;

void Control::setEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  // Cleared directly rather than through setHighlighted, so that disabling reports one state
  // change, not two.
  if (!enabled) highlighted_ = false;
  stateDidChange();
}

void Control::setSelected(bool selected) {
  if (selected == selected_) return;
  selected_ = selected;
  stateDidChange();
}

void Control::setHighlighted(bool highlighted) {
  if (highlighted == highlighted_) return;
  highlighted_ = highlighted;
  stateDidChange();
}

// The flags combine, so a selected control under a finger reports both bits.
unsigned Control::state() const {
  unsigned s = kControlStateNormal;
  if (highlighted_) s |= kControlStateHighlighted;
  if (!enabled_) s |= kControlStateDisabled;
  if (selected_) s |= kControlStateSelected;
  return s;
}

void Control::setContentHorizontalAlignment(ContentHorizontalAlignment a) {
  if (a == hAlign_) return;
  hAlign_ = a;
  setNeedsLayout();
}

void Control::setContentVerticalAlignment(ContentVerticalAlignment a) {
  if (a == vAlign_) return;
  vAlign_ = a;
  setNeedsLayout();
}

void Control::stateDidChange() {
  setNeedsDisplay();
}

// Entries are not merged: adding the same action twice for one event sends it twice.
void Control::addTargetActionForControlEvents(Action action, unsigned events) {
  if (!action || events == 0) return;
  targets_.push_back({std::move(action), events});
}

// An empty selector matches every action. Only the given event bits are removed, so an action
// registered for two events stays on for the other; an entry goes once no bits are left.
void Control::removeTargetActionForControlEvents(const std::string& selector, unsigned events) {
  for (auto& t : targets_) {
    if (selector.empty() || t.action.selector == selector) t.events &= ~events;
  }
  std::erase_if(targets_, [](const Target& t) { return t.events == 0; });
}

std::vector<std::string> Control::actionsForControlEvent(unsigned event) const {
  std::vector<std::string> out;
  for (const auto& t : targets_) {
    if (t.events & event) out.push_back(t.action.selector);
  }
  return out;
}

unsigned Control::allControlEvents() const {
  unsigned all = 0;
  for (const auto& t : targets_) all |= t.events;
  return all;
}

void Control::sendActionsForControlEvents(unsigned events) {
  // Keeps the control alive until the loop ends, as an action may release its last owner.
  auto keep = self<Control>();
  const auto targets = targets_;  // an action may change the list
  for (const auto& t : targets) {
    // An action is sent once per call even if several of its events match, so a double tap does
    // not run it twice for touch down and its repeat.
    if (t.events & events) t.action.send(this);
  }
}

bool Control::insideForTracking(const Touch& touch) const {
  const Point p = touch.locationInView(this);
  // The negative inset widens the bounds by 70 on each side: a control 100 wide accepts x from -70
  // to about 170.
  return bounds().insetBy(-kTouchSlop, -kTouchSlop).contains(p);
}

bool Control::beginTrackingWithTouch(const Touch& touch) {
  (void)touch;
  return true;
}

bool Control::continueTrackingWithTouch(const Touch& touch) {
  (void)touch;
  return true;
}

void Control::endTrackingWithTouch(const Touch& touch) {
  (void)touch;
}

void Control::cancelTracking() {}

void Control::touchesBegan(const Touches& touches) {
  if (!enabled_ || touches.empty()) return View::touchesBegan(touches);
  auto keep = self<Control>();
  tracking_ = beginTrackingWithTouch(*touches.front());
  touchInside_ = true;
  setHighlighted(true);
  // Sent after the highlight is set, so actions see the pressed state.
  sendActionsForControlEvents(touches.front()->tapCount > 1
                                  ? kControlEventTouchDown | kControlEventTouchDownRepeat
                                  : kControlEventTouchDown);
}

void Control::touchesMoved(const Touches& touches) {
  if (!enabled_ || touches.empty()) return View::touchesMoved(touches);
  auto keep = self<Control>();
  const bool inside = insideForTracking(*touches.front());
  // Read before it is overwritten, as enter and exit events are found by comparing the two values.
  const bool wasInside = touchInside_;
  touchInside_ = inside;
  setHighlighted(inside);
  // Once a subclass answers false it is not asked again for this touch, and endTrackingWithTouch
  // is skipped, but the drag and touch-up events are still sent.
  if (tracking_) tracking_ = continueTrackingWithTouch(*touches.front());
  unsigned events = inside ? kControlEventTouchDragInside : kControlEventTouchDragOutside;
  if (inside && !wasInside) events |= kControlEventTouchDragEnter;
  if (!inside && wasInside) events |= kControlEventTouchDragExit;
  sendActionsForControlEvents(events);
}

void Control::touchesEnded(const Touches& touches) {
  if (!enabled_ || touches.empty()) return View::touchesEnded(touches);
  auto keep = self<Control>();
  const bool inside = insideForTracking(*touches.front());
  if (tracking_) endTrackingWithTouch(*touches.front());
  // The touch state is reset before the actions go out, so an action finds the control at rest and
  // may change it freely.
  tracking_ = false;
  touchInside_ = false;
  setHighlighted(false);
  sendActionsForControlEvents(inside ? kControlEventTouchUpInside : kControlEventTouchUpOutside);
}

void Control::touchesCancelled(const Touches& touches) {
  // Unlike the other handlers, this accepts an empty touch list, since it reads no touch position.
  if (!enabled_) return View::touchesCancelled(touches);
  auto keep = self<Control>();
  if (tracking_) cancelTracking();
  tracking_ = false;
  touchInside_ = false;
  setHighlighted(false);
  sendActionsForControlEvents(kControlEventTouchCancel);
}

}  // namespace ui
