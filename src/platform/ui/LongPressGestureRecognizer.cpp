/*
 * Recognises a press by a timer on the main run loop. touchesBegan records where the fingers are
 * and starts the timer once enough are down; pressHeld begins the gesture if nothing has failed it
 * by then. Until that moment a move too far or a lift fails it; afterwards moves report changes
 * and a lift ends it. The flag timing_ tells whether a timer is pending and has to change together
 * with the run loop's entry.
 */
#include "platform/ui/LongPressGestureRecognizer.h"

#include <cmath>
#include <cstdint>

#include "platform/base/RunLoop.h"

namespace ui {

// The object's address makes the key differ between live recognizers, so cancelling one timer
// leaves the others running.
LongPressGestureRecognizer::LongPressGestureRecognizer(Action action)
    : GestureRecognizer(std::move(action)),
      timerKey_("ui.longpress." + std::to_string(reinterpret_cast<std::uintptr_t>(this))) {}

LongPressGestureRecognizer::~LongPressGestureRecognizer() {
  if (timing_) base::RunLoop::main().cancelPerforms(timerKey_);
}

void LongPressGestureRecognizer::touchesBegan(const Touches& touches) {
  GestureRecognizer::touchesBegan(touches);
  if (state() != GestureRecognizerState::Possible) return;
  if (static_cast<int>(touches.size()) > touchesRequired_) {
    setState(GestureRecognizerState::Failed);
    return;
  }
  // With fewer fingers than required the state stays Possible and no timer starts; a later call
  // with the full set replaces these points.
  starts_.clear();
  for (const Touch* t : touches) starts_.push_back(t->locationInWindow);
  if (static_cast<int>(touches.size()) == touchesRequired_ && !timing_) {
    timing_ = true;
    // The run loop holds only a weak reference, so a pending timer does not keep the recognizer
    // alive.
    std::weak_ptr<LongPressGestureRecognizer> weak = self<LongPressGestureRecognizer>();
    base::RunLoop::main().performAfter(timerKey_, minimumPressDuration_, [weak] {
      if (auto r = weak.lock()) r->pressHeld();
    });
  }
}

void LongPressGestureRecognizer::pressHeld() {
  timing_ = false;
  // The state may have left Possible while the timer ran, for instance through an extra finger.
  if (state() == GestureRecognizerState::Possible && !starts_.empty()) {
    setState(GestureRecognizerState::Began);
  }
}

void LongPressGestureRecognizer::touchesMoved(const Touches& touches) {
  GestureRecognizer::touchesMoved(touches);
  if (state() == GestureRecognizerState::Possible) {
    for (std::size_t i = 0; i < touches.size() && i < starts_.size(); ++i) {
      const Point p = touches[i]->locationInWindow;
      // Distance is measured from each finger's start, not summed along its path. With the default
      // of 10, a move of (6, 8) is exactly 10 and passes; (8, 8) is about 11.3 and fails.
      if (std::hypot(p.x - starts_[i].x, p.y - starts_[i].y) > allowableMovement_) {
        if (timing_) base::RunLoop::main().cancelPerforms(timerKey_);
        timing_ = false;
        setState(GestureRecognizerState::Failed);
        return;
      }
    }
  } else if (state() == GestureRecognizerState::Began ||
             state() == GestureRecognizerState::Changed) {
    setState(GestureRecognizerState::Changed);
  }
}

void LongPressGestureRecognizer::touchesEnded(const Touches& touches) {
  GestureRecognizer::touchesEnded(touches);
  starts_.clear();
  if (state() == GestureRecognizerState::Began || state() == GestureRecognizerState::Changed) {
    setState(GestureRecognizerState::Ended);
  } else if (state() == GestureRecognizerState::Possible) {
    if (timing_) base::RunLoop::main().cancelPerforms(timerKey_);
    timing_ = false;
    setState(GestureRecognizerState::Failed);
  }
}

void LongPressGestureRecognizer::touchesCancelled(const Touches& touches) {
  starts_.clear();
  // The timer stops before the base class handles the cancellation, so the press cannot begin
  // later.
  if (timing_) base::RunLoop::main().cancelPerforms(timerKey_);
  timing_ = false;
  GestureRecognizer::touchesCancelled(touches);
}

void LongPressGestureRecognizer::reset() {
  GestureRecognizer::reset();
  if (timing_) base::RunLoop::main().cancelPerforms(timerKey_);
  timing_ = false;
  starts_.clear();
}

}  // namespace ui
