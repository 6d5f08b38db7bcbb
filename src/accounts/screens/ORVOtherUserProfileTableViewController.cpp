/*
 * Fills a fixed four-section table from the shown Hub user: header, follow, statistics and report.
 * What the follow and report sections hold is worked out from hubUser() at each query, so a reload
 * is enough to bring the table up to date. A tap on either first asks the sync policy; when that
 * refuses, a prompt sheet comes up whose destructive button resumes the same action. A report then
 * passes through a confirmation sheet and is sent once that has been dismissed. The sheets share
 * one pair of callbacks and are told apart by tag.
 */
#include "accounts/screens/ORVOtherUserProfileTableViewController.h"

#include <utility>

#include "accounts/screens/ORVAccountScreenSupport.h"
#include "accounts/screens/ORVProfileLayouts.h"
#include "guide/ORVGuideServices.h"
#include "hub/ORVHubObjectController.h"
#include "hub/ORVHubUser.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"

namespace {

using accountscreens::tr;

// The explanatory cell of the follow section is the one cell here taken from the table's reuse
// queue; the others are built anew or come from the layout.
constexpr const char* kNotSignedUpCellId = "c4";
// The platform's standard system font size.
constexpr double kStandardFontSize = 14;

}  // namespace

ORVOtherUserProfileTableViewController::ORVOtherUserProfileTableViewController(std::string nibName)
    : ORVUserProfileTableViewController(std::move(nibName)) {
  // Later instances pay just a lookup here, since the layout's name is then registered.
  ORVProfileLayouts::registerLayoutsOnce();
}

ORVOtherUserProfileTableViewController::~ORVOtherUserProfileTableViewController() = default;

// False while no user is set, so the follow and report rows are then counted as for another user.
bool ORVOtherUserProfileTableViewController::showsOwnUser() const {
  return hubUser() && hubUser()->mainUser();
}

// Any value but 1, or no user, selects the explanatory row. A true result also means hubUser() is
// not null, which the follow cell relies on.
bool ORVOtherUserProfileTableViewController::signedUp() const {
  return hubUser() && hubUser()->authenticated() == 1;
}

void ORVOtherUserProfileTableViewController::viewDidLoad() {
  ORVUserProfileTableViewController::viewDidLoad();
  setTitle(tr("User"));
  // Arms the flag that makes the first viewWillAppear skip its refresh.
  setFirstLaunch(true);
}

void ORVOtherUserProfileTableViewController::viewWillAppear(bool animated) {
  ORVUserProfileTableViewController::viewWillAppear(animated);
  trackPageView("/otheruser");
  if (firstLaunch()) {
    setFirstLaunch(false);
    return;
  }
  // Changes made meanwhile (a follow in a pushed list, new counts) show.
  updateUserInfo();
  // Labels are placed after their texts are renewed, and the reload comes last because it asks for
  // the header's row height again.
  updateUserLabelsPosition();
  if (const auto& table = tableView()) table->reloadData();
}

std::optional<std::string> ORVOtherUserProfileTableViewController::orv_nameForScreenTracking()
    const {
  return std::string("Other User Profile");
}

int ORVOtherUserProfileTableViewController::numberOfSectionsInTableView(ui::TableView&) {
  return 4;
}

// The section count stays at four for every user, so section numbers keep their meaning; for the
// own user the rows per section are 1, 0, 1, 0.
int ORVOtherUserProfileTableViewController::tableViewNumberOfRowsInSection(ui::TableView&,
                                                                           int section) {
  if ((section == 1 || section == 3) && showsOwnUser()) return 0;
  return 1;
}

std::shared_ptr<ui::TableViewCell>
ORVOtherUserProfileTableViewController::tableViewCellForRowAtIndexPath(
    ui::TableView& tableView, const ui::IndexPath& indexPath) {
  switch (indexPath.section) {
    case 0: {
      // Being the own user wins over a missing name; a user with a name keeps the text already in
      // the label.
      if (const auto& name = outlets().userNameLabel) {
        if (showsOwnUser()) {
          name->setText(tr("Me"));
        } else if (hubUser() && !hubUser()->name()) {
          name->setText(tr("Anonymous user"));
        }
        name->setTextColor(ui::Color::black());
      }
      // Without the outlet the switch is left and the blank cell at the end is returned, so the
      // table gets a cell in either case.
      if (outlets().userDetailTableViewCell) return outlets().userDetailTableViewCell;
      break;
    }
    case 1: {
      if (signedUp()) {
        auto cell = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Default);
        auto label = cell->textLabel();
        label->setFont(ui::Font::system(20));
        label->setTextAlignment(ui::TextAlignment::Center);
        cell->setAccessibilityIdentifier("profile.follow");
        const bool followed = hubUser()->following();
        label->setText(tr(followed ? "I am following" : "Follow"));
        label->setTextColor(followed ? followingColor() : followColor());
        return cell;
      }
      auto cell = tableView.dequeueReusableCellWithIdentifier(kNotSignedUpCellId);
      if (!cell) {
        cell = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Default,
                                                   kNotSignedUpCellId);
      }
      // New and reused cells are both set up from here on. The sentence may wrap over several
      // lines, hence the line limit of ten and the taller row.
      auto label = cell->textLabel();
      label->setText(tr("You cannot follow a user who did not sign up for the Orvane Hub yet."));
      label->setNumberOfLines(10);
      label->setFont(ui::Font::system(kStandardFontSize));
      // The selection handler does not look at signedUp(), so this is what keeps a tap on the
      // sentence from starting a follow.
      cell->setUserInteractionEnabled(false);
      return cell;
    }
    case 2:
      if (outlets().userStatsTableViewCell) return outlets().userStatsTableViewCell;
      break;
    default: {
      auto cell = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Default);
      auto label = cell->textLabel();
      label->setFont(ui::Font::system(20));
      label->setTextColor(ui::Color::white(0.5));
      label->setTextAlignment(ui::TextAlignment::Center);
      label->setText(tr("Report Abuse"));
      return cell;
    }
  }
  return std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Default);
}

std::optional<double> ORVOtherUserProfileTableViewController::tableViewHeightForRowAtIndexPath(
    ui::TableView&, const ui::IndexPath& indexPath) {
  switch (indexPath.section) {
    case 0:
      return userDetailRowHeight();
    case 1:
      // Uses the same test as the cell: 44 for the one-line follow caption, 60 for the wrapped
      // sentence.
      return signedUp() ? 44.0 : 60.0;
    case 2:
      return 60.0;
    default:
      return 44.0;
  }
}

std::optional<double> ORVOtherUserProfileTableViewController::tableViewHeightForHeaderInSection(
    ui::TableView& tableView, int section) {
  // Same condition as in the row count, so that a section without rows leaves no header gap
  // either.
  if ((section == 1 || section == 3) && showsOwnUser()) return kNoHeight;
  return ORVUserProfileTableViewController::tableViewHeightForHeaderInSection(tableView, section);
}

// Where a sheet comes up, its callbacks clear the selection later; the header and statistics rows
// are cleared at once.
void ORVOtherUserProfileTableViewController::tableViewDidSelectRowAtIndexPath(
    ui::TableView&, const ui::IndexPath& indexPath) {
  if (indexPath.section == 1) {
    toggleFollowUser();
  } else if (indexPath.section == 3) {
    if (ORVGuideServices::current().syncAllowed()) {
      reportAbuse();
    } else {
      showOnlinePrompt(kReportPromptTag);
    }
  } else {
    deselectSelectedRow();
  }
}

void ORVOtherUserProfileTableViewController::toggleFollowUser() {
  if (ORVGuideServices::current().syncAllowed()) {
    toggleFollowUserAction();
  } else {
    showOnlinePrompt(kFollowPromptTag);
  }
}

void ORVOtherUserProfileTableViewController::toggleFollowUserAction() {
  const auto& user = hubUser();
  // Checked here too, because the prompt's button calls this method directly.
  if (!user || user->mainUser()) return;
  if (user->following()) {
    user->unfollow();
  } else {
    user->follow();
  }
  if (const auto& table = tableView()) {
    table->beginUpdates();
    // Rebuilding section 1 reads following() again, which picks both the caption and its colour.
    table->reloadSectionsWithRowAnimation({1}, ui::TableViewRowAnimation::None);
    table->endUpdates();
  }
}

// Sends nothing itself; the answer is handled in actionSheetDidDismissWithButtonIndex.
void ORVOtherUserProfileTableViewController::reportAbuse() {
  showActionSheetViewWithTitle(tr("Do you want to file an abuse report about this user?"),
                               tr("Cancel"), tr("Report Abuse"), kReportConfirmTag);
}

void ORVOtherUserProfileTableViewController::showActionSheetViewWithTitle(
    const std::string& title, const std::string& cancelTitle, const std::string& destructiveTitle,
    int tag) {
  auto sheet = std::make_shared<ui::ActionSheet>(title, weakSelf<ui::ActionSheetDelegate>(),
                                                 cancelTitle, destructiveTitle);
  sheet->setActionSheetStyle(ui::ActionSheetStyle::BlackTranslucent);
  sheet->setTag(tag);
  sheet->showInView(*view());
}

// Resumes the action that the sync policy interrupted, without asking the policy again. For a
// report, tag 9 leads to reportAbuse(), which opens a second sheet with tag 8; that tag matches no
// branch here and is left to the dismissal callback.
void ORVOtherUserProfileTableViewController::actionSheetClickedButtonAtIndex(ui::ActionSheet& sheet,
                                                                             int buttonIndex) {
  if (buttonIndex == sheet.destructiveButtonIndex()) {
    if (sheet.tag() == kFollowPromptTag) {
      toggleFollowUserAction();
    } else if (sheet.tag() == kReportPromptTag) {
      reportAbuse();
    }
  }
  deselectSelectedRow();
  ORVUserProfileTableViewController::actionSheetClickedButtonAtIndex(sheet, buttonIndex);
}

void ORVOtherUserProfileTableViewController::actionSheetDidDismissWithButtonIndex(
    ui::ActionSheet& sheet, int buttonIndex) {
  // Waiting for the dismissal keeps the thank-you alert from coming up while the sheet is still on
  // screen. Cancel and the prompt tags send nothing.
  if (sheet.tag() == kReportConfirmTag && buttonIndex == sheet.destructiveButtonIndex() &&
      hubUser()) {
    ORVHubObjectController::reportAbuseUser(*hubUser());
    accountscreens::showOkAlert(tr("Thank you. Your abuse report has been forwarded to Orvane."));
  }
  deselectSelectedRow();
  ORVUserProfileTableViewController::actionSheetDidDismissWithButtonIndex(sheet, buttonIndex);
}

// Does nothing without a table or a selection, so both callbacks of one sheet can call it in turn.
void ORVOtherUserProfileTableViewController::deselectSelectedRow() {
  const auto& table = tableView();
  if (!table) return;
  if (const auto selected = table->indexPathForSelectedRow()) {
    table->deselectRowAtIndexPathAnimated(*selected, true);
  }
}
