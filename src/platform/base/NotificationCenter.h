#pragma once

#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace base {

struct Notification {
  std::string name;
  const void* sender = nullptr;
  const nlohmann::json* userInfo = nullptr;  // null when the poster gave none
};

class NotificationCenter;

// Keeps an observer registered while alive. Dropping it (even from inside the
// observer's own callback) removes the observer; no call starts after that.
class ObserverToken {
 public:
  ObserverToken() = default;
  ~ObserverToken();
  ObserverToken(ObserverToken&& other) noexcept;
  ObserverToken& operator=(ObserverToken&& other) noexcept;
  ObserverToken(const ObserverToken&) = delete;
  ObserverToken& operator=(const ObserverToken&) = delete;

  void reset();
  explicit operator bool() const { return entry_ != nullptr; }

 private:
  friend class NotificationCenter;
  struct Entry;
  struct Registry;
  ObserverToken(std::weak_ptr<Registry> registry, std::shared_ptr<Entry> entry);

  std::weak_ptr<Registry> registry_;  // gone when the centre is destroyed first
  std::shared_ptr<Entry> entry_;
};

// Named notifications, delivered synchronously on the posting thread in the
// order observers were added. Any thread may post or observe.
class NotificationCenter {
 public:
  using Callback = std::function<void(const Notification&)>;

  static NotificationCenter& defaultCenter();

  NotificationCenter();
  ~NotificationCenter();

  // `name` empty: every notification. `sender` non-null: only notifications
  // from that sender.
  [[nodiscard]] ObserverToken addObserver(std::string name, const void* sender, Callback callback);
  void post(const std::string& name, const void* sender = nullptr);
  void post(const std::string& name, const void* sender, const nlohmann::json& userInfo);

 private:
  void deliver(const Notification& n);

  std::shared_ptr<ObserverToken::Registry> registry_;
};

}  // namespace base
