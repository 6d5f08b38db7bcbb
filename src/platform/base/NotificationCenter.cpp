/*
 * Delivers notifications by calling each matching callback in turn on the posting thread. The
 * centre owns the registry of entries; a token shares its entry but refers to the registry weakly,
 * so either may be destroyed first. A post copies the matching entries under the registry lock and
 * calls them after releasing it, so a callback may add observers, drop tokens or post again
 * without deadlock.
 */
#include "platform/base/NotificationCenter.h"

#include <atomic>
#include <mutex>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/base/Mutex.h"

namespace base {

struct ObserverToken::Entry {
  std::string name;
  const void* sender;
  NotificationCenter::Callback callback;
  std::atomic<bool> active{true};
  // Held while the callback runs, so reset() from another thread waits for it.
  base::RecursiveMutex callMutex;
};

struct ObserverToken::Registry {
  base::Mutex mutex;
  std::vector<std::shared_ptr<Entry>> entries ORV_GUARDED_BY(mutex);
};

ObserverToken::ObserverToken(std::weak_ptr<Registry> registry, std::shared_ptr<Entry> entry)
    : registry_(std::move(registry)), entry_(std::move(entry)) {}

ObserverToken::~ObserverToken() {
  reset();
}

ObserverToken::ObserverToken(ObserverToken&& other) noexcept
    : registry_(std::move(other.registry_)), entry_(std::move(other.entry_)) {}

ObserverToken& ObserverToken::operator=(ObserverToken&& other) noexcept {
  if (this != &other) {
    reset();
    registry_ = std::move(other.registry_);
    entry_ = std::move(other.entry_);
  }
  return *this;
}

void ObserverToken::reset() {
  if (!entry_) return;
  // Emptying the member first makes a repeated reset() return at once, and the local pointer keeps
  // the entry and its callMutex alive until the wait below ends.
  auto entry = std::move(entry_);
  // A delivery may have copied this entry already; erasing it would not stop that call, the
  // cleared flag does.
  entry->active = false;
  if (auto registry = registry_.lock()) {
    base::LockGuard lock(registry->mutex);
    std::erase(registry->entries, entry);
  }
  registry_.reset();
  // Wait for a call running on another thread; a call on this thread (the
  // observer removing itself) holds the recursive lock already.
  base::LockGuard wait(entry->callMutex);
}

NotificationCenter& NotificationCenter::defaultCenter() {
  static NotificationCenter center;
  return center;
}

NotificationCenter::NotificationCenter() : registry_(std::make_shared<ObserverToken::Registry>()) {}

NotificationCenter::~NotificationCenter() {
  base::LockGuard lock(registry_->mutex);
  for (auto& e : registry_->entries) e->active = false;
}

ObserverToken NotificationCenter::addObserver(std::string name, const void* sender,
                                              Callback callback) {
  auto entry = std::make_shared<ObserverToken::Entry>();
  entry->name = std::move(name);
  entry->sender = sender;
  entry->callback = std::move(callback);
  {
    base::LockGuard lock(registry_->mutex);
    registry_->entries.push_back(entry);
  }
  return ObserverToken(registry_, entry);
}

void NotificationCenter::post(const std::string& name, const void* sender) {
  deliver(Notification{name, sender, nullptr});
}

void NotificationCenter::post(const std::string& name, const void* sender,
                              const nlohmann::json& userInfo) {
  // Only the address of userInfo travels, valid because delivery ends before post() returns; a
  // callback that needs the data later must copy it.
  deliver(Notification{name, sender, &userInfo});
}

void NotificationCenter::deliver(const Notification& n) {
  std::vector<std::shared_ptr<ObserverToken::Entry>> targets;
  {
    base::LockGuard lock(registry_->mutex);
    for (auto& e : registry_->entries) {
      if (!e->name.empty() && e->name != n.name) continue;
      // An entry with a sender also skips posts whose sender is null.
      if (e->sender && e->sender != n.sender) continue;
      targets.push_back(e);
    }
  }
  for (auto& e : targets) {
    base::LockGuard call(e->callMutex);
    if (e->active) e->callback(n);
  }
}

}  // namespace base
