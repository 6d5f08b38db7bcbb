#pragma once

#include <memory>

class ORVMapViewPresentationDelegate;
namespace ui {
class ViewController;
}

// Makes the settings screen that the own profile's settings row opens on a
// tablet. The settings feature installs the real one; without it the row
// logs a line and opens nothing. Main thread.
class ORVOwnProfileSettingsRow {
 public:
  virtual ~ORVOwnProfileSettingsRow() = default;

  // The installed factory, or null.
  static std::shared_ptr<ORVOwnProfileSettingsRow> shared();
  static void install(std::shared_ptr<ORVOwnProfileSettingsRow> factory);

  // The settings screen, handed the profile's own presentation delegate.
  virtual std::shared_ptr<ui::ViewController> settingsScreen(
      std::weak_ptr<ORVMapViewPresentationDelegate> delegate) = 0;
};
