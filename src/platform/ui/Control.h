#pragma once

#include <string>
#include <vector>

#include "platform/ui/Action.h"
#include "platform/ui/Highlightable.h"
#include "platform/ui/View.h"

namespace ui {

// A view that turns touches into actions for control events (touch down,
// touch up inside, value changed, editing events). A touch that ends inside
// the control, or within 70 points of it, counts as inside. A disabled
// control passes its touches on. Main thread only.
class Control : public View, public Highlightable {
 public:
  using View::View;
  ~Control() override;

  bool isEnabled() const { return enabled_; }
  virtual void setEnabled(bool enabled);
  bool isSelected() const { return selected_; }
  virtual void setSelected(bool selected);
  bool isHighlighted() const { return highlighted_; }
  void setHighlighted(bool highlighted) override;
  // The state bits (kControlState...).
  unsigned state() const;
  bool isTracking() const { return tracking_; }
  bool isTouchInside() const { return touchInside_; }
  ContentHorizontalAlignment contentHorizontalAlignment() const { return hAlign_; }
  void setContentHorizontalAlignment(ContentHorizontalAlignment a);
  ContentVerticalAlignment contentVerticalAlignment() const { return vAlign_; }
  void setContentVerticalAlignment(ContentVerticalAlignment a);

  // Adds an action for the events (kControlEvent... bits).
  void addTargetActionForControlEvents(Action action, unsigned events);
  // Removes the actions with this selector for these events (every action
  // of the events when the selector is empty).
  void removeTargetActionForControlEvents(const std::string& selector, unsigned events);
  void removeAllTargets() { targets_.clear(); }
  // The selectors registered for an event.
  std::vector<std::string> actionsForControlEvent(unsigned event) const;
  unsigned allControlEvents() const;
  // Sends the actions of the events, with this control as sender.
  void sendActionsForControlEvents(unsigned events);

  void touchesBegan(const Touches& touches) override;
  void touchesMoved(const Touches& touches) override;
  void touchesEnded(const Touches& touches) override;
  void touchesCancelled(const Touches& touches) override;

 protected:
  // Tracking hooks: where the finger is (this control's coordinates).
  virtual bool beginTrackingWithTouch(const Touch& touch);
  virtual bool continueTrackingWithTouch(const Touch& touch);
  virtual void endTrackingWithTouch(const Touch& touch);
  virtual void cancelTracking();
  // Called when the state bits changed (redraw, relayout).
  virtual void stateDidChange();

 private:
  struct Target {
    Action action;
    unsigned events;
  };
  bool insideForTracking(const Touch& touch) const;

  bool enabled_ = true;
  bool selected_ = false;
  bool highlighted_ = false;
  bool tracking_ = false;
  bool touchInside_ = false;
  ContentHorizontalAlignment hAlign_ = ContentHorizontalAlignment::Center;
  ContentVerticalAlignment vAlign_ = ContentVerticalAlignment::Center;
  std::vector<Target> targets_;
};

}  // namespace ui
