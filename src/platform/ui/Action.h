#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>

namespace ui {

class Object;

// A target-action pair. The selector names the action ("tappedBrowseButton:"),
// so that code can ask an item or a control which action it sends; the
// handler performs it with the sender. Handlers made by makeAction hold the
// target weakly: an action whose target is gone does nothing.
struct Action {
  std::string selector;
  std::function<void(Object* sender)> handler;
  std::weak_ptr<const void> target;

  explicit operator bool() const { return static_cast<bool>(handler); }
  void send(Object* sender) const {
    if (handler) handler(sender);
  }
};

// An action that runs a plain function.
inline Action makeAction(std::string selector, std::function<void(Object*)> fn) {
  return Action{std::move(selector), std::move(fn), {}};
}

// An action that calls a member function taking the sender.
template <class T>
Action makeAction(const std::shared_ptr<T>& target, void (T::*method)(Object*),
                  std::string selector) {
  std::weak_ptr<T> weak = target;
  return Action{std::move(selector),
                [weak, method](Object* sender) {
                  if (auto t = weak.lock()) ((*t).*method)(sender);
                },
                std::weak_ptr<const void>(std::shared_ptr<const void>(target))};
}

// An action that calls a member function without arguments.
template <class T>
Action makeAction(const std::shared_ptr<T>& target, void (T::*method)(), std::string selector) {
  std::weak_ptr<T> weak = target;
  return Action{std::move(selector),
                [weak, method](Object*) {
                  if (auto t = weak.lock()) ((*t).*method)();
                },
                std::weak_ptr<const void>(std::shared_ptr<const void>(target))};
}

}  // namespace ui
