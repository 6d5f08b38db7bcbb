#include "accounts/own/ORVOwnProfileSettingsRow.h"

#include <utility>

#include "platform/base/Mutex.h"

namespace {

base::Mutex ownSettingsRowMutex;
std::shared_ptr<ORVOwnProfileSettingsRow> installedOwnSettingsRow
    ORV_GUARDED_BY(ownSettingsRowMutex);

}  // namespace

std::shared_ptr<ORVOwnProfileSettingsRow> ORVOwnProfileSettingsRow::shared() {
  base::LockGuard lock(ownSettingsRowMutex);
  return installedOwnSettingsRow;
}

void ORVOwnProfileSettingsRow::install(std::shared_ptr<ORVOwnProfileSettingsRow> factory) {
  base::LockGuard lock(ownSettingsRowMutex);
  installedOwnSettingsRow = std::move(factory);
}
