#include "platform/ui/Keyboard.h"

#include <memory>

#include <nlohmann/json.hpp>

#include "platform/base/NotificationCenter.h"
#include "platform/base/RunLoop.h"
#include "platform/ui/Responder.h"
#include "platform/ui/Screen.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

namespace ui {

namespace {

bool gVisible = false;
Rect gFrame;
// The first responder's input accessory view while it is shown in its window.
std::weak_ptr<View> gAccessory;

nlohmann::json rectJson(const Rect& r) {
  return {{"x", r.x}, {"y", r.y}, {"width", r.width}, {"height", r.height}};
}

Rect shownFrame(const Responder* responder) {
  const Rect screen = Screen::mainScreen().bounds();
  double height = isPad() ? 264 : 216;
  if (responder) {
    if (auto accessory = responder->inputAccessoryView()) height += accessory->frame().height;
  }
  return {0, screen.height - height, screen.width, height};
}

Rect hiddenFrame(const Rect& shown) {
  const Rect screen = Screen::mainScreen().bounds();
  return {shown.x, screen.height, shown.width, shown.height};
}

void post(const char* name, const Rect& begin, const Rect& end) {
  const nlohmann::json info = {{Keyboard::kFrameBeginUserInfoKey, rectJson(begin)},
                               {Keyboard::kFrameEndUserInfoKey, rectJson(end)},
                               {Keyboard::kAnimationDurationUserInfoKey, 0.25}};
  base::NotificationCenter::defaultCenter().post(name, nullptr, info);
}

void hideAccessory() {
  if (auto accessory = gAccessory.lock()) accessory->removeFromSuperview();
  gAccessory.reset();
}

// No keyboard of its own is drawn (typing comes from the desktop's): the
// responder's accessory (its Save or Done bar) lies on top of the
// responder's window at the keyboard's bottom edge, inside the area the
// screens keep their content clear of.
void showAccessory(const Responder* first, const Rect& keyboard, int retries = 3) {
  const auto* view = dynamic_cast<const View*>(first);
  auto accessory = first ? first->inputAccessoryView() : nullptr;
  Window* window = view ? view->window() : nullptr;
  if (accessory == gAccessory.lock() && (!accessory || accessory->window() == window)) return;
  hideAccessory();
  if (accessory && !window) {
    // An input that took the focus before its row reached the window (a
    // table row being reloaded): its bar follows once it is there, a few
    // turns of the main loop later at most.
    if (retries > 0) {
      base::RunLoop::main().post([first, retries] {
        if (gVisible && Responder::currentFirstResponder() == first) {
          showAccessory(first, gFrame, retries - 1);
        }
      });
    }
    return;
  }
  if (!accessory) return;
  const double height = accessory->frame().height;
  accessory->setFrame({keyboard.x, keyboard.y + keyboard.height - height, keyboard.width, height});
  window->addSubview(accessory);
  gAccessory = accessory;
}

}  // namespace

bool Keyboard::isVisible() {
  return gVisible;
}

Rect Keyboard::frame() {
  return gVisible ? gFrame : hiddenFrame(shownFrame(nullptr));
}

void Keyboard::update() {
  const Responder* first = Responder::currentFirstResponder();
  const bool wanted = first && first->isTextInput();
  if (wanted == gVisible) {
    // The focus moved from one text input to another.
    if (wanted) showAccessory(first, gFrame);
    return;
  }
  if (wanted) {
    const Rect end = shownFrame(first);
    gVisible = true;
    gFrame = end;
    post(kWillShowNotification, hiddenFrame(end), end);
    post(kDidShowNotification, hiddenFrame(end), end);
    showAccessory(first, end);
  } else {
    const Rect begin = gFrame;
    gVisible = false;
    hideAccessory();
    post(kWillHideNotification, begin, hiddenFrame(begin));
    post(kDidHideNotification, begin, hiddenFrame(begin));
  }
}

void Keyboard::resetForTesting() {
  hideAccessory();
  gVisible = false;
  gFrame = {};
}

}  // namespace ui
