/*
 * Fills and lays out the row of a user in the user lists. Configuring the cell takes the texts,
 * picture and follow image from the user and asks for a new layout, which then narrows both labels
 * to leave room for the button. The button is handed in from outside and may be absent, so the
 * code that uses it tests for it first. Changes of highlight or selection go through the base
 * class and are then undone on the button.
 */
#include "accounts/screens/ORVAuthenticatedUserTableViewCell.h"

#include <optional>
#include <string>
#include <utility>

#include "accounts/screens/ORVAccountScreenSupport.h"
#include "hub/ORVHubUser.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageNamed.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

namespace {

// The right-hand part of the row kept free of text for the follow button.
constexpr double kButtonSpace = 50;

// An empty text counts as missing, so callers need only one test.
std::optional<std::string> nonEmpty(const std::optional<std::string>& text) {
  if (text && !text->empty()) return text;
  return std::nullopt;
}

std::string detailText(ORVHubUser& user, std::int32_t setting) {
  switch (setting) {
    case ORVAuthenticatedUserTableViewCell::kDetailAbout:
      return user.about().value_or("");
    case ORVAuthenticatedUserTableViewCell::kDetailLocation:
      return user.location().value_or("");
    case ORVAuthenticatedUserTableViewCell::kDetailSocialName:
      // A Facebook name that is set but empty falls through to the Twitter name, and from there to
      // the about text.
      if (auto name = nonEmpty(user.facebookName())) return *name;
      if (auto name = nonEmpty(user.twitterName())) return *name;
      return user.about().value_or("");
    default:
      return {};
  }
}

}  // namespace

ORVAuthenticatedUserTableViewCell::ORVAuthenticatedUserTableViewCell()
    : ui::TableViewCell(ui::TableViewCellStyle::Subtitle, kReuseIdentifier) {}

ORVAuthenticatedUserTableViewCell::~ORVAuthenticatedUserTableViewCell() = default;

std::string ORVAuthenticatedUserTableViewCell::rowName(ORVHubUser& user) {
  // The name is tested before the own-user case, so the device's own user without a name is shown
  // as "Anonymous user", not "Me".
  const auto name = nonEmpty(user.name());
  if (!name) return accountscreens::tr("Anonymous user");
  if (user.mainUser()) return accountscreens::tr("Me");
  return *name;
}

void ORVAuthenticatedUserTableViewCell::setFollowUserButton(std::shared_ptr<ui::Button> button) {
  followUserButton_ = std::move(button);
}

void ORVAuthenticatedUserTableViewCell::configureWithHubUserAndDetailTextSetting(
    ORVHubUser& user, std::int32_t setting) {
  const bool own = user.mainUser();
  textLabel()->setText(rowName(user));
  detailTextLabel()->setText(detailText(user, setting));
  detailTextLabel()->setTextColor(ui::Color::white(0.5));
  imageView()->setImage(user.userImage());
  // Nobody follows themselves, so the follow image is chosen only for other users.
  if (!own && followUserButton_) {
    followUserButton_->setImageForState(
        ui::imageNamed(user.following() ? "check_green" : "add_blue"), ui::kControlStateNormal);
  }
  setNeedsLayout();
}

void ORVAuthenticatedUserTableViewCell::keepButtonPlain() {
  if (!followUserButton_) return;
  // Runs after the base class has applied its change, so that the button's plain state has the
  // last word.
  followUserButton_->setHighlighted(false);
  followUserButton_->setSelected(false);
}

void ORVAuthenticatedUserTableViewCell::setHighlightedAnimated(bool highlighted, bool animated) {
  ui::TableViewCell::setHighlightedAnimated(highlighted, animated);
  keepButtonPlain();
}

void ORVAuthenticatedUserTableViewCell::setSelectedAnimated(bool selected, bool animated) {
  ui::TableViewCell::setSelectedAnimated(selected, animated);
  keepButtonPlain();
}

void ORVAuthenticatedUserTableViewCell::layoutSubviews() {
  // The base class places the labels first; only their widths are replaced below.
  ui::TableViewCell::layoutSubviews();
  auto text = textLabel();
  auto detail = detailTextLabel();
  // A row 320 points wide with the text at x = 60 gives 320 - 60 - 50 = 210. The detail label gets
  // the same width.
  const double width = bounds().width - text->frame().x - kButtonSpace;
  auto textFrame = text->frame();
  textFrame.width = width;
  text->setFrame(textFrame);
  auto detailFrame = detail->frame();
  detailFrame.width = width;
  detail->setFrame(detailFrame);
}
