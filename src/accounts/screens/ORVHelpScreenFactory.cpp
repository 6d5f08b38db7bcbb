/*
 * Keeps the installed help factory in a function-local slot that install() fills and shared()
 * reads, so the slot is built at its first use.
 */
#include "accounts/screens/ORVHelpScreenFactory.h"

#include <memory>
#include <utility>

#include "platform/base/InstalledService.h"

namespace {

base::InstalledService<ORVHelpScreenFactory>& helpFactorySlot() {
  static base::InstalledService<ORVHelpScreenFactory> installed;
  return installed;
}

}  // namespace

std::shared_ptr<ORVHelpScreenFactory> ORVHelpScreenFactory::shared() {
  return helpFactorySlot().get();
}

void ORVHelpScreenFactory::install(std::shared_ptr<ORVHelpScreenFactory> factory) {
  helpFactorySlot().install(std::move(factory));
}
