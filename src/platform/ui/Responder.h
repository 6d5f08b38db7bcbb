#pragma once

#include <memory>

#include "platform/ui/Object.h"
#include "platform/ui/Touch.h"

namespace ui {

class View;

// An object in the chain that receives touches and can hold the input focus
// (first responder). At most one responder is first responder at a time.
// Main thread only.
class Responder : public Object {
 public:
  ~Responder() override;

  // Next in the chain: a view's superview (or the controller whose root view
  // it is), a controller's parent. Touches a responder does not handle go there.
  virtual Responder* nextResponder() const { return nullptr; }

  virtual bool canBecomeFirstResponder() const { return false; }
  // Takes the focus from the current first responder (which must agree to
  // resign). False when this responder cannot or the other refuses.
  virtual bool becomeFirstResponder();
  virtual bool canResignFirstResponder() const { return true; }
  // Gives up the focus; true also when this responder did not hold it.
  virtual bool resignFirstResponder();
  bool isFirstResponder() const;
  static Responder* currentFirstResponder();

  // True for text inputs: the keyboard shows while one is first responder.
  virtual bool isTextInput() const { return false; }
  // A bar shown above the keyboard while this responder is first responder.
  virtual std::shared_ptr<View> inputAccessoryView() const { return nullptr; }

  // The escape action (the desktop's Escape key): dismisses what this
  // responder presents the way its own close or cancel control would. True
  // when it did; the default does nothing and returns false.
  virtual bool accessibilityPerformEscape() { return false; }

  // Touch delivery; the defaults pass the touches on to the next responder.
  virtual void touchesBegan(const Touches& touches);
  virtual void touchesMoved(const Touches& touches);
  virtual void touchesEnded(const Touches& touches);
  virtual void touchesCancelled(const Touches& touches);

 protected:
  // Hooks run after the focus changed (text inputs report editing here).
  virtual void didBecomeFirstResponder() {}
  virtual void didResignFirstResponder() {}
};

namespace detail {
// Takes the focus away from the first responder without asking it.
void forceResignFirstResponder();
}  // namespace detail

}  // namespace ui
