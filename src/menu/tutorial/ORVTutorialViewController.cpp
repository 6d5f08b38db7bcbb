/*
 * Drives the tutorial's container screen: it wires the buttons, embeds the page collection and
 * moves the background along with the pages. Loading the view connects the outlets, and
 * viewDidLoad() then runs the embed segue, which yields the collection controller. When the screen
 * is about to appear, the JSON content is read by its name and handed to that controller, so the
 * name must be set before. In return the collection reports the page count, the current page and
 * the logo's alpha, and its scrolling sets the parallax offset. viewIsRotating_ switches the
 * offset formulas while the device turns.
 */
#include "menu/tutorial/ORVTutorialViewController.h"

#include <cmath>
#include <utility>

#include "menu/analytics/ORVAnalytics.h"
#include "menu/prompts/ORVPushNotification.h"
#include "menu/tutorial/ORVTutorialManager.h"
#include "menu/tutorial/ORVTutorialStoryboards.h"
#include "platform/base/Files.h"
#include "platform/base/Log.h"
#include "platform/base/UserDefaults.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/PageControl.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/StoryboardSegue.h"
#include "shell/ORVApplicationBundle.h"
#include "shell/ORVLocalization.h"

namespace {

// Puts the pages into the content container as a child filling it.
class TutorialEmbedSegue : public ui::StoryboardSegue {
 public:
  using ui::StoryboardSegue::StoryboardSegue;
  // Follows the order of view controller containment: the child is added to its parent, then its
  // view is inserted, then it is told that the move is done. Without a content container the pages
  // go into the source's own view, at index 0 so that they lie under what is there.
  void perform() override {
    auto source = std::dynamic_pointer_cast<ORVTutorialViewController>(sourceViewController());
    auto destination = destinationViewController();
    if (!source || !destination) return;
    auto host =
        source->outlets().contentContainer ? source->outlets().contentContainer : source->view();
    source->addChildViewController(destination);
    auto view = destination->view();
    view->setFrame(host->bounds());
    view->setAutoresizingMask(ui::kAutoresizingFlexibleWidth | ui::kAutoresizingFlexibleHeight);
    host->insertSubviewAtIndex(view, 0);
    destination->didMoveToParentViewController(source.get());
  }
};

}  // namespace

ORVTutorialViewController::ORVTutorialViewController() {
  // The factory makes a new collection controller for each run of the segue. The source comes in
  // as an argument, so the stored function does not capture this controller and keep it alive.
  registerSegue(kEmbedSegueIdentifier, [](ui::ViewController& source) {
    return std::make_shared<TutorialEmbedSegue>(
        kEmbedSegueIdentifier, source.self<ui::ViewController>(),
        std::make_shared<ORVTutorialCollectionViewController>(), ui::StoryboardSegue::Kind::Custom);
  });
}

ORVTutorialViewController::~ORVTutorialViewController() = default;

void ORVTutorialViewController::loadView() {
  setView(ORVTutorialStoryboards::containerView(*this));
}

void ORVTutorialViewController::viewDidLoad() {
  ui::ViewController::viewDidLoad();
  const auto& o = outlets_;
  auto self = this->self<ORVTutorialViewController>();
  if (o.skipButton) {
    o.skipButton->setAccessibilityIdentifier("tutorial.skip");
    o.skipButton->setTitleForState(ORVLocalization::localizedString("skip introduction"),
                                   ui::kControlStateNormal);
    o.skipButton->addTargetActionForControlEvents(
        ui::makeAction(self, &ORVTutorialViewController::skipTutorial, "skipTutorial:"),
        ui::kControlEventTouchUpInside);
  }
  if (o.nextButton) {
    o.nextButton->setAccessibilityIdentifier("tutorial.next");
    o.nextButton->addTargetActionForControlEvents(
        ui::makeAction(self, &ORVTutorialViewController::gotoNextPage, "gotoNextPage:"),
        ui::kControlEventTouchUpInside);
  }
  if (o.pageControl) {
    o.pageControl->addTargetActionForControlEvents(
        ui::makeAction(self, &ORVTutorialViewController::pageControlDidChangeValue,
                       "pageControlDidChangeValue:"),
        ui::kControlEventValueChanged);
  }
  // Comes last, when the outlets are wired. It brings in the collection controller, which
  // prepareForSegueSender() stores and connects.
  performSegueWithIdentifierSender(kEmbedSegueIdentifier, this);
}

void ORVTutorialViewController::prepareForSegueSender(ui::StoryboardSegue& segue,
                                                      ui::Object* sender) {
  ui::ViewController::prepareForSegueSender(segue, sender);
  if (segue.identifier() != kEmbedSegueIdentifier) return;
  // Keeps the pages' controller and makes this one its delegate. Without this step the content
  // would have no receiver and the page dots no source.
  auto pages = std::dynamic_pointer_cast<ORVTutorialCollectionViewController>(
      segue.destinationViewController());
  if (!pages) return;
  collectionViewController_ = pages;
  pages->setTutorialCollectionViewDelegate(self<ORVTutorialViewController>());
}

// --- Content ------------------------------------------------------------------------

void ORVTutorialViewController::setupWithContentName(const std::string& contentName) {
  // A resource that is not found or cannot be read ends the set-up without a log entry, and
  // damaged content is logged. In these cases the collection keeps what it had.
  const auto path = ORVApplicationBundle::pathForResource(contentName, "json");
  if (!path) return;
  const auto text = base::files::readFile(*path);
  if (!text) return;
  // The last argument turns exceptions off: a syntax error gives a discarded value, which is not
  // an object and so ends in the branch below.
  const nlohmann::json content = nlohmann::json::parse(*text, nullptr, false);
  if (!content.is_object()) {
    base::logError("tutorial") << "damaged tutorial content " << contentName;
    return;
  }
  nlohmann::json templates = content.value("stringTemplates", nlohmann::json::object());
  std::vector<nlohmann::json> pages;
  if (const auto it = content.find("pages"); it != content.end() && it->is_array()) {
    for (const auto& page : *it) {
      // Entries that are not objects are left out; the others keep their order.
      if (page.is_object()) pages.push_back(page);
    }
  }
  // With a test group drawn, the pre-ask page takes the last page's place.
  // It needs its texts, which only the two known groups have.
  if (base::UserDefaults::standard().has(ORVPushNotification::kPreAskTestGroupKey) &&
      !pages.empty()) {
    const auto prompts = ORVPushNotification::sharedInstance();
    const auto title = prompts->localizedTitleKeyForPreAskInTutorial();
    const auto message = prompts->localizedMessageKeyForPreAskInTutorial();
    // Pages A, B, C become A, B, pre-ask, so the count stays the same. If one of the two texts is
    // missing, the last page stays. The check for empty pages above matters because pop_back() on
    // an empty vector is undefined.
    if (title && message) {
      pages.pop_back();
      pages.push_back({{"type", ORVTutorialCollectionViewController::kPushPreAskCellIdentifier},
                       {"title", *title},
                       {"explanationText", *message}});
    }
  }
  if (collectionViewController_) {
    // The templates go in before the pages, so they are in place when the content arrives.
    collectionViewController_->setStringTemplates(std::move(templates));
    collectionViewController_->setContent(std::move(pages));
  }
}

// --- Appearance ---------------------------------------------------------------------

void ORVTutorialViewController::viewWillAppear(bool animated) {
  ui::ViewController::viewWillAppear(animated);
  ui::Application::sharedApplication().setStatusBarHiddenWithAnimation(true, false);
  // The content is read again at each appearance. The logo and the pages then start out
  // transparent: viewDidAppear() fades in the pages, while the logo's alpha comes from the
  // collection through tutorialCollectionViewWantsToFadeToAlpha().
  if (contentName_) setupWithContentName(*contentName_);
  const auto& o = outlets_;
  if (o.orvaneLogo) o.orvaneLogo->setAlpha(0);
  if (o.slideView) o.slideView->setHidden(true);
  if (o.contentContainer) o.contentContainer->setAlpha(0);
}

void ORVTutorialViewController::viewDidAppear(bool animated) {
  ui::ViewController::viewDidAppear(animated);
  setBackgroundToStartOffset();
  // The local pointer is captured by value, so the container outlives the delayed animation even
  // if the outlets change.
  if (auto container = outlets_.contentContainer) {
    ui::View::animateWithDurationDelayOptionsAnimationsCompletion(
        kContentFadeDuration, kContentFadeDelay, 0, [container] { container->setAlpha(1); },
        nullptr);
  }
}

void ORVTutorialViewController::viewWillDisappear(bool animated) {
  ui::ViewController::viewWillDisappear(animated);
  ui::Application::sharedApplication().setStatusBarHiddenWithAnimation(false, false);
}

void ORVTutorialViewController::viewDidLayoutSubviews() {
  ui::ViewController::viewDidLayoutSubviews();
  // Only the first layout sets the start offset, because the background has no content size before
  // it. Doing so at later layouts would throw the background back to the first page's position
  // while another page is showing.
  if (!hasDoneInitialViewLayout_) {
    hasDoneInitialViewLayout_ = true;
    setBackgroundToStartOffset();
  }
}

// --- Parallax -----------------------------------------------------------------------

// S: the background's spare width (content width less visible width; while
// rotating the visible width is the bounds' height and the content width is
// scaled to the turned bounds). The background travels from 10 % to 90 % of
// S across the pages.
double ORVTutorialViewController::backgroundStartOffset() const {
  const auto& background = outlets_.backgroundScrollView;
  if (!background) return 0;
  const ui::Rect bounds = background->bounds();
  double visible = bounds.width;
  double content = background->contentSize().width;
  // With bounds of 320 by 568 and content 1136 wide, the start is 0.1 * (1136 - 320) = 81.6. While
  // rotating, the same bounds give a visible width of 568 and a content width of 1136 * 320 / 568
  // = 640, so the start is 0.1 * 72 = 7.2.
  if (viewIsRotating_ && bounds.height > 0) {
    visible = bounds.height;
    content *= bounds.width / bounds.height;
  }
  return 0.1 * (content - visible);
}

double ORVTutorialViewController::backgroundOffsetForPageOffset(double pageOffsetX) const {
  const double start = backgroundStartOffset();
  // The start is a tenth of the spare width, so ten times it gives the spare width back, with the
  // rotation already taken into account.
  const double spare = start * 10;
  if (!collectionViewController_ || !collectionViewController_->isViewLoaded()) return start;
  const auto pages = collectionViewController_->collectionView();
  const ui::Rect bounds = pages->bounds();
  const double page = viewIsRotating_ ? bounds.height : bounds.width;
  const double frameWidth = pages->frame().width;
  // The number of pages comes from the content width in whole frames. Five pages of 320 give 1600
  // / 320 = 5 and a range of 1600 - 320 = 1280, the offset of the last page.
  const double count = frameWidth > 0 ? std::trunc(pages->contentSize().width / frameWidth) : 0;
  double range = page * count - page;
  // A single page has no range; 1 avoids dividing by zero, and at offset 0 the result is the
  // start.
  if (range == 0) range = 1;
  // With a spare width of 816 and a range of 1280, offset 0 gives 81.6, offset 640 gives 408 and
  // offset 1280 gives 734.4. The result is not clamped, so pulling past an end moves the
  // background into the tenth left over there.
  return start + 0.8 * spare * (pageOffsetX / range);
}

void ORVTutorialViewController::setBackgroundToStartOffset() {
  if (outlets_.backgroundScrollView) {
    outlets_.backgroundScrollView->setContentOffset({backgroundStartOffset(), 0});
  }
}

void ORVTutorialViewController::scrollViewDidScroll(ui::ScrollView& scrollView) {
  if (!outlets_.backgroundScrollView) return;
  outlets_.backgroundScrollView->setContentOffset(
      {backgroundOffsetForPageOffset(scrollView.contentOffset().x), 0});
}

// --- The pages' calls ---------------------------------------------------------------

void ORVTutorialViewController::tutorialCollectionViewShouldSetNumberOfPages(
    ORVTutorialCollectionViewController&, int pages) {
  if (outlets_.pageControl) outlets_.pageControl->setNumberOfPages(pages);
}

void ORVTutorialViewController::tutorialCollectionViewShouldShowPageNumber(
    ORVTutorialCollectionViewController&, int page) {
  if (outlets_.pageControl) outlets_.pageControl->setCurrentPage(page);
}

void ORVTutorialViewController::tutorialCollectionViewWantsToFadeToAlpha(
    ORVTutorialCollectionViewController&, double alpha) {
  if (outlets_.orvaneLogo) outlets_.orvaneLogo->setAlpha(alpha);
}

// --- Actions ------------------------------------------------------------------------

void ORVTutorialViewController::gotoNextPage(ui::Object*) {
  if (collectionViewController_) collectionViewController_->gotoNextPage();
}

// The general tutorial's key is stored at once and does not wait for the fade-out, after which the
// manager stores the key of the run itself. The event is sent only if there is an analytics
// instance.
void ORVTutorialViewController::skipTutorial(ui::Object*) {
  ORVTutorialManager::sharedInstance()->hide();
  ORVTutorialManager::markTutorialAsShown();
  if (auto analytics = ORVAnalytics::sharedInstance()) {
    analytics->trackEventAtLocationProperties("tap: onboarding skip button", std::nullopt, nullptr);
  }
}

void ORVTutorialViewController::pageControlDidChangeValue(ui::Object*) {
  // The page control already holds the new page when this is called, so the pages just follow it.
  if (collectionViewController_ && outlets_.pageControl) {
    collectionViewController_->gotoPage(outlets_.pageControl->currentPage());
  }
}

// --- Rotation -----------------------------------------------------------------------

void ORVTutorialViewController::willRotateToInterfaceOrientationDuration(
    ui::InterfaceOrientation orientation, double duration) {
  ui::ViewController::willRotateToInterfaceOrientationDuration(orientation, duration);
  // From here until didRotateFromInterfaceOrientation() the offsets are computed with width and
  // height exchanged, so scrolling during the turn puts the background where the new orientation
  // needs it.
  viewIsRotating_ = true;
}

void ORVTutorialViewController::didRotateFromInterfaceOrientation(ui::InterfaceOrientation from) {
  // Cleared before the base class is called, so offsets computed from then on use the real bounds
  // again.
  viewIsRotating_ = false;
  ui::ViewController::didRotateFromInterfaceOrientation(from);
}
