/*
 * Holds the process-wide tours partner helper; the base class answers that there is no partner and
 * no link, and an installed subclass overrides both.
 */
#include "ratings/discovery/ORVGetYourGuideUtil.h"

#include <memory>
#include <utility>

#include "platform/base/InstalledService.h"

namespace {

// A function-local static is built on first use, so installing does not depend on static
// initialization order.
base::InstalledService<ORVGetYourGuideUtil>& utilSlot() {
  static base::InstalledService<ORVGetYourGuideUtil> util;
  return util;
}

}  // namespace

std::optional<std::string> ORVGetYourGuideUtil::gygURLForMapWithReferringViewIdent(
    const ORVMap&, const std::string&) {
  return std::nullopt;
}

bool ORVGetYourGuideUtil::hasPartner() {
  return false;
}

std::shared_ptr<ORVGetYourGuideUtil> ORVGetYourGuideUtil::current() {
  return utilSlot().getOrInstall([] { return std::make_shared<ORVGetYourGuideUtil>(); });
}

void ORVGetYourGuideUtil::install(std::shared_ptr<ORVGetYourGuideUtil> util) {
  utilSlot().install(std::move(util));
}
