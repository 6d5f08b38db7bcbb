#pragma once

#include <optional>
#include <string>

#include "platform/ui/Types.h"

// A Hub user as the guide's lists show one: the display name, whether it is
// the device's own signed-in user, and the picture (the user's own, or the
// standard avatar). The accounts module implements it. Main thread.
class ORVGuideUser {
 public:
  virtual ~ORVGuideUser() = default;
  virtual std::optional<std::string> name() const = 0;
  virtual bool mainUser() const = 0;
  virtual ui::Image userImage() const = 0;
};
