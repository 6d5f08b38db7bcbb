/*
 * Tracks the single focus holder in a file-wide pointer and passes unhandled touches up the
 * responder chain. Focus changes update the pointer first, then run the hook, then refresh the
 * keyboard, so hooks and keyboard both see the new state.
 */
#include "platform/ui/Responder.h"

#include "platform/ui/Keyboard.h"

namespace ui {

namespace {
// Not owning; the destructor clears it so that it cannot dangle.
Responder* gFirstResponder = nullptr;
// Set while the focus moves from one responder to another: the keyboard
// follows the end result, not the moment in between.
bool gMovingFocus = false;
}  // namespace

Responder::~Responder() {
  if (gFirstResponder == this) {
    gFirstResponder = nullptr;
    Keyboard::update();
  }
}

Responder* Responder::currentFirstResponder() {
  return gFirstResponder;
}

bool Responder::isFirstResponder() const {
  return gFirstResponder == this;
}

bool Responder::becomeFirstResponder() {
  if (gFirstResponder == this) return true;
  if (!canBecomeFirstResponder()) return false;
  if (gFirstResponder) {
    gMovingFocus = true;
    const bool resigned = gFirstResponder->resignFirstResponder();
    gMovingFocus = false;
    // A refusal leaves the old holder in place, and this responder's hook does not run.
    if (!resigned) return false;
  }
  gFirstResponder = this;
  didBecomeFirstResponder();
  Keyboard::update();
  return true;
}

bool Responder::resignFirstResponder() {
  if (gFirstResponder != this) return true;
  if (!canResignFirstResponder()) return false;
  gFirstResponder = nullptr;
  didResignFirstResponder();
  // During a handover becomeFirstResponder updates the keyboard itself once the new holder is set.
  if (!gMovingFocus) Keyboard::update();
  return true;
}

void Responder::touchesBegan(const Touches& touches) {
  if (auto* next = nextResponder()) next->touchesBegan(touches);
}
void Responder::touchesMoved(const Touches& touches) {
  if (auto* next = nextResponder()) next->touchesMoved(touches);
}
void Responder::touchesEnded(const Touches& touches) {
  if (auto* next = nextResponder()) next->touchesEnded(touches);
}
void Responder::touchesCancelled(const Touches& touches) {
  if (auto* next = nextResponder()) next->touchesCancelled(touches);
}

namespace detail {

void forceResignFirstResponder() {
  Responder* r = gFirstResponder;
  if (!r) return;
  gFirstResponder = nullptr;
  // The hook is protected, so a derived struct takes its member pointer; the call through it is
  // still virtual and reaches the override.
  struct Access : Responder {
    static void resigned(Responder& x) { (x.*(&Access::didResignFirstResponder))(); }
  };
  Access::resigned(*r);
  Keyboard::update();
}

}  // namespace detail

}  // namespace ui
