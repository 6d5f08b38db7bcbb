#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/ui/TableViewCell.h"

class ORVHubUser;
namespace ui {
class Button;
}

// The row of a Hub user with a confirmed account in the user lists: the
// picture, the name ("Me" for the device's own user, "Anonymous user"
// without a name), a grey detail text and, at the right, the follow button
// showing "check_green" for a followed user and "add_blue" otherwise. The
// texts leave the right-hand 50 points free for the button; highlighting or
// selecting the row leaves the button as it is. Made by the layout
// "ORVAuthenticatedUserTableViewCell". Main thread.
class ORVAuthenticatedUserTableViewCell : public ui::TableViewCell {
 public:
  static constexpr const char* kNibName = "ORVAuthenticatedUserTableViewCell";
  static constexpr const char* kReuseIdentifier = "HubUserCustomCell";
  // What the detail label shows.
  static constexpr std::int32_t kDetailAbout = 0;
  static constexpr std::int32_t kDetailLocation = 1;
  static constexpr std::int32_t kDetailSocialName = 2;

  ORVAuthenticatedUserTableViewCell();
  ~ORVAuthenticatedUserTableViewCell() override;

  // Fills the row for `user`. Detail `setting`: 0 the about text, 1 the
  // location, 2 the Facebook name, else the Twitter name, else the about
  // text; any other value no detail text.
  void configureWithHubUserAndDetailTextSetting(ORVHubUser& user, std::int32_t setting);

  // A row's name of the user: the localised "Anonymous user" without a name,
  // "Me" for the device's own user, else the name.
  static std::string rowName(ORVHubUser& user);

  const std::shared_ptr<ui::Button>& followUserButton() const { return followUserButton_; }
  void setFollowUserButton(std::shared_ptr<ui::Button> button);

  void setHighlightedAnimated(bool highlighted, bool animated) override;
  void setSelectedAnimated(bool selected, bool animated) override;
  void layoutSubviews() override;

 private:
  void keepButtonPlain();

  std::shared_ptr<ui::Button> followUserButton_;
};
