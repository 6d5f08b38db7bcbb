#pragma once

#include <memory>

namespace ui {

// Base of every object of the view kit that can be a sender, a target or a
// delegate's subject: views, bar items, gesture recognisers, controllers.
// Objects are owned by std::shared_ptr; parents hold children strongly and
// children refer back without ownership. Main thread only.
class Object : public std::enable_shared_from_this<Object> {
 public:
  Object() = default;
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;
  virtual ~Object();

  // The owning shared pointer cast to T; null when the object is not (yet)
  // owned by a shared pointer (inside its constructor) or is not a T.
  template <class T = Object>
  std::shared_ptr<T> self() {
    return std::dynamic_pointer_cast<T>(weak_from_this().lock());
  }
  template <class T = Object>
  std::shared_ptr<const T> self() const {
    return std::dynamic_pointer_cast<const T>(weak_from_this().lock());
  }
  // The same as a weak reference, the form delegates and targets are kept in.
  template <class T = Object>
  std::weak_ptr<T> weakSelf() {
    return self<T>();
  }
};

}  // namespace ui
