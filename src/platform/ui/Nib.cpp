/*
 * Keeps layout functions in one table keyed by name and runs them on demand for an owner.
 */
#include "platform/ui/Nib.h"

#include <map>

#include "platform/base/Log.h"
#include "platform/ui/Object.h"

namespace ui {

namespace {
std::map<std::string, Nib::Loader>& registry() {
  // Built on first use, so registrations made during static initialisation work in whatever order
  // the source files are initialised.
  static std::map<std::string, Nib::Loader> nibs;
  return nibs;
}
}  // namespace

void Nib::registerNib(const std::string& name, Loader loader) {
  registry()[name] = std::move(loader);
}

bool Nib::exists(const std::string& name) {
  return registry().count(name) > 0;
}

std::vector<std::shared_ptr<Object>> Nib::load(const std::string& name, Object* owner) {
  auto it = registry().find(name);
  // A name registered with an empty function is treated like an unknown one.
  if (it == registry().end() || !it->second) {
    base::logError("ui") << "no layout file named " << name;
    return {};
  }
  // Copy: a layout may register others while it runs.
  const Loader loader = it->second;
  return loader(owner);
}

void Nib::unregisterAllForTesting() {
  registry().clear();
}

}  // namespace ui
