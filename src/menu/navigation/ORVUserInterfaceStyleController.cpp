/*
 * Fills the shared appearance entries that bars and controls take their look from. setAppStyle()
 * sets the status bar, then picks one of two routines by the device's idiom; each writes the
 * general entry of a control kind and, where a control inside a certain container should differ, a
 * second entry for that pair. The toolbar colour of the phone also depends on the system version
 * and the device's age.
 */
#include "menu/navigation/ORVUserInterfaceStyleController.h"

#include <cstddef>
#include <string>

#include "platform/device/DeviceFacts.h"
#include "platform/ui/Appearance.h"
#include "platform/ui/Application.h"
#include "shell/ORVDeviceInformationSingleton.h"
#include "shell/ui/ORVBarColors.h"

namespace {

using A = ui::Appearance;

const ui::Color kRed = ui::Color::rgb255(247, 70, 61);
// The titles and the texts of buttons on the red bar and on the popovers'
// light bars, dark enough to read there (white and the kit's blue do not).
const ui::Color kInkOnRedBar = ORVBarColors::inkOnRedBar();
const ui::Color kInkOnLightBar = ORVBarColors::inkOnLightBar();
const ui::Color kSearchFieldTint = ui::Color::rgb255(66, 107, 242);

// Compares dotted version texts number by number ("7.0.10" is after
// "7.0.3"); negative, zero or positive.
int compareVersions(const std::string& a, const std::string& b) {
  // Each round reads one number from both texts and stops at the first difference: for "7.0.10"
  // and "7.0.3" the rounds compare 7 with 7, 0 with 0 and 10 with 3, giving 1. A text that has run
  // out counts as 0, so "7.0" equals "7.0.0". Characters other than digits are skipped.
  std::size_t i = 0, j = 0;
  while (i < a.size() || j < b.size()) {
    long x = 0, y = 0;
    for (; i < a.size() && a[i] != '.'; ++i) {
      if (a[i] >= '0' && a[i] <= '9') x = x * 10 + (a[i] - '0');
    }
    for (; j < b.size() && b[j] != '.'; ++j) {
      if (b[j] >= '0' && b[j] <= '9') y = y * 10 + (b[j] - '0');
    }
    if (x != y) return x < y ? -1 : 1;
    if (i < a.size()) ++i;
    if (j < b.size()) ++j;
  }
  return 0;
}

}  // namespace

void ORVUserInterfaceStyleController::setAppStyle() {
  setStatusBarStyle();
  if (ui::Application::sharedApplication().userInterfaceIdiom() == ui::UserInterfaceIdiom::Pad) {
    setAppStyleIPad();
  } else {
    setAppStyleIPhone();
  }
}

void ORVUserInterfaceStyleController::setStatusBarStyle() {
  ui::Application::sharedApplication().setStatusBarStyle(ui::StatusBarStyle::LightContent);
}

void ORVUserInterfaceStyleController::setAppStyleIPhone() {
  auto& nav = A::forKind(A::Kind::NavigationBar);
  auto& toolbar = A::forKind(A::Kind::Toolbar);
  nav.barStyle = navigationBarStyle();
  toolbar.barStyle = toolbarStyle();
  nav.tintColor = kInkOnRedBar;
  toolbar.tintColor = toolBarTintColor();
  A::forKind(A::Kind::SegmentedControl).tintColor = toolBarTintColor();
  nav.barTintColor = kRed;
  toolbar.barTintColor = toolBarColor();
  nav.titleTextColor = kInkOnRedBar;
  // Search bars inside a navigation bar get their own entry, in the same red and ink as the bar
  // around them.
  auto& searchInNav = A::forKind(A::Kind::SearchBar, A::Container::NavigationBar);
  searchInNav.barTintColor = kRed;
  searchInNav.tintColor = kInkOnRedBar;
  A::forKind(A::Kind::TextField, A::Container::SearchBar).tintColor = kSearchFieldTint;
}

void ORVUserInterfaceStyleController::setAppStyleIPad() {
  auto& nav = A::forKind(A::Kind::NavigationBar);
  auto& toolbar = A::forKind(A::Kind::Toolbar);
  nav.barStyle = navigationBarStyle();
  toolbar.barStyle = toolbarStyle();
  toolbar.barTintColor = kRed;
  toolbar.tintColor = ui::Color::white(1);
  // The light navigation bars' buttons (a popover's, a screen presented over
  // the map's) in the blue that reads there.
  nav.tintColor = kInkOnLightBar;
  A::forKind(A::Kind::NavigationBar, A::Container::Popover).tintColor = kInkOnLightBar;
  // The container that stands for presented content depends on the system version, so the toolbar
  // entry is chosen at run time.
  auto& presented = A::forKind(A::Kind::Toolbar, ORVDeviceInformationSingleton::isIOS8Version()
                                                     ? A::Container::Presentation
                                                     : A::Container::Popover);
  presented.barStyle = toolbarStyle();
  // An empty colour here, because the general toolbar entry above is red and the ink set below is
  // meant for light bars.
  presented.barTintColor = std::optional<ui::Color>();
  presented.tintColor = kInkOnLightBar;
  nav.titleTextColor = ui::Color::black();
  A::forKind(A::Kind::TextField, A::Container::SearchBar).tintColor = kSearchFieldTint;
  A::forKind(A::Kind::TableView).separatorInset = ui::EdgeInsets{0, 15, 0, 0};
}

ui::Color ORVUserInterfaceStyleController::toolBarColor() {
  // Both conditions must hold for the see-through colour. The versions are compared as numbers,
  // since as plain text "7.0.10" would sort before "7.0.3".
  const bool seeThrough = compareVersions(device::facts().systemVersion, "7.0.3") >= 0 &&
                          !ORVDeviceInformationSingleton::isOlderDeviceType();
  return ui::Color::rgb255(248, 248, 248).withAlpha(seeThrough ? 0.65 : 1.0);
}

ui::Color ORVUserInterfaceStyleController::toolBarTintColor() {
  return ui::Color::rgb255(0, 122, 255);
}
