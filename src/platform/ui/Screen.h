#pragma once

#include "platform/ui/Types.h"

namespace ui {

// The device's screen and interface idiom. The application object sets them
// at start-up from the program's settings (idiom phone or tablet, screen
// scale); the bounds follow the idiom (320 x 568 points for a phone, 768 x
// 1024 for a tablet, portrait) unless set explicitly. Main thread.
class Screen {
 public:
  static Screen& mainScreen();

  Rect bounds() const { return bounds_; }
  void setBounds(const Rect& bounds) { bounds_ = bounds; }
  double scale() const { return scale_; }
  void setScale(double scale) { scale_ = scale > 0 ? scale : 1; }
  UserInterfaceIdiom idiom() const { return idiom_; }
  // Also resets the bounds to the idiom's standard size.
  void setIdiom(UserInterfaceIdiom idiom);

  // Phone, tablet and iPhone-size defaults again.
  void reset();

 private:
  Rect bounds_{0, 0, 320, 568};
  double scale_ = 2;
  UserInterfaceIdiom idiom_ = UserInterfaceIdiom::Phone;
};

// The idiom of the device; "phone" in the system's sense also covers a device
// that cannot tell its idiom.
inline UserInterfaceIdiom userInterfaceIdiom() {
  return Screen::mainScreen().idiom();
}
inline bool isPad() {
  return userInterfaceIdiom() == UserInterfaceIdiom::Pad;
}

}  // namespace ui
