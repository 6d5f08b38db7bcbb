/*
 * Shows the notification settings as a grouped table with an email switch and, where the row has
 * one, a phone switch. Constant tables pair each row's text with the getter and setter of its
 * setting, so drawing a cell and handling a tap share one lookup, settingsRowAt. A tap is traced
 * back to its row by the button's place in the table; the value is toggled, drawn, stored and
 * pushed to the Hub. The values live in the shared ORVHubNotificationSetting, not in the screen.
 */
#include "social/notifications/ORVNotificationSettingsTableViewController.h"

#include <cctype>
#include <iterator>

#include "hub/ORVHubNotificationSetting.h"
#include "platform/ui/Action.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageNamed.h"
#include "platform/ui/Label.h"
#include "platform/ui/Nib.h"
#include "platform/ui/TableView.h"
#include "shell/ORVLocalization.h"
#include "shell/ui/ORVPlatformExtensions.h"
#include "shell/ui/ORVTableViewCellWithTwoRightSidedButtons.h"
#include "social/notifications/ORVNotificationSettingsLayouts.h"

namespace {

using SettingGetter = std::int32_t (ORVHubNotificationSetting::*)() const;
using SettingSetter = void (ORVHubNotificationSetting::*)(std::int32_t);

// One row: its text, its setting and whether it has a phone switch.
struct SettingsRow {
  // Passed to localizedString as a key before it is shown, so changing it also changes which
  // translation is found.
  const char* text;
  // Member pointers, called on the shared setting object. The one value they read and write holds
  // both switches, as the bits kPhone and kEmail.
  SettingGetter get;
  SettingSetter set;
  bool phone;
};

struct SettingsSection {
  const char* title;
  const SettingsRow* rows;
  // Needed because the bare pointer in rows no longer knows the length of its array.
  int count;
};

// The order here is the order on the screen. A new row needs no other change in this file, since
// the section's count comes from std::size.
constexpr SettingsRow kFriendRows[] = {
    {"A user followed you", &ORVHubNotificationSetting::newFollower,
     &ORVHubNotificationSetting::setNewFollower, true},
    {"One of your Facebook friends joined", &ORVHubNotificationSetting::fbJoined,
     &ORVHubNotificationSetting::setFbJoined, true},
    {"One of your Twitter friends joined", &ORVHubNotificationSetting::twJoined,
     &ORVHubNotificationSetting::setTwJoined, true},
};
constexpr SettingsRow kRatingRows[] = {
    {"A user agreed to one of your ratings", &ORVHubNotificationSetting::ratingAgree,
     &ORVHubNotificationSetting::setRatingAgree, true},
};
constexpr SettingsRow kPhotoRows[] = {
    {"photo_like_setting_text", &ORVHubNotificationSetting::likePhoto,
     &ORVHubNotificationSetting::setLikePhoto, true},
};
// The newsletter has no phone switch: its cell hides that button, so only its email switch can be
// tapped.
constexpr SettingsRow kOrvaneRows[] = {
    {"Orvane Newsletter", &ORVHubNotificationSetting::newsLetter,
     &ORVHubNotificationSetting::setNewsLetter, false},
    {"News about promotions", &ORVHubNotificationSetting::newsPromotion,
     &ORVHubNotificationSetting::setNewsPromotion, true},
};

// The position in this array is the table's section number.
constexpr SettingsSection kSettingsSections[] = {
    {"Friend Activity", kFriendRows, static_cast<int>(std::size(kFriendRows))},
    {"Ratings", kRatingRows, static_cast<int>(std::size(kRatingRows))},
    {"photos_text", kPhotoRows, static_cast<int>(std::size(kPhotoRows))},
    {"Orvane", kOrvaneRows, static_cast<int>(std::size(kOrvaneRows))},
};
constexpr int kSettingsSectionCount = static_cast<int>(std::size(kSettingsSections));

// Gives null for a place outside the tables: the first section has rows 0 to 2, so section 0, row
// 3 gives null, and so does section 4. Callers must test for it.
const SettingsRow* settingsRowAt(int section, int row) {
  if (section < 0 || section >= kSettingsSectionCount) return nullptr;
  const SettingsSection& s = kSettingsSections[section];
  if (row < 0 || row >= s.count) return nullptr;
  return &s.rows[row];
}

std::string upperCased(std::string text) {
  // The cast matters for bytes above 0x7f, which toupper must not receive as negative values.
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

void setSwitchImage(ui::Button& button, const char* name) {
  const ui::Image image = ui::imageNamed(name);
  button.setImageForState(image, ui::kControlStateNormal);
  // The highlighted state gets the same image; otherwise a pressed switch could still show the one
  // from before the toggle.
  button.setImageForState(image, ui::kControlStateHighlighted);
}

}  // namespace

std::shared_ptr<ORVNotificationSettingsTableViewController>
ORVNotificationSettingsTableViewController::create() {
  return std::make_shared<ORVNotificationSettingsTableViewController>();
}

ORVNotificationSettingsTableViewController::ORVNotificationSettingsTableViewController()
    : ORVUITableViewController(ui::TableViewStyle::Grouped, kNibName) {
  // The layout must be registered before the view is loaded under kNibName.
  ORVNotificationSettingsLayouts::registerLayoutsOnce();
}

ORVNotificationSettingsTableViewController::~ORVNotificationSettingsTableViewController() = default;

void ORVNotificationSettingsTableViewController::viewDidLoad() {
  ORVUITableViewController::viewDidLoad();
  setTitle(ORVLocalization::localizedString(kScreenName));
}

unsigned ORVNotificationSettingsTableViewController::supportedInterfaceOrientations() const {
  return ui::kInterfaceOrientationMaskPortrait;
}

bool ORVNotificationSettingsTableViewController::shouldAutorotateToInterfaceOrientation(
    ui::InterfaceOrientation orientation) const {
  return orientation == ui::InterfaceOrientation::Portrait;
}

std::optional<std::string> ORVNotificationSettingsTableViewController::orv_nameForScreenTracking()
    const {
  // Tracking gets the untranslated name, while viewDidLoad localises it for the title, so the
  // tracked name does not vary with the language.
  return std::string(kScreenName);
}

const char* ORVNotificationSettingsTableViewController::phoneImageName(std::int32_t setting) {
  // Looks at the phone bit alone, so the email bit in the same value has no influence;
  // emailImageName does the reverse.
  return (setting & ORVHubNotificationSetting::kPhone) ? "mobile_on" : "mobile_off";
}

const char* ORVNotificationSettingsTableViewController::emailImageName(std::int32_t setting) {
  return (setting & ORVHubNotificationSetting::kEmail) ? "email_on" : "email_off";
}

int ORVNotificationSettingsTableViewController::numberOfSectionsInTableView(ui::TableView&) {
  return kSettingsSectionCount;
}

int ORVNotificationSettingsTableViewController::tableViewNumberOfRowsInSection(ui::TableView&,
                                                                               int section) {
  return section >= 0 && section < kSettingsSectionCount ? kSettingsSections[section].count : 0;
}

std::optional<double> ORVNotificationSettingsTableViewController::tableViewHeightForRowAtIndexPath(
    ui::TableView&, const ui::IndexPath&) {
  return kRowHeight;
}

std::optional<double> ORVNotificationSettingsTableViewController::tableViewHeightForHeaderInSection(
    ui::TableView&, int) {
  return kHeaderHeight;
}

std::shared_ptr<ui::View>
ORVNotificationSettingsTableViewController::tableViewViewForHeaderInSection(
    ui::TableView& tableView, int section) {
  if (section < 0 || section >= kSettingsSectionCount) return nullptr;
  auto header = std::make_shared<ui::View>(ui::Rect(0, 0, tableView.bounds().width, kHeaderHeight));
  auto label = std::make_shared<ui::Label>(ui::Rect(10, 10, 288, 30));
  label->setBackgroundColor(ui::Color::clear());
  label->setTextColor(ui::Color::white(0.5));
  label->setFont(ui::Font::system(14));
  // Localised first and upper-cased after, because the title is a lookup key and would not be
  // found in capitals.
  label->setText(upperCased(ORVLocalization::localizedString(kSettingsSections[section].title)));
  header->addSubview(label);
  return header;
}

std::shared_ptr<ui::TableViewCell>
ORVNotificationSettingsTableViewController::tableViewCellForRowAtIndexPath(
    ui::TableView&, const ui::IndexPath& indexPath) {
  // Each call loads a cell instead of reusing one, so the actions added below do not pile up on a
  // button.
  auto cell = ui::Nib::loadFirst<ORVTableViewCellWithTwoRightSidedButtons>(
      ORVTableViewCellWithTwoRightSidedButtons::kLayoutName, this);
  const SettingsRow* row = settingsRowAt(indexPath.section, indexPath.row);
  // A place without a row gets the cell as loaded, with no text and no actions.
  if (!cell || !row) return cell;
  cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
  cell->setBackgroundColor(ui::Color::white(1));
  // The row is taller than the layout's cell: the text and switches sit in
  // its middle.
  const auto& label = cell->notificationSettingDescriptionLabel();
  const auto& phone = cell->innerRightSidedButton();
  const auto& email = cell->outerRightSidedButton();
  if (label) {
    ui::Rect frame = label->frame();
    frame.height = kRowHeight;
    label->setFrame(frame);
    label->setFont(ui::Font::system(15));
    label->setText(ORVLocalization::localizedString(row->text));
  }
  // The parentheses are required, since a call binds tighter than .* does.
  const std::int32_t value = ((*ORVHubNotificationSetting::sharedInstance()).*(row->get))();
  // Weak, because the screen holds the table, the table its cells and the buttons their actions; a
  // strong pointer would close that ring and keep the screen alive. A tap after the screen is gone
  // does nothing.
  const std::weak_ptr<ORVNotificationSettingsTableViewController> weak =
      weakSelf<ORVNotificationSettingsTableViewController>();
  const auto place = [](ui::Button& button) {
    ui::Rect frame = button.frame();
    // Centres the button in the row: if the row were 60 high and the button 40, y would be 10.
    frame.y = (kRowHeight - frame.height) / 2;
    button.setFrame(frame);
  };
  if (phone) {
    place(*phone);
    if (row->phone) {
      // Holds the row without its section, so buttons in different sections can share a tag;
      // switchPressed therefore goes by the button's place in the table.
      phone->setTag(indexPath.row);
      setSwitchImage(*phone, phoneImageName(value));
      phone->addTargetActionForControlEvents(ui::makeAction("mobileButtonPressed:",
                                                            [weak](ui::Object* sender) {
                                                              if (auto screen = weak.lock())
                                                                screen->phoneButtonPressed(sender);
                                                            }),
                                             ui::kControlEventTouchUpInside);
    } else {
      // The layout brings the button with it, so a row without a phone switch has to hide it.
      phone->setHidden(true);
    }
  }
  if (email) {
    place(*email);
    email->setTag(indexPath.row);
    setSwitchImage(*email, emailImageName(value));
    email->addTargetActionForControlEvents(ui::makeAction("emailButtonPressed:",
                                                          [weak](ui::Object* sender) {
                                                            if (auto screen = weak.lock())
                                                              screen->emailButtonPressed(sender);
                                                          }),
                                           ui::kControlEventTouchUpInside);
  }
  return cell;
}

std::optional<ui::IndexPath>
ORVNotificationSettingsTableViewController::tableViewWillSelectRowAtIndexPath(
    ui::TableView&, const ui::IndexPath&) {
  // No index path means that the row is not selected; only the switches react to taps.
  return std::nullopt;
}

void ORVNotificationSettingsTableViewController::phoneButtonPressed(ui::Object* sender) {
  switchPressed(sender, true);
}

void ORVNotificationSettingsTableViewController::emailButtonPressed(ui::Object* sender) {
  switchPressed(sender, false);
}

// Shared by both switches; `phone` chooses which one is toggled and which image is drawn.
void ORVNotificationSettingsTableViewController::switchPressed(ui::Object* sender, bool phone) {
  const auto setting = ORVHubNotificationSetting::sharedInstance();
  auto* button = dynamic_cast<ui::Button*>(sender);
  const auto table = tableView();
  // Both pointers are dereferenced in the lookup, so a sender that is not a button, or a missing
  // table, gives no index path and hence no row.
  const std::optional<ui::IndexPath> indexPath =
      button && table ? ORVPlatformExtensions::indexPathForCellWithSubview(*table, *button)
                      : std::nullopt;
  const SettingsRow* row = indexPath ? settingsRowAt(indexPath->section, indexPath->row) : nullptr;
  if (row) {
    const std::int32_t value = ((*setting).*(row->get))();
    const std::int32_t toggled = phone ? ORVHubNotificationSetting::togglePhone(value)
                                       : ORVHubNotificationSetting::toggleEmail(value);
    // The same toggled value goes to the image and to the setter, so the switch shows what is
    // stored. The setter has to run before pushToHub below, or the push would miss this change.
    setSwitchImage(*button, phone ? phoneImageName(toggled) : emailImageName(toggled));
    ((*setting).*(row->set))(toggled);
  }
  // Also without a row: a pending change still reaches the Hub.
  setting->pushToHub();
}
