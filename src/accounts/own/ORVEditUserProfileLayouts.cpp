/*
 * Builds the profile editor's views in code and registers the builder under the editor's nib name.
 * The way in is registerLayoutsOnce, which checks the name and calls registerLayouts; that one
 * sees to the account screens' layouts first. When the nib is loaded, editProfileLayout makes the
 * table, its header and the cells, hands them to the owner as outlets and returns the top-level
 * objects. The frames are starting values: the controller later sizes the text fields, shows or
 * hides the avatar's frame and fills the gender view.
 */
#include "accounts/own/ORVEditUserProfileLayouts.h"

#include <memory>
#include <vector>

#include "accounts/own/ORVEditUserProfileTableViewController.h"
#include "accounts/screens/ORVAccountScreenLayouts.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageNamed.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Nib.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"

namespace {

using EditObjects = std::vector<std::shared_ptr<ui::Object>>;

// The avatar's square in the table's header.
constexpr double kEditAvatarX = 15;
constexpr double kEditAvatarY = 15;
constexpr double kEditAvatarSide = 69;
// The avatar ends at 15 + 69 = 84, which leaves 8 below it in the header.
constexpr double kEditHeaderHeight = 92;

std::shared_ptr<ui::TableViewCell> editPlainCell() {
  auto cell = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Default);
  // The row itself shows no selection when tapped; the input inside it is what the user works
  // with.
  cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
  return cell;
}

std::shared_ptr<ui::TextField> editField(const std::shared_ptr<ui::TableViewCell>& cell,
                                         ui::KeyboardType keyboard) {
  // Leaves 10 on each side of a 320-wide row. The controller's initTextField sets the frame again
  // from the view's real width when it builds the row.
  auto field = std::make_shared<ui::TextField>(ui::Rect(10, 2, 300, 44));
  field->setKeyboardType(keyboard);
  if (cell) cell->contentView()->addSubview(field);
  return field;
}

EditObjects editProfileLayout(ui::Object* owner) {
  const double width = ui::Screen::mainScreen().bounds().width;
  auto table = std::make_shared<ui::TableView>(ui::Screen::mainScreen().bounds(),
                                               ui::TableViewStyle::Grouped);
  table->setAutoresizingMask(ui::kAutoresizingFlexibleWidth | ui::kAutoresizingFlexibleHeight);

  ORVEditUserProfileTableViewController::Outlets o;
  auto header = std::make_shared<ui::View>(ui::Rect(0, 0, width, kEditHeaderHeight));
  header->setAutoresizingMask(ui::kAutoresizingFlexibleWidth);
  const ui::Rect avatarFrame(kEditAvatarX, kEditAvatarY, kEditAvatarSide, kEditAvatarSide);
  o.customAvatarFrameImageView =
      std::make_shared<ui::ImageView>(ui::imageNamed("empty_userframe-large"));
  o.customAvatarFrameImageView->setFrame(avatarFrame);
  // Stays hidden until updateAvatar knows whether the user has a custom picture.
  o.customAvatarFrameImageView->setHidden(true);
  o.userAvatarImageView = std::make_shared<ui::ImageView>(avatarFrame);
  o.userAvatarImageView->setContentMode(ui::ContentMode::ScaleAspectFit);
  o.userAvatarImageView->setAccessibilityIdentifier("profileEditor.avatar");
  o.signupAndLoginButton = ui::Button::buttonWithType(ui::ButtonType::Custom);
  // The same frame as the tappable login label, which updateLoginState puts in this place while it
  // hides the button.
  o.signupAndLoginButton->setFrame({118, 15, 198, 69});
  header->addSubview(o.customAvatarFrameImageView);
  header->addSubview(o.userAvatarImageView);
  header->addSubview(o.signupAndLoginButton);
  table->setTableHeaderView(header);

  // Left empty here: the controller adds the gender control in viewDidLoad and gives this view to
  // the table as a section header.
  o.genderView = std::make_shared<ui::View>(ui::Rect(0, 0, width, 44));
  o.genderView->setAutoresizingMask(ui::kAutoresizingFlexibleWidth);

  o.userNameTableViewCell = editPlainCell();
  o.userNameTextField = editField(o.userNameTableViewCell, ui::KeyboardType::Default);
  o.userNameTextField->setAutocapitalizationType(ui::TextAutocapitalizationType::Words);
  o.userNameTextField->setAccessibilityIdentifier("profileEditor.name");

  o.aboutTextTableViewCell = editPlainCell();
  o.aboutTextView = std::make_shared<ui::TextView>(ui::Rect(5, 0, 305, 84));
  o.aboutTextView->setAutoresizingMask(ui::kAutoresizingFlexibleWidth);
  o.aboutTextView->setBackgroundColor(ui::Color::clear());
  o.aboutTextView->setAccessibilityIdentifier("profileEditor.about");
  o.aboutTextTableViewCell->contentView()->addSubview(o.aboutTextView);
  // Not added to the cell here; the controller's toggleAboutTextPlaceholder does that while the
  // about text is empty.
  o.aboutTextPlaceholderLabel = std::make_shared<ui::Label>(ui::Rect(10, 0, 310, 34));
  o.aboutTextPlaceholderLabel->setBackgroundColor(ui::Color::clear());
  // Starts where the 84-high text view ends and reaches 84 + 18 = 102, so it fits the controller's
  // about row of 105.
  o.aboutTextRemainingCharsLabel = std::make_shared<ui::Label>(ui::Rect(250, 84, 50, 18));
  o.aboutTextRemainingCharsLabel->setAutoresizingMask(ui::kAutoresizingFlexibleLeftMargin);
  o.aboutTextRemainingCharsLabel->setFont(ui::Font::system(12));
  o.aboutTextRemainingCharsLabel->setTextColor(ui::Color::white(0.5));
  o.aboutTextRemainingCharsLabel->setTextAlignment(ui::TextAlignment::Right);
  o.aboutTextRemainingCharsLabel->setBackgroundColor(ui::Color::clear());
  o.aboutTextTableViewCell->contentView()->addSubview(o.aboutTextRemainingCharsLabel);

  o.urlTableViewCell = editPlainCell();
  o.urlTextField = editField(o.urlTableViewCell, ui::KeyboardType::URL);
  o.urlTextField->setAutocapitalizationType(ui::TextAutocapitalizationType::None);
  o.locationTableViewCell = editPlainCell();
  o.locationTextField = editField(o.locationTableViewCell, ui::KeyboardType::Default);
  o.phoneNumberTableViewCell = editPlainCell();
  o.phoneNumberTextField = editField(o.phoneNumberTableViewCell, ui::KeyboardType::PhonePad);

  // Keeps the default selection style, unlike the plain cells, because a tap on this row opens
  // another screen.
  o.emailTableViewCell = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Default);
  // The e-mail is changed on its own screen; the field only carries it.
  o.emailTextField = std::make_shared<ui::TextField>(ui::Rect(10, 2, 300, 44));
  o.emailTextField->setKeyboardType(ui::KeyboardType::EmailAddress);

  o.newsletterTableViewCell = editPlainCell();
  o.newsletterCellLabel = std::make_shared<ui::Label>(ui::Rect(15, 11, 200, 22));
  o.newsletterCellLabel->setBackgroundColor(ui::Color::clear());
  o.newsletterSwitch = std::make_shared<ui::Switch>();
  // The switch decides its own size. Its right edge is put at 300 and it is centred in the 44-high
  // row: one of 50 by 30 would get x = 250 and y = 7.
  const ui::Size switchSize = o.newsletterSwitch->sizeThatFits({});
  o.newsletterSwitch->setFrame(
      {300 - switchSize.width, (44 - switchSize.height) / 2, switchSize.width, switchSize.height});
  o.newsletterSwitch->setAutoresizingMask(ui::kAutoresizingFlexibleLeftMargin);
  o.newsletterTableViewCell->contentView()->addSubview(o.newsletterCellLabel);
  o.newsletterTableViewCell->contentView()->addSubview(o.newsletterSwitch);

  // The list takes its own shared pointers before the outlets are moved away below; after the move
  // those in o would be empty.
  EditObjects objects{table,
                      o.userNameTableViewCell,
                      o.aboutTextTableViewCell,
                      o.urlTableViewCell,
                      o.locationTableViewCell,
                      o.phoneNumberTableViewCell,
                      o.newsletterTableViewCell,
                      o.emailTableViewCell,
                      o.genderView};
  // An owner of another class, or a null one, gets no outlets; the objects are returned all the
  // same.
  if (auto* screen = dynamic_cast<ORVEditUserProfileTableViewController*>(owner)) {
    screen->setOutlets(std::move(o));
  }
  return objects;
}

}  // namespace

void ORVEditUserProfileLayouts::registerLayouts() {
  ORVAccountScreenLayouts::registerLayoutsOnce();
  ui::Nib::registerNib(ORVEditUserProfileTableViewController::kNibName, &editProfileLayout);
}

void ORVEditUserProfileLayouts::registerLayoutsOnce() {
  // Only the editor's own name is tested, so once it is registered the account screens' layouts
  // are not looked at again.
  if (!ui::Nib::exists(ORVEditUserProfileTableViewController::kNibName)) registerLayouts();
}
