#include "platform/ui/Keyboard.h"

#include <nlohmann/json.hpp>

#include "platform/base/NotificationCenter.h"
#include "platform/ui/Responder.h"
#include "platform/ui/Screen.h"
#include "platform/ui/View.h"

namespace ui {

namespace {

bool gVisible = false;
Rect gFrame;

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
  if (wanted == gVisible) return;
  if (wanted) {
    const Rect end = shownFrame(first);
    gVisible = true;
    gFrame = end;
    post(kWillShowNotification, hiddenFrame(end), end);
    post(kDidShowNotification, hiddenFrame(end), end);
  } else {
    const Rect begin = gFrame;
    gVisible = false;
    post(kWillHideNotification, begin, hiddenFrame(begin));
    post(kDidHideNotification, begin, hiddenFrame(begin));
  }
}

void Keyboard::resetForTesting() {
  gVisible = false;
  gFrame = {};
}

}  // namespace ui
