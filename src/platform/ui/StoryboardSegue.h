#pragma once

#include <memory>
#include <string>

#include "platform/ui/Object.h"

namespace ui {

class ViewController;

// A transition from one controller of a storyboard to another. The default
// performs a push onto the source's navigation controller (kind Push) or a
// modal presentation (kind Modal); subclasses perform their own transition.
class StoryboardSegue : public Object {
 public:
  enum class Kind { Push, Modal, Custom };

  StoryboardSegue(std::string identifier, std::shared_ptr<ViewController> source,
                  std::shared_ptr<ViewController> destination, Kind kind = Kind::Push);
  ~StoryboardSegue() override;

  const std::string& identifier() const { return identifier_; }
  std::shared_ptr<ViewController> sourceViewController() const { return source_.lock(); }
  std::shared_ptr<ViewController> destinationViewController() const { return destination_; }
  Kind kind() const { return kind_; }

  virtual void perform();

 private:
  std::string identifier_;
  std::weak_ptr<ViewController> source_;
  std::shared_ptr<ViewController> destination_;
  Kind kind_;
};

}  // namespace ui
