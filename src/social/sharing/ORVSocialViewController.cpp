/*
 * Shows a settings screen of up to four links and runs the action behind each. Its shared state is
 * rows_, the row constants currently on show: chooseRows builds it from the information file and
 * from what the system can open, and cells and taps find their row in it through rowInSection.
 * Once a page row is left out, section numbers and row constants differ, so a section has to be
 * translated before it indexes kSocialRows. The list is chosen on loading and again on each
 * appearance, and a tap ends in a page, another application or a mail composer.
 */
#include "social/sharing/ORVSocialViewController.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "menu/analytics/ORVAnalytics.h"
#include "platform/base/Log.h"
#include "platform/ui/Application.h"
#include "platform/ui/ImageNamed.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Nib.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableView.h"
#include "shell/ORVApplicationBundle.h"
#include "shell/ORVLocalization.h"
#include "shell/ui/ORVHelpWebBrowserViewController.h"
#include "shell/ui/ORVTableViewCellWithCenteredImage.h"
#include "social/sharing/ORVComposeMailController.h"

namespace {

constexpr const char* kSocialLog = "social";

// The text is also the key handed to localization, and pageView is what a tap on the row reports.
struct SocialRow {
  const char* text;
  const char* image;
  const char* pageView;
};

// Indexed by the row constants, not by the section on screen, so the entries must keep the order
// of those constants: kNewsletterSection is 2 and has to find the third entry.
constexpr SocialRow kSocialRows[] = {
    {"Like on Facebook", "SocialFacebookIcon.png", "/settings/social/facebook"},
    {"Follow on Twitter", "SocialTwitterIcon.png", "/settings/social/twitter"},
    {"Subscribe to Newsletter", "SocialNewsletterIcon.png", "/settings/social/newsletter"},
    {"Contact Orvane Support", "SocialEmailIcon.png", "/settings/social/contactmail"},
};

void trackSocialPageView(const std::string& page) {
  // Without an analytics instance the page view is dropped and the caller carries on.
  if (const auto analytics = ORVAnalytics::sharedInstance()) analytics->trackPageView(page);
}

// A setting of the information file; nothing when absent or empty.
std::optional<std::string> socialSetting(const char* key) {
  auto value = ORVApplicationBundle::stringForInfoDictionaryKey(key);
  // Folding an empty value into an absent one lets callers test once, and keeps the profile
  // address from being built without an id.
  if (!value || value->empty()) return std::nullopt;
  return value;
}

std::vector<std::shared_ptr<ui::Object>> socialLayout(ui::Object*) {
  auto table = std::make_shared<ui::TableView>(ui::Screen::mainScreen().bounds(),
                                               ui::TableViewStyle::Grouped);
  // The screen bounds are only the starting size; the flexible mask lets the table follow its
  // parent view when that is resized, as on a rotation.
  table->setAutoresizingMask(ui::kAutoresizingFlexibleWidth | ui::kAutoresizingFlexibleHeight);
  return {table};
}

}  // namespace

void ORVSocialViewController::registerLayoutsOnce() {
  // The layout is looked up by name, so the test lets each new screen call this without
  // registering it a second time.
  if (!ui::Nib::exists(kNibName)) ui::Nib::registerNib(kNibName, &socialLayout);
}

ORVSocialViewController::ORVSocialViewController()
    : ORVUITableViewController(ui::TableViewStyle::Grouped, kNibName) {
  registerLayoutsOnce();
}

ORVSocialViewController::~ORVSocialViewController() = default;

void ORVSocialViewController::viewDidLoad() {
  ORVUITableViewController::viewDidLoad();
  setTitle(ORVLocalization::localizedString(kScreenName));
  chooseRows();
}

void ORVSocialViewController::chooseRows() {
  // Built aside so it can be compared with the rows on show. With no way to open the Facebook page
  // but a Twitter page set, the result is {1, 2, 3}: Twitter takes section 0 and support section
  // 2. The two mail rows are added without a condition, so the list is never empty.
  std::vector<int> rows;
  // A page row that would open nothing is not offered at all.
  if (canOpenFacebookPage()) rows.push_back(kFacebookSection);
  if (canOpenTwitterPage()) rows.push_back(kTwitterSection);
  rows.push_back(kNewsletterSection);
  rows.push_back(kSupportSection);
  // An equal list skips the reload. On a change rows_ has to be replaced first, because the
  // reloaded table gets its section count and cells from it.
  if (rows == rows_) return;
  rows_ = std::move(rows);
  if (const auto table = tableView()) table->reloadData();
}

// The inverse of rowInSection: with rows_ at {1, 2, 3}, row 2 gives section 1 and row 0 gives -1.
int ORVSocialViewController::sectionOfRow(int row) const {
  const auto it = std::find(rows_.begin(), rows_.end(), row);
  return it == rows_.end() ? -1 : static_cast<int>(it - rows_.begin());
}

void ORVSocialViewController::viewWillAppear(bool animated) {
  ORVUITableViewController::viewWillAppear(animated);
  // An application may have been installed or removed since the last appearance, so the rows are
  // chosen again. This precedes the deselection, so the selected index path is read after any
  // reload.
  chooseRows();
  trackSocialPageView("/settings/social");
  if (const auto table = tableView()) {
    if (const auto selected = table->indexPathForSelectedRow()) {
      table->deselectRowAtIndexPathAnimated(*selected, true);
    }
  }
}

unsigned ORVSocialViewController::supportedInterfaceOrientations() const {
  return ui::isPad() ? ui::kInterfaceOrientationMaskAll : ui::kInterfaceOrientationMaskPortrait;
}

bool ORVSocialViewController::shouldAutorotateToInterfaceOrientation(
    ui::InterfaceOrientation orientation) const {
  return ui::isPad() || orientation == ui::InterfaceOrientation::Portrait;
}

std::optional<std::string> ORVSocialViewController::orv_nameForScreenTracking() const {
  return std::string(kScreenName);
}

int ORVSocialViewController::numberOfSectionsInTableView(ui::TableView&) {
  return static_cast<int>(rows_.size());
}

int ORVSocialViewController::tableViewNumberOfRowsInSection(ui::TableView&, int section) {
  // Each shown row is a section of its own, hence one row for a valid section and none outside the
  // list.
  return section >= 0 && section < static_cast<int>(rows_.size()) ? 1 : 0;
}

std::shared_ptr<ui::TableViewCell> ORVSocialViewController::tableViewCellForRowAtIndexPath(
    ui::TableView& tableView, const ui::IndexPath& indexPath) {
  auto cell = tableView.dequeueReusableCellWithIdentifier(kCellIdentifier);
  if (!cell) {
    cell = std::make_shared<ORVTableViewCellWithCenteredImage>(ui::TableViewCellStyle::Default,
                                                               kCellIdentifier);
  }
  const int shown = rowInSection(indexPath.section);
  // A section without a row still gets a cell, returned without setting its content; the check
  // also keeps -1 from indexing kSocialRows.
  if (shown < 0) return cell;
  const SocialRow& row = kSocialRows[shown];
  cell->textLabel()->setText(ORVLocalization::localizedString(row.text));
  cell->imageView()->setImage(ui::imageNamed(row.image));
  cell->setAccessoryType(ui::TableViewCellAccessoryType::DisclosureIndicator);
  return cell;
}

void ORVSocialViewController::tableViewDidSelectRowAtIndexPath(ui::TableView& tableView,
                                                               const ui::IndexPath& indexPath) {
  // For a section outside the list this is -1: no page view is sent, the switch falls to its
  // default, and the row is still deselected at the end.
  const int shown = rowInSection(indexPath.section);
  if (shown >= 0) trackSocialPageView(kSocialRows[shown].pageView);
  switch (shown) {
    case kFacebookSection:
      openFacebookApp();
      break;
    case kTwitterSection:
      openTwitterAppForOrvane();
      break;
    case kNewsletterSection: {
      std::vector<std::string> recipients;
      if (auto address = socialSetting("NEWSLETTER_EMAIL")) {
        recipients.push_back(std::move(*address));
      } else {
        base::logInfo(kSocialLog) << "no newsletter address is set: the mail has no recipient";
      }
      showMail(std::move(recipients), ORVLocalization::localizedString(kNewsletterSubject),
               ORVLocalization::localizedString(kNewsletterBody));
      break;
    }
    case kSupportSection: {
      std::vector<std::string> recipients;
      if (auto address = ORVHelpWebBrowserViewController::supportEmailAddress(); !address.empty()) {
        recipients.push_back(std::move(address));
      } else {
        base::logInfo(kSocialLog) << "no support address is set: the mail has no recipient";
      }
      showMail(std::move(recipients), std::nullopt,
               ORVComposeMailController::deviceAndAppInfoBody());
      break;
    }
    default:
      break;
  }
  tableView.deselectRowAtIndexPathAnimated(indexPath, false);
}

void ORVSocialViewController::showMail(std::vector<std::string> recipients,
                                       std::optional<std::string> subject, std::string body) {
  auto mail = std::make_shared<ORVComposeMailController>();
  // The composer gets only a weak reference to this screen, which itself owns the composer through
  // mailController_; a strong one kept there would tie the two in a cycle.
  mail->setCurrentController(weakSelf<ORVSocialViewController>());
  mail->setToRecipients(std::move(recipients));
  // The support mail passes no subject, and then the composer's own is left untouched.
  if (subject) mail->setSubject(std::move(*subject));
  mail->setMessage(std::move(body));
  mail->setMessageIsHTML(false);
  // Keeps the composer alive after this method returns; the next mail row tapped replaces it.
  mailController_ = mail;
  mail->showComposeSupportEmail();
}

int ORVSocialViewController::rowInSection(int section) const {
  if (section < 0 || section >= static_cast<int>(rows_.size())) return -1;
  return rows_[static_cast<std::size_t>(section)];
}

bool ORVSocialViewController::canOpenFacebookPage() {
  if (socialSetting("FACEBOOK_PAGE_URL")) return true;
  const auto pageId = socialSetting("FACEBOOK_PAGE_ID");
  return pageId && ui::Application::sharedApplication().canOpenURL("fb://profile/" + *pageId);
}

// The same rule as for Facebook, except that one client able to open its address is enough when no
// page address is set. The list is the one openTwitterAppForOrvane walks, so the row and its
// action agree on the clients.
bool ORVSocialViewController::canOpenTwitterPage() {
  if (socialSetting("TWITTER_PAGE_URL")) return true;
  auto& application = ui::Application::sharedApplication();
  const auto clients = twitterClientAddresses(kTwitterAccount);
  return std::any_of(clients.begin(), clients.end(),
                     [&](const std::string& address) { return application.canOpenURL(address); });
}

void ORVSocialViewController::openFacebookApp() {
  auto& application = ui::Application::sharedApplication();
  if (const auto pageId = socialSetting("FACEBOOK_PAGE_ID")) {
    const std::string app = "fb://profile/" + *pageId;
    // Asked again at the tap, because the answer may have changed since the rows were chosen; a
    // refusal goes on to the page address below.
    if (application.canOpenURL(app)) {
      application.openURL(app);
      return;
    }
  }
  if (const auto page = socialSetting("FACEBOOK_PAGE_URL")) {
    application.openURL(*page);
  } else {
    base::logInfo(kSocialLog) << "no Facebook page is set (FACEBOOK_PAGE_URL): nothing opens";
  }
}

std::vector<std::string> ORVSocialViewController::twitterClientAddresses(
    const std::string& account) {
  return {
      "tweetie://user?screen_name=" + account,
      "x-birdfeed://user?screen_name=" + account,
      "twit:///user?screen_name=" + account,
      "icebird://user?screen_name=" + account,
      "fluttr://user/" + account,
      "simplytweet:?link=https://twitter.com/" + account,
      "tweetings:///user?screen_name=" + account,
      "echofon:///user_timeline?" + account,
  };
}

void ORVSocialViewController::openTwitterAppForOrvane() {
  auto& application = ui::Application::sharedApplication();
  for (const std::string& address : twitterClientAddresses(kTwitterAccount)) {
    if (application.canOpenURL(address)) {
      application.openURL(address);
      // Returning here keeps a second client or the web page from opening as well.
      return;
    }
  }
  if (const auto page = socialSetting("TWITTER_PAGE_URL")) {
    application.openURL(*page);
  } else {
    base::logInfo(kSocialLog) << "no Twitter page is set (TWITTER_PAGE_URL): nothing opens";
  }
}
