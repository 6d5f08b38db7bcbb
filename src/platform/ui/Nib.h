#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ui {

class Object;

// Layout files ("nibs") as functions. A layout function builds the objects
// of one layout, connects the outlets of its owner (the controller or view
// that loads it) and returns the top-level objects in order. Layouts are
// registered by name at start-up (and by tests); loading an unknown name
// yields nothing with one logged line. Main thread.
class Nib {
 public:
  using Loader = std::function<std::vector<std::shared_ptr<Object>>(Object* owner)>;

  Nib() = delete;

  // Replaces a layout of the same name.
  static void registerNib(const std::string& name, Loader loader);
  static bool exists(const std::string& name);
  static std::vector<std::shared_ptr<Object>> load(const std::string& name, Object* owner);
  // The first top-level object of the layout that is a T, or null.
  template <class T>
  static std::shared_ptr<T> loadFirst(const std::string& name, Object* owner) {
    for (auto& o : load(name, owner)) {
      if (auto t = std::dynamic_pointer_cast<T>(o)) return t;
    }
    return nullptr;
  }
  static void unregisterAllForTesting();
};

}  // namespace ui
