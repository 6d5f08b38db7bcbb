#pragma once

#include "platform/ui/Types.h"

namespace ui {

// The on-screen keyboard stand-in. It is shown while a text input (text
// field, text view, search bar) is first responder; showing and hiding post
// the platform's notifications on the default notification centre with a
// userInfo holding the frames (screen coordinates, objects with "x", "y",
// "width", "height") and the animation duration. Main thread.
class Keyboard {
 public:
  Keyboard() = delete;

  static constexpr const char* kWillShowNotification = "UIKeyboardWillShowNotification";
  static constexpr const char* kDidShowNotification = "UIKeyboardDidShowNotification";
  static constexpr const char* kWillHideNotification = "UIKeyboardWillHideNotification";
  static constexpr const char* kDidHideNotification = "UIKeyboardDidHideNotification";
  static constexpr const char* kFrameBeginUserInfoKey = "UIKeyboardFrameBeginUserInfoKey";
  static constexpr const char* kFrameEndUserInfoKey = "UIKeyboardFrameEndUserInfoKey";
  static constexpr const char* kAnimationDurationUserInfoKey =
      "UIKeyboardAnimationDurationUserInfoKey";

  static bool isVisible();
  // The keyboard's frame on the screen while visible (including the input
  // accessory view of the first responder); below the screen when hidden.
  static Rect frame();
  // Shows or hides the keyboard to match the current first responder.
  static void update();
  static void resetForTesting();
};

}  // namespace ui
