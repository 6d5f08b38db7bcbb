#include "platform/ui/Responder.h"

#include "platform/ui/Keyboard.h"

namespace ui {

namespace {
Responder* gFirstResponder = nullptr;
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
  if (gFirstResponder && !gFirstResponder->resignFirstResponder()) return false;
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
  Keyboard::update();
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
  struct Access : Responder {
    static void resigned(Responder& x) { (x.*(&Access::didResignFirstResponder))(); }
  };
  Access::resigned(*r);
  Keyboard::update();
}

}  // namespace detail

}  // namespace ui
