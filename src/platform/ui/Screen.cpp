/*
 * Keeps one shared screen; setting the idiom overwrites the bounds, so custom bounds must be set
 * afterwards.
 */
#include "platform/ui/Screen.h"

namespace ui {

Screen& Screen::mainScreen() {
  static Screen screen;
  return screen;
}

void Screen::setIdiom(UserInterfaceIdiom idiom) {
  idiom_ = idiom;
  bounds_ = idiom == UserInterfaceIdiom::Pad ? Rect(0, 0, 768, 1024) : Rect(0, 0, 320, 568);
}

void Screen::reset() {
  *this = Screen();
}

}  // namespace ui
