/*
 * Presents the platform's tweet sheet and reports how it ended as a page view. The sheet is shown
 * only when tweeting is possible and a view controller was given; its result arrives later in a
 * callback, which reports it and then dismisses the sheet.
 */
#include "social/sharing/ORVTwitter.h"

#include "menu/analytics/ORVAnalytics.h"
#include "platform/base/Log.h"
#include "platform/device/ComposeSheets.h"
#include "platform/ui/ViewController.h"

bool ORVTwitter::isTwitterAllowed() {
  return device::ComposeSheets::installed()->canSendTweet();
}

std::string ORVTwitter::pageViewForResult(int result) {
  switch (result) {
    case device::ComposeSheets::kResultDone:
      return "/tweet/sent";
    case device::ComposeSheets::kResultCancelled:
      return "/tweet/cancelled";
    default:
      return "/tweet/default";
  }
}

void ORVTwitter::twitterViewControllerUrl(const std::optional<std::string>& text,
                                          const std::shared_ptr<ui::ViewController>& viewController,
                                          const std::optional<std::string>& url) {
  if (!isTwitterAllowed()) return;
  if (!viewController) {
    base::logWarning("sharing") << "the tweet sheet has no screen to show it from";
    return;
  }
  device::ComposeSheetContent content;
  content.url = url;
  content.initialText = text;
  const auto sheets = device::ComposeSheets::installed();
  // The callback is handed to the sheets object itself, so it captures a weak reference: a strong
  // one could keep that object alive through its own callback. If the object is gone by then, the
  // page view is still sent and only the dismissal is skipped.
  std::weak_ptr<device::ComposeSheets> weakSheets = sheets;
  sheets->presentTweetSheet(content, true, [weakSheets](int result) {
    ORVAnalytics::sharedInstance()->trackPageView(pageViewForResult(result));
    if (const auto held = weakSheets.lock()) held->dismissSheet(true);
  });
}
