#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "shell/ui/ORVUITableViewController.h"

class ORVComposeMailController;

// "Orvane Community", opened from the settings: four rows that open the
// maker's Facebook page, its Twitter account, a newsletter subscription mail
// and a mail to its support. The addresses are settings of the information
// file ("FACEBOOK_PAGE_ID", "FACEBOOK_PAGE_URL", "TWITTER_PAGE_URL",
// "NEWSLETTER_EMAIL", "SUPPORT_EMAIL"). A page row shows only when its page
// can open (its setting, or for Facebook and Twitter their application);
// a mail without recipient still opens. Upright only on a phone, every
// orientation on a tablet. Main thread.
class ORVSocialViewController : public ORVUITableViewController {
 public:
  static constexpr const char* kNibName = "ORVSocialViewController";
  static constexpr const char* kScreenName = "Orvane Community";
  static constexpr const char* kCellIdentifier = "c1";
  static constexpr const char* kTwitterAccount = "orvane";
  static constexpr const char* kNewsletterSubject = "Subscribe";
  static constexpr const char* kNewsletterBody =
      "Please subscribe me to the Orvane newsletter.\nI can cancel this subscription at any time.";
  // The rows, each in a section of its own, in this order; a page row that
  // cannot open is left out and the rows after it move up.
  static constexpr int kFacebookSection = 0;
  static constexpr int kTwitterSection = 1;
  static constexpr int kNewsletterSection = 2;
  static constexpr int kSupportSection = 3;

  ORVSocialViewController();
  ~ORVSocialViewController() override;

  // The sheet of the last mail row tapped (null before).
  const std::shared_ptr<ORVComposeMailController>& mailController() const {
    return mailController_;
  }

  void viewDidLoad() override;
  // Page view "/settings/social"; the selected row is deselected, animated.
  void viewWillAppear(bool animated) override;
  unsigned supportedInterfaceOrientations() const override;
  bool shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation orientation) const override;
  std::optional<std::string> orv_nameForScreenTracking() const override;

  int numberOfSectionsInTableView(ui::TableView& tableView) override;
  int tableViewNumberOfRowsInSection(ui::TableView& tableView, int section) override;
  std::shared_ptr<ui::TableViewCell> tableViewCellForRowAtIndexPath(
      ui::TableView& tableView, const ui::IndexPath& indexPath) override;
  void tableViewDidSelectRowAtIndexPath(ui::TableView& tableView,
                                        const ui::IndexPath& indexPath) override;

  // The section that shows row `row` (one of the constants above); -1 while
  // the row is left out.
  int sectionOfRow(int row) const;
  // Whether the Facebook and the Twitter rows would open a page.
  static bool canOpenFacebookPage();
  static bool canOpenTwitterPage();

  // "fb://profile/<FACEBOOK_PAGE_ID>" when the system can open it, else
  // "FACEBOOK_PAGE_URL" in the browser.
  static void openFacebookApp();
  // The account in the first Twitter client the system can open (the order
  // of twitterClientAddresses), else "TWITTER_PAGE_URL" without a test.
  static void openTwitterAppForOrvane();
  // The clients' addresses of the account, in the order they are tried.
  static std::vector<std::string> twitterClientAddresses(const std::string& account);

  // The layout: a grouped table. Registered when the screen is made.
  static void registerLayoutsOnce();

 private:
  // A mail row: a new composer presented from this screen, as plain text.
  void showMail(std::vector<std::string> recipients, std::optional<std::string> subject,
                std::string body);

  // The rows shown, section by section; chosen each time the screen appears.
  void chooseRows();
  // The row that section `section` shows; -1 for none.
  int rowInSection(int section) const;

  std::shared_ptr<ORVComposeMailController> mailController_;
  std::vector<int> rows_;
};
