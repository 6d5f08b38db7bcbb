#include "platform/desktop/WindowLifecycle.h"

namespace desktop {

const char* windowEventName(WindowEvent event) {
  switch (event) {
    case WindowEvent::Shown:
      return "shown";
    case WindowEvent::Hidden:
      return "hidden";
    case WindowEvent::Minimized:
      return "minimized";
    case WindowEvent::Restored:
      return "restored";
    case WindowEvent::FocusGained:
      return "focus gained";
    case WindowEvent::FocusLost:
      return "focus lost";
    case WindowEvent::Closed:
      return "closed";
  }
  return "?";
}

const char* lifecycleTransitionName(LifecycleTransition transition) {
  switch (transition) {
    case LifecycleTransition::Launch:
      return "launch";
    case LifecycleTransition::BecomeActive:
      return "active";
    case LifecycleTransition::ResignActive:
      return "resign";
    case LifecycleTransition::EnterBackground:
      return "background";
    case LifecycleTransition::EnterForeground:
      return "foreground";
  }
  return "?";
}

std::vector<LifecycleTransition> WindowLifecycle::handle(WindowEvent event) {
  using T = LifecycleTransition;
  const bool shows = event == WindowEvent::Shown || event == WindowEvent::Restored;
  const bool hides = event == WindowEvent::Hidden || event == WindowEvent::Minimized;
  switch (state_) {
    case State::NotShown:
      if (shows) {
        state_ = State::Active;
        return {T::Launch, T::BecomeActive};
      }
      // Closed before it was ever shown: the program never ran.
      if (event == WindowEvent::Closed) state_ = State::Closed;
      return {};
    case State::Active:
      if (event == WindowEvent::FocusLost) {
        state_ = State::Inactive;
        return {T::ResignActive};
      }
      if (hides) {
        state_ = State::Background;
        return {T::ResignActive, T::EnterBackground};
      }
      if (event == WindowEvent::Closed) {
        state_ = State::Closed;
        return {T::ResignActive, T::EnterBackground};
      }
      return {};
    case State::Inactive:
      if (event == WindowEvent::FocusGained) {
        state_ = State::Active;
        return {T::BecomeActive};
      }
      if (hides) {
        state_ = State::Background;
        return {T::EnterBackground};
      }
      if (event == WindowEvent::Closed) {
        state_ = State::Closed;
        return {T::EnterBackground};
      }
      return {};
    case State::Background:
      if (shows) {
        state_ = State::Active;
        return {T::EnterForeground, T::BecomeActive};
      }
      if (event == WindowEvent::Closed) state_ = State::Closed;
      return {};
    case State::Closed:
      return {};
  }
  return {};
}

}  // namespace desktop
