/*
 * Builds settings and help screens behind factory interfaces, so that the code asking for them
 * sees base types and not the concrete screens. Two file-local adapters do the work: one makes a
 * fresh help page for each request, the other forwards to settingsOverview, so the overview is
 * built and given its delegate in one place.
 */
#include "menu/settings/ORVSettingsScreenFactory.h"

#include <string>

#include "accounts/own/ORVOwnProfileSettingsRow.h"
#include "accounts/screens/ORVHelpScreenFactory.h"
#include "menu/settings/ORVHelpViewController.h"
#include "menu/settings/ORVSettingsViewController.h"

namespace {

class SettingsHelpScreens : public ORVHelpScreenFactory {
 public:
  std::shared_ptr<ui::ViewController> helpScreen(const std::string& helpFile,
                                                 const std::string& title) override {
    auto help = std::make_shared<ORVHelpViewController>();
    help->setHelpHTMLFile(helpFile);
    // The title is set as given, with no translation looked up here.
    help->setTitle(title);
    return help;
  }
};

class SettingsOwnProfileRow : public ORVOwnProfileSettingsRow {
 public:
  std::shared_ptr<ui::ViewController> settingsScreen(
      std::weak_ptr<ORVMapViewPresentationDelegate> delegate) override {
    return ORVSettingsScreenFactory::settingsOverview(std::move(delegate));
  }
};

}  // namespace

std::shared_ptr<ui::ViewController> ORVSettingsScreenFactory::settingsOverview(
    std::weak_ptr<ORVMapViewPresentationDelegate> delegate) {
  auto overview = std::make_shared<ORVSettingsViewController>();
  overview->setMapViewPresentationDelegate(std::move(delegate));
  return overview;
}

std::shared_ptr<ORVHelpScreenFactory> ORVSettingsScreenFactory::helpScreens() {
  return std::make_shared<SettingsHelpScreens>();
}

std::shared_ptr<ORVOwnProfileSettingsRow> ORVSettingsScreenFactory::ownProfileRow() {
  return std::make_shared<SettingsOwnProfileRow>();
}
