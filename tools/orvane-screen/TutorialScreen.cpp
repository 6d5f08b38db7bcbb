/*
 * Plays the first-run tutorial in a window of its own and writes every page as a numbered picture.
 * The tutorial manager is given the window and puts the tutorial in as its root; the run then
 * reads the page shown, saves it and taps the next button until the last page is done. The
 * directory and the pre-ask group must be in place before the manager starts.
 */
#include "TutorialScreen.h"

#include <cstdio>
#include <memory>

#include "AccountScreens.h"
#include "menu/prompts/ORVPushNotification.h"
#include "menu/tutorial/ORVTutorialCollectionViewController.h"
#include "menu/tutorial/ORVTutorialManager.h"
#include "menu/tutorial/ORVTutorialPageCell.h"
#include "menu/tutorial/ORVTutorialViewController.h"
#include "platform/base/Files.h"
#include "platform/base/UserDefaults.h"
#include "platform/ui/Button.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/UITesting.h"

namespace orvscreen {

namespace {

// The content fades in 0.5 s after the tutorial appeared, over 0.7 s.
constexpr double kContentFadeSeconds = 1.5;

}  // namespace

bool isTutorialScreen(const std::string& screenName) {
  return screenName == "tutorial";
}

int runTutorialScreen(const base::CommandLine& args, const std::string& outDirectory) {
  setUpDeviceScreen();
  // The group is written to the user defaults and stays there after the run.
  if (args.has("pre-ask")) {
    base::UserDefaults::standard().setString(ORVPushNotification::kPreAskTestGroupKey,
                                             ORVPushNotification::kPreAskGroupA);
  }
  if (!base::files::createDirectories(outDirectory)) {
    std::fprintf(stderr, "orvane-screen: cannot make %s\n", outDirectory.c_str());
    return 1;
  }
  // A blank screen fills the window until the manager replaces it; the cast below tells whether it
  // did.
  auto window = ui::testing::showInWindow(std::make_shared<ui::ViewController>());
  auto manager = ORVTutorialManager::sharedInstance();
  manager->setWindow(window);
  // The last argument asks for a replay, so the mark of an earlier run does not keep the tutorial
  // away.
  manager->runTutorialWithStoryboardBaseNameBaseNameUserDefaultsKeyCompletionReplayAgain(
      kORVTutorialManagerGeneralTutorialBaseName, kORVTutorialManagerGeneralTutorialBaseName,
      ORVTutorialManager::kGeneralTutorialDidRunKey, nullptr, true);
  auto tutorial =
      std::dynamic_pointer_cast<ORVTutorialViewController>(window->rootViewController());
  if (!tutorial || !tutorial->collectionViewController()) {
    std::fprintf(stderr, "orvane-screen: the tutorial did not show\n");
    return 1;
  }
  // The condition never holds, so this pumps for the full 1.5 s: 0.5 s of delay and 0.7 s of
  // fading make 1.2 s, with 0.3 s to spare.
  ui::testing::pumpUntil([] { return false; }, kContentFadeSeconds);
  auto pages = tutorial->collectionViewController();
  const int count = static_cast<int>(pages->content().size());
  std::printf("tutorial: %d pages\n", count);
  for (int page = 0; page < count; ++page) {
    ui::testing::pump();
    // The visible page is looked up afresh each time. If it has no cell or title label, the
    // printed title is empty and the picture is still written.
    const auto visible = pages->visibleIndexPath();
    auto cell = visible ? std::dynamic_pointer_cast<ORVTutorialPageCell>(
                              pages->collectionView()->cellForItemAtIndexPath(*visible))
                        : nullptr;
    std::printf("  page %d: %s\n", page + 1,
                cell && cell->titleLabel() ? cell->titleLabel()->text().c_str() : "");
    const std::string out = outDirectory + "/page-" + std::to_string(page + 1) + ".png";
    if (!window->writeSnapshot(out)) {
      std::fprintf(stderr, "orvane-screen: cannot write %s\n", out.c_str());
      return 1;
    }
    std::printf("written %s\n", out.c_str());
    // One tap fewer than there are pages: four pages take three taps.
    if (page + 1 < count) ui::testing::tap(*tutorial->outlets().nextButton);
  }
  return 0;
}

}  // namespace orvscreen
