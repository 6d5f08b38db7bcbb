/*
 * Brings up the invitation dialog over a blank screen, prints what it offers, then chooses "Email"
 * and prints where that leads. runInviteScreen fixes the clock first, so that the dialog and the
 * printed texts see the same date, then builds the screen, starts the dialog and goes by what
 * appears. An action sheet is the offline case and ends the run early; an alert holds the channels
 * and is followed further.
 */
#include "InviteScreen.h"

#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "AccountScreens.h"
#include "platform/base/Clock.h"
#include "platform/base/Dates.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/UITesting.h"
#include "social/sharing/ORVInviteFriendsController.h"

namespace orvscreen {

namespace {

// "2026-12-15" (midnight UTC) or "2026-12-15T10:00:00Z".
std::optional<double> parseInviteDate(const std::string& text) {
  // Ten characters is the length of a plain date, so "2026-12-15" is parsed as
  // "2026-12-15T00:00:00Z". Text of any other length goes to the parser as it is, and an empty
  // result becomes exit code 2 in the caller.
  if (text.size() == 10) return base::dates::parseIso8601(text + "T00:00:00Z");
  return base::dates::parseIso8601(text);
}

// Asks for the titles by index from 0 to count - 1, so that sheets and alerts can share it. Two
// titles A and B give "A | B", and a count of 0 gives an empty string.
std::string inviteButtons(int count, const std::function<std::string(int)>& title) {
  std::string joined;
  for (int i = 0; i < count; ++i) joined += (i ? " | " : "") + title(i);
  return joined;
}

void printInviteTexts(const ORVInviteTexts& texts) {
  std::printf("promotion window: %s\n", texts.promotion ? "open" : "closed");
  std::printf("link: %s\n", texts.link ? texts.link->c_str() : "(not set)");
  std::printf("picture: %s\n", texts.imageURL.empty() ? "(not set)" : texts.imageURL.c_str());
  std::printf("facebook caption: %s\n", texts.facebookCaption.c_str());
  std::printf("facebook name: %s\n", texts.facebookName.c_str());
  std::printf("facebook message: %s\n", texts.facebookMessage.c_str());
  std::printf("tweet: %s\n", texts.tweet.c_str());
  std::printf("mail subject: %s\n", texts.mailSubject.c_str());
  // The body line by line, indented.
  std::printf("mail body:\n");
  // For "Hi\n\nBye" the pairs of from and end are 0 and 2, 3 and 3, 4 and 7: "Hi", an empty line,
  // "Bye". Then from is 8, past the size of 7, and the loop stops. A line break at the very end
  // adds no empty line.
  std::size_t from = 0;
  while (from < texts.mailBody.size()) {
    auto end = texts.mailBody.find('\n', from);
    if (end == std::string::npos) end = texts.mailBody.size();
    std::printf("  %s\n", texts.mailBody.substr(from, end - from).c_str());
    from = end + 1;
  }
}

}  // namespace

bool isInviteScreen(const std::string& screenName) {
  return screenName == "invite";
}

int runInviteScreen(const base::CommandLine& args) {
  std::optional<double> now;
  if (const auto text = args.value("now")) {
    now = parseInviteDate(*text);
    if (!now) {
      std::fprintf(stderr,
                   "orvane-screen: invite: --now must be a date, 2026-12-15 or "
                   "2026-12-15T10:00:00Z, not \"%s\"\n",
                   text->c_str());
      return 2;
    }
  }
  // The date the promotion window is tested at: the clock stands still there.
  base::VirtualClock clock(now.value_or(base::clock().now()));
  // Declared after the clock it points to, so that it is destroyed first on every way out and the
  // clock outlives its use. Without --now it stays empty and the program's own clock remains in
  // force.
  std::optional<base::ScopedClockOverride> fixedNow;
  if (now) fixedNow.emplace(clock);

  setUpDeviceScreen();
  auto blank = std::make_shared<ui::ViewController>();
  blank->setTitle("Orvane");
  auto nav = std::make_shared<ui::NavigationController>(blank);
  auto window = ui::testing::showInWindow(nav);
  ui::testing::pump();

  // The delegate, the view to show from and the tracker are set before the dialog starts, so that
  // page views reported while it opens are printed too.
  auto dialog = std::make_shared<ORVInviteFriendsController>();
  dialog->setViewControllerDelegate(blank);
  dialog->setActionSheetShowFromElement(blank->view());
  dialog->setPageViewTracker(
      [](const std::string& page) { std::printf("page view: %s\n", page.c_str()); });
  dialog->startInviteFriendsDialog();
  ui::testing::pump();

  // Being offline is a valid outcome with exit code 0. There are no channels then, so the texts
  // and the "Email" step are left out.
  if (const auto sheet = ui::testing::topActionSheet()) {
    std::printf("offline: %s\n", sheet->title().c_str());
    std::printf("buttons: %s\n", inviteButtons(sheet->numberOfButtons(), [&](int i) {
                                   return sheet->buttonTitleAtIndex(i);
                                 }).c_str());
    return 0;
  }
  const auto alert = ui::testing::topAlert();
  if (!alert) {
    std::fprintf(stderr, "orvane-screen: invite: the dialog showed nothing\n");
    return 1;
  }
  std::printf("choice: %s\n", alert->title().c_str());
  std::printf("channels: %s\n", inviteButtons(alert->numberOfButtons(), [&](int i) {
                                  return alert->buttonTitleAtIndex(i);
                                }).c_str());
  printInviteTexts(ORVInviteFriendsController::inviteTexts());

  auto& app = ui::Application::sharedApplication();
  // openedURLs() keeps growing, so its size before the tap is what tells a new address from older
  // ones: from 0 to 1 means that "Email" opened one, and back() is that one.
  const auto opened = app.openedURLs().size();
  if (!ui::testing::pressAlertButton(*alert, "Email")) {
    std::fprintf(stderr, "orvane-screen: invite: no \"Email\" to choose\n");
    return 1;
  }
  ui::testing::pump();
  if (app.openedURLs().size() > opened) {
    std::printf("mail: %s\n", app.openedURLs().back().c_str());
  } else if (dialog->mailController()) {
    // No address was opened, but the dialog made a mail controller: the mail is written inside the
    // program instead.
    std::printf("mail: the mail sheet\n");
  } else {
    std::printf("mail: none (the invitation link is not set)\n");
  }
  return 0;
}

}  // namespace orvscreen
