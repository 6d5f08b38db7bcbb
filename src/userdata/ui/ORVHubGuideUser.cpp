#include "userdata/ui/ORVHubGuideUser.h"

#include <map>
#include <utility>

#include "hub/ORVHubUser.h"
#include "platform/base/Mutex.h"

namespace {

// The guide users made so far, by record; entries whose user or record is
// gone are dropped on the next question.
struct GuideUsers {
  base::Mutex mutex;
  std::map<const ORVHubUserRecord*,
           std::pair<std::weak_ptr<ORVHubUserRecord>, std::weak_ptr<ORVGuideUser>>>
      byRecord ORV_GUARDED_BY(mutex);
};

GuideUsers& guideUsers() {
  static GuideUsers users;
  return users;
}

}  // namespace

ORVHubGuideUser::ORVHubGuideUser(std::shared_ptr<ORVHubUser> user) : user_(std::move(user)) {}

std::shared_ptr<ORVGuideUser> ORVHubGuideUser::forUser(
    const std::shared_ptr<ORVHubUserRecord>& record) {
  auto user = std::dynamic_pointer_cast<ORVHubUser>(record);
  if (!user) return nullptr;
  auto& users = guideUsers();
  base::LockGuard lock(users.mutex);
  for (auto it = users.byRecord.begin(); it != users.byRecord.end();) {
    if (it->second.first.expired() || it->second.second.expired()) {
      it = users.byRecord.erase(it);
    } else {
      ++it;
    }
  }
  if (const auto found = users.byRecord.find(record.get()); found != users.byRecord.end()) {
    // Still held, and the record at that address is the same record.
    if (found->second.first.lock() == record) {
      if (auto held = found->second.second.lock()) return held;
    }
  }
  auto made = std::make_shared<ORVHubGuideUser>(std::move(user));
  users.byRecord[record.get()] = {record, made};
  return made;
}

std::optional<std::string> ORVHubGuideUser::name() const {
  return user_->name();
}

bool ORVHubGuideUser::mainUser() const {
  return user_->mainUser();
}

ui::Image ORVHubGuideUser::userImage() const {
  return user_->userImage();
}

bool ORVHubGuideUser::following() const {
  return user_->following();
}
