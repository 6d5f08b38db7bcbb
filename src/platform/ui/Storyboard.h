#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/ui/Object.h"

namespace ui {

class ViewController;

// A storyboard as code: named factories for its initial controller and for
// controllers by identifier. A factory builds the scene (and may register
// segues on the controllers it makes); the storyboard marks every controller
// it makes as its own. Main thread.
class Storyboard : public Object {
 public:
  using Factory = std::function<std::shared_ptr<ViewController>(Storyboard& storyboard)>;

  // Replaces a storyboard of the same name.
  static void registerStoryboard(const std::string& name, Factory initial,
                                 std::map<std::string, Factory> byIdentifier = {});
  // Null (with a logged line) for an unknown name.
  static std::shared_ptr<Storyboard> storyboardWithName(const std::string& name);
  static void unregisterAllForTesting();

  explicit Storyboard(std::string name);
  ~Storyboard() override;
  const std::string& name() const { return name_; }

  // Null (logged) when the storyboard has no such controller.
  std::shared_ptr<ViewController> instantiateInitialViewController();
  std::shared_ptr<ViewController> instantiateViewControllerWithIdentifier(
      const std::string& identifier);

 private:
  std::shared_ptr<ViewController> make(const Factory& factory);

  std::string name_;
};

}  // namespace ui
