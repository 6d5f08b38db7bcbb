/*
 * Keeps the settings-screen factory in one function-local static slot, made by whichever of
 * install and shared runs first, so neither depends on the initialisation order of globals.
 */
#include "accounts/own/ORVOwnProfileSettingsRow.h"

#include <memory>
#include <utility>

#include "platform/base/InstalledService.h"

namespace {

base::InstalledService<ORVOwnProfileSettingsRow>& ownSettingsRowSlot() {
  static base::InstalledService<ORVOwnProfileSettingsRow> installed;
  return installed;
}

}  // namespace

std::shared_ptr<ORVOwnProfileSettingsRow> ORVOwnProfileSettingsRow::shared() {
  return ownSettingsRowSlot().get();
}

void ORVOwnProfileSettingsRow::install(std::shared_ptr<ORVOwnProfileSettingsRow> factory) {
  ownSettingsRowSlot().install(std::move(factory));
}
