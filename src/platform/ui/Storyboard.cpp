/*
 * Keeps a process-wide table of controller factories by storyboard name and builds controllers
 * from it. A Storyboard object holds just its name and looks its entry up again at each request,
 * so registering the name anew also affects objects handed out earlier. Both instantiate methods
 * end in make, which runs the factory and then links the result to the storyboard.
 */
#include "platform/ui/Storyboard.h"

#include "platform/base/Log.h"
#include "platform/ui/ViewController.h"

namespace ui {

namespace {

struct Entry {
  Storyboard::Factory initial;
  std::map<std::string, Storyboard::Factory> byIdentifier;
};

std::map<std::string, Entry>& registry() {
  // A function-local static is built at first use, so registration does not depend on the
  // initialization order of other globals.
  static std::map<std::string, Entry> boards;
  return boards;
}

}  // namespace

void Storyboard::registerStoryboard(const std::string& name, Factory initial,
                                    std::map<std::string, Factory> byIdentifier) {
  registry()[name] = Entry{std::move(initial), std::move(byIdentifier)};
}

std::shared_ptr<Storyboard> Storyboard::storyboardWithName(const std::string& name) {
  if (!registry().count(name)) {
    base::logError("ui") << "no storyboard named " << name;
    return nullptr;
  }
  return std::make_shared<Storyboard>(name);
}

void Storyboard::unregisterAllForTesting() {
  registry().clear();
}

Storyboard::Storyboard(std::string name) : name_(std::move(name)) {}

Storyboard::~Storyboard() = default;

std::shared_ptr<ViewController> Storyboard::make(const Factory& factory) {
  if (!factory) return nullptr;
  auto vc = factory(*this);
  // The link is set after the factory returns, so the factory itself cannot rely on it.
  if (vc) vc->setStoryboard(self<Storyboard>());
  return vc;
}

std::shared_ptr<ViewController> Storyboard::instantiateInitialViewController() {
  auto it = registry().find(name_);
  if (it == registry().end() || !it->second.initial) {
    base::logError("ui") << "storyboard " << name_ << " has no initial controller";
    return nullptr;
  }
  // Runs a copy, because a factory that registers or clears storyboards could otherwise destroy
  // the function being called.
  const Factory f = it->second.initial;
  return make(f);
}

std::shared_ptr<ViewController> Storyboard::instantiateViewControllerWithIdentifier(
    const std::string& identifier) {
  auto it = registry().find(name_);
  if (it != registry().end()) {
    if (auto f = it->second.byIdentifier.find(identifier); f != it->second.byIdentifier.end()) {
      const Factory factory = f->second;
      return make(factory);
    }
  }
  base::logError("ui") << "storyboard " << name_ << " has no controller " << identifier;
  return nullptr;
}

}  // namespace ui
