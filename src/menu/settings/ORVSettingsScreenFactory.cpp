#include "menu/settings/ORVSettingsScreenFactory.h"

#include "platform/base/Log.h"

// The overview comes with ORVSettingsViewController; until then no screen.
std::shared_ptr<ui::ViewController> ORVSettingsScreenFactory::settingsOverview(
    std::weak_ptr<ORVMapViewPresentationDelegate>) {
  base::logInfo("ORVSettingsViewController") << "the settings overview is not built yet";
  return nullptr;
}

void ORVSettingsScreenFactory::install() {}
