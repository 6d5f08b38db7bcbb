#pragma once

#include <memory>
#include <optional>
#include <string>

#include "guide/ORVGuideUser.h"

class ORVHubUser;
class ORVHubUserRecord;

// A Hub user as the guide's lists show one: the user's name, whether it is
// the device's own user, whether the active user follows it, and its picture
// (the stored custom picture, else the default avatar). Main thread.
class ORVHubGuideUser final : public ORVGuideUser {
 public:
  explicit ORVHubGuideUser(std::shared_ptr<ORVHubUser> user);

  // The guide user of a record that is a Hub user: the same object for the
  // same record while that object is held (the guide compares authors by
  // object); null for any other record. Any thread.
  static std::shared_ptr<ORVGuideUser> forUser(const std::shared_ptr<ORVHubUserRecord>& record);

  std::optional<std::string> name() const override;
  bool mainUser() const override;
  ui::Image userImage() const override;
  bool following() const override;

  const std::shared_ptr<ORVHubUser>& user() const { return user_; }

 private:
  const std::shared_ptr<ORVHubUser> user_;
};
