/*
 * Shows the tutorial as full-width pages in a horizontal pager and keeps a delegate in step with
 * the scrolling. The list given to setContent feeds the cells, and each title and explanation is
 * looked up, put into an HTML template and parsed into plain text with style ranges. A swipe ends
 * in pageSettled, while the jump methods meet in gotoPageWithIndexPath; both routes store the
 * current index path and call trackPage. A rotation hides the pages, remembers which one was
 * visible and restores its offset once the new width is known. The done, accept and decline
 * actions hide the tutorial through the shared manager.
 */
#include "menu/tutorial/ORVTutorialCollectionViewController.h"

#include <utility>

#include "menu/analytics/ORVAnalytics.h"
#include "menu/prompts/ORVPushNotification.h"
#include "menu/tutorial/ORVTutorialHTMLText.h"
#include "menu/tutorial/ORVTutorialManager.h"
#include "menu/tutorial/ORVTutorialPageCell.h"
#include "menu/tutorial/ORVTutorialStoryboards.h"
#include "menu/tutorial/ORVVoteTutorialPageCell.h"
#include "platform/base/UserDefaults.h"
#include "platform/ui/Button.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"
#include "shell/ORVLocalization.h"

namespace {

constexpr const char* kTitleTemplateKey = "titleTemplate";
constexpr const char* kExplanationTemplateKey = "explanationTemplate";

// A non-object, a missing key and a value that is not a string all give an empty string, so a
// malformed page entry does not throw in get.
std::string stringValue(const nlohmann::json& object, const char* key) {
  if (!object.is_object()) return {};
  const auto it = object.find(key);
  return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// The template's HTML with the text in it, centred and word-wrapped.
void setHTMLText(ui::Label& label, const std::string& htmlTemplate, const std::string& text) {
  // The text goes in before parsing, so tags and entities inside a localized string take effect
  // just like those of the template.
  const ORVAttributedText attributed = ORVTutorialHTMLText::attributedTextFromHTML(
      ORVTutorialHTMLText::stringWithFormat(htmlTemplate, text));
  label.setText(attributed.text);
  // The ranges count positions in the parsed plain text set above, not in the HTML.
  label.setTextAttributes(attributed.attributes);
  label.setTextAlignment(ui::TextAlignment::Center);
  label.setLineBreakMode(ui::LineBreakMode::WordWrap);
  label.setNumberOfLines(0);
}

// Sends the event without location or properties, and does nothing when there is no shared
// analytics object.
void trackTap(const char* name) {
  if (auto analytics = ORVAnalytics::sharedInstance()) {
    analytics->trackEventAtLocationProperties(name, std::nullopt, nullptr);
  }
}

}  // namespace

ORVTutorialCollectionViewController::ORVTutorialCollectionViewController() {
  // With no spacing the distance between pages equals the page width, which the offset arithmetic
  // after a rotation relies on: at width 320, page 2 starts at 640.
  collectionViewLayout().setScrollDirection(ui::CollectionViewScrollDirection::Horizontal);
  collectionViewLayout().setMinimumLineSpacing(0);
  collectionViewLayout().setMinimumInteritemSpacing(0);
}

ORVTutorialCollectionViewController::~ORVTutorialCollectionViewController() = default;

// Before the view is loaded the list is only stored. The delegate gets the page count in
// viewWillAppear, not from here.
void ORVTutorialCollectionViewController::setContent(std::vector<nlohmann::json> pages) {
  content_ = std::move(pages);
  if (isViewLoaded()) collectionView()->reloadData();
}

// Stays at 0 for the first half page, then climbs linearly. With a width of 320 the half is 160,
// so an offset of 240 gives (240 - 160) / 160 = 0.5.
double ORVTutorialCollectionViewController::logoAlphaForOffset(double offsetX, double width) {
  const double half = width / 2;
  // Also covers a width of 0 and negative offsets from bouncing. Without the test on half, a
  // positive offset at width 0 would pass the next check and return 1.
  if (half <= 0 || offsetX <= half) return 0;
  if (offsetX >= width) return 1;
  return (offsetX - half) / half;
}

// --- Appearance ---------------------------------------------------------------------

void ORVTutorialCollectionViewController::viewDidLoad() {
  ui::CollectionViewController::viewDidLoad();
  auto view = collectionView();
  view->setPagingEnabled(true);
  view->setShowsHorizontalScrollIndicator(false);
  view->setShowsVerticalScrollIndicator(false);
  view->setBackgroundColor(ui::Color::clear());
  view->setAllowsSelection(false);
  // The page cells of the storyboard, their buttons wired to this pager.
  std::weak_ptr<ORVTutorialCollectionViewController> weak =
      self<ORVTutorialCollectionViewController>();
  // One factory for each storyboard cell type, registered under the same name that a page entry
  // gives as its "type". It holds the pager weakly, so the registration does not prolong the
  // controller's life.
  for (const std::string& type : ORVTutorialStoryboards::pageCellTypes()) {
    view->registerCellFactoryForReuseIdentifier(
        [weak](const std::string& identifier) -> std::shared_ptr<ui::CollectionViewCell> {
          auto cell = ORVTutorialStoryboards::pageCell(identifier);
          auto pager = weak.lock();
          // With the pager gone the cell is still returned, only without any button actions.
          if (!cell || !pager) return cell;
          // Which buttons exist depends on the cell type, hence the null checks. The actions are
          // attached when the cell is created rather than in the cell-for-item method, which runs
          // again for reused cells.
          if (auto done = cell->doneButton()) {
            done->addTargetActionForControlEvents(
                ui::makeAction(pager, &ORVTutorialCollectionViewController::done, "done:"),
                ui::kControlEventTouchUpInside);
          }
          if (auto yes = cell->yesButton()) {
            yes->addTargetActionForControlEvents(
                ui::makeAction(pager,
                               &ORVTutorialCollectionViewController::showPushNotificationDialog,
                               "showPushNotificationDialog:"),
                ui::kControlEventTouchUpInside);
          }
          if (auto no = cell->noButton()) {
            no->addTargetActionForControlEvents(
                ui::makeAction(pager,
                               &ORVTutorialCollectionViewController::skipPushNotificationDialog,
                               "skipPushNotificationDialog:"),
                ui::kControlEventTouchUpInside);
          }
          // The vote buttons act on their own cell, not on the pager.
          if (auto vote = std::dynamic_pointer_cast<ORVVoteTutorialPageCell>(cell)) {
            if (auto b = vote->vote1Button()) {
              b->addTargetActionForControlEvents(
                  ui::makeAction(vote, &ORVVoteTutorialPageCell::vote1Pressed, "vote1Pressed:"),
                  ui::kControlEventTouchUpInside);
            }
            if (auto b = vote->vote2Button()) {
              b->addTargetActionForControlEvents(
                  ui::makeAction(vote, &ORVVoteTutorialPageCell::vote2Pressed, "vote2Pressed:"),
                  ui::kControlEventTouchUpInside);
            }
          }
          return cell;
        },
        type);
  }
  // Gives a rotation a page to fall back on before any page has settled.
  indexPathOfCurrentCell_ = ui::IndexPath::forItem(0, 0);
}

void ORVTutorialCollectionViewController::viewWillAppear(bool animated) {
  ui::CollectionViewController::viewWillAppear(animated);
  if (auto d = tutorialCollectionViewDelegate()) {
    // The count goes out here so that the delegate has it before pageSettled reports a page number
    // in viewDidAppear.
    d->tutorialCollectionViewShouldSetNumberOfPages(*this, static_cast<int>(content_.size()));
  }
}

void ORVTutorialCollectionViewController::viewDidAppear(bool animated) {
  ui::CollectionViewController::viewDidAppear(animated);
  // The page under the centre needs the laid-out container and pages.
  if (auto* parent = parentViewController()) parent->view()->layoutIfNeeded();
  collectionView()->layoutIfNeeded();
  // No scroll has ended yet, so the page shown on appearing is tracked and reported by this direct
  // call.
  pageSettled();
}

// --- Pages --------------------------------------------------------------------------

std::string ORVTutorialCollectionViewController::localizedTemplate(const char* key) const {
  // The stored value is itself a key of the string table. Without one, the bare "%@" lets the text
  // pass through stringWithFormat with nothing added around it.
  const std::string name = stringValue(stringTemplates_, key);
  return name.empty() ? std::string("%@") : ORVLocalization::localizedString(name);
}

int ORVTutorialCollectionViewController::collectionViewNumberOfItemsInSection(ui::CollectionView&,
                                                                              int) {
  return static_cast<int>(content_.size());
}

std::shared_ptr<ui::CollectionViewCell>
ORVTutorialCollectionViewController::collectionViewCellForItemAtIndexPath(
    ui::CollectionView& collectionView, const ui::IndexPath& indexPath) {
  // Guards the subscript below against an index that no longer fits the content.
  if (indexPath.row < 0 || indexPath.row >= static_cast<int>(content_.size())) return nullptr;
  const nlohmann::json& page = content_[static_cast<std::size_t>(indexPath.row)];
  // The page's "type" has to be one of the identifiers registered in viewDidLoad.
  auto dequeued = collectionView.dequeueReusableCellWithReuseIdentifierForIndexPath(
      stringValue(page, "type"), indexPath);
  auto cell = std::dynamic_pointer_cast<ORVTutorialPageCell>(dequeued);
  // Either no cell came back or one of another class, which is handed on unfilled.
  if (!cell) return dequeued;
  // An absent key becomes empty text instead of being looked up in the string table.
  const auto localized = [](const std::string& key) {
    return key.empty() ? std::string() : ORVLocalization::localizedString(key);
  };
  // Written even when the page has no title, because a reused cell may still carry the text of its
  // former page.
  if (auto title = cell->titleLabel()) {
    setHTMLText(*title, localizedTemplate(kTitleTemplateKey),
                localized(stringValue(page, "title")));
  }
  if (auto explanation = cell->explanationLabel()) {
    setHTMLText(*explanation, localizedTemplate(kExplanationTemplateKey),
                localized(stringValue(page, "explanationText")));
  }
  // This text and the button titles below do not come from the page entry, so every page with such
  // a control shows the same ones.
  if (auto swipe = cell->swipeLabel()) {
    swipe->setText(ORVLocalization::localizedString("tutorial_page_0_swipe"));
  }
  if (auto done = cell->doneButton()) {
    done->setTitleForState(ORVLocalization::localizedString("tutorial_button_lets_go"),
                           ui::kControlStateNormal);
  }
  // The title key is optional; without it the title is set to empty text.
  if (auto yes = cell->yesButton()) {
    const auto key = ORVPushNotification::sharedInstance()
                         ->localizedConfirmationButtonTitleKeyForPreAskInTutorial();
    yes->setTitleForState(key ? ORVLocalization::localizedString(*key) : std::string(),
                          ui::kControlStateNormal);
  }
  if (auto no = cell->noButton()) {
    no->setTitleForState(ORVLocalization::localizedString("No thanks"), ui::kControlStateNormal);
  }
  // The new texts can need other label sizes than those of the previous page.
  cell->setNeedsLayout();
  return cell;
}

// A page is as wide as the view, so paging stops on page boundaries, and 10 less in height. A
// frame height of 568 gives 558, and one of 6 is clamped to 0 instead of going negative.
std::optional<ui::Size>
ORVTutorialCollectionViewController::collectionViewLayoutSizeForItemAtIndexPath(
    ui::CollectionView& collectionView, const ui::IndexPath&) {
  const ui::Rect frame = collectionView.frame();
  return ui::Size{frame.width, std::max(0.0, frame.height - 10)};
}

// Zero insets put page 0 at offset 0, so page n starts at n times the width.
std::optional<ui::EdgeInsets>
ORVTutorialCollectionViewController::collectionViewLayoutInsetForSectionAtIndex(ui::CollectionView&,
                                                                                int) {
  return ui::EdgeInsets{};
}

// A gap here would shift page n by n gaps and break the same rule.
std::optional<double>
ORVTutorialCollectionViewController::collectionViewLayoutMinimumLineSpacingForSectionAtIndex(
    ui::CollectionView&, int) {
  return 0.0;
}

std::optional<double>
ORVTutorialCollectionViewController::collectionViewLayoutMinimumInteritemSpacingForSectionAtIndex(
    ui::CollectionView&, int) {
  return 0.0;
}

// --- Paging -------------------------------------------------------------------------

std::optional<ui::IndexPath> ORVTutorialCollectionViewController::visibleIndexPath() {
  // Takes the middle of the frame in content coordinates. With a width of 320 and an offset of 200
  // the point is x = 360, which lies on page 1. There is no result when no page lies there, for
  // example with empty content.
  auto view = collectionView();
  const ui::Rect frame = view->frame();
  return view->indexPathForItemAtPoint(
      {frame.width / 2 + view->contentOffset().x, frame.height / 2});
}

// Runs on appearing and whenever a drag or its deceleration ends, so one page can be tracked
// repeatedly.
void ORVTutorialCollectionViewController::pageSettled() {
  const auto visible = visibleIndexPath();
  // The stored page stays as it was when nothing lies under the centre.
  if (!visible) return;
  indexPathOfCurrentCell_ = *visible;
  trackPage(visible->row);
  if (visible->row > 0) ORVTutorialManager::markTutorialAsShown();
  if (auto d = tutorialCollectionViewDelegate()) {
    d->tutorialCollectionViewShouldShowPageNumber(*this, visible->row);
  }
}

// The index is sent zero-based. Without a base name, or with one other than the general
// tutorial's, no event is sent.
void ORVTutorialCollectionViewController::trackPage(int index) {
  const auto& baseName = ORVTutorialManager::sharedInstance()->baseName();
  if (!baseName || *baseName != kORVTutorialManagerGeneralTutorialBaseName) return;
  nlohmann::json properties = {{"Orvane tutorial type", "static onboarding"},
                               {"Orvane page number", index}};
  if (auto analytics = ORVAnalytics::sharedInstance()) {
    analytics->trackEventAtLocationPropertiesTrackOnHub("on_screen: tutorial page", std::nullopt,
                                                        &properties, true);
  }
}

// Starts from the page under the centre, not from the stored one. With 3 pages and row 2 visible,
// 2 + 1 reaches the count and nothing happens.
void ORVTutorialCollectionViewController::gotoNextPage() {
  const auto visible = visibleIndexPath();
  if (!visible || visible->row + 1 >= static_cast<int>(content_.size())) return;
  const int next = visible->row + 1;
  gotoPageWithIndexPath(ui::IndexPath::forItem(next, visible->section));
  // The delegate hears the new number at once, while the scroll is still under way. gotoPage makes
  // no such report.
  if (auto d = tutorialCollectionViewDelegate()) {
    d->tutorialCollectionViewShouldShowPageNumber(*this, next);
  }
}

void ORVTutorialCollectionViewController::gotoPage(int index) {
  gotoPageWithIndexPath(ui::IndexPath::forItem(index, 0));
}

void ORVTutorialCollectionViewController::gotoPageWithIndexPath(const ui::IndexPath& indexPath) {
  // Checks the row only; with empty content every index is turned away.
  if (indexPath.row < 0 || indexPath.row >= static_cast<int>(content_.size())) return;
  // Tracking and the stored page change as the jump starts, while visibleIndexPath still answers
  // from the actual scroll position.
  trackPage(indexPath.row);
  indexPathOfCurrentCell_ = indexPath;
  collectionView()->scrollToItemAtIndexPathAtScrollPositionAnimated(
      indexPath, ui::kCollectionViewScrollPositionCenteredHorizontally, true);
}

// --- Scrolling ----------------------------------------------------------------------

void ORVTutorialCollectionViewController::scrollViewDidScroll(ui::ScrollView& scrollView) {
  // During a rotation the offset is set before the final width is known, so the fade waits for
  // didRotate. The delegate still gets every scroll.
  if (!rotating_) fadeLogo(scrollView);
  if (auto d = tutorialCollectionViewDelegate()) d->scrollViewDidScroll(scrollView);
}

void ORVTutorialCollectionViewController::fadeLogo(ui::ScrollView& scrollView) {
  const double alpha = logoAlphaForOffset(scrollView.contentOffset().x, scrollView.bounds().width);
  if (auto d = tutorialCollectionViewDelegate()) {
    d->tutorialCollectionViewWantsToFadeToAlpha(*this, alpha);
  }
}

void ORVTutorialCollectionViewController::scrollViewDidEndDraggingWillDecelerate(ui::ScrollView&,
                                                                                 bool decelerate) {
  // A drag that stops dead gets no deceleration callback, so it settles here; otherwise
  // scrollViewDidEndDecelerating does it, and the page settles once.
  if (!decelerate) pageSettled();
}

void ORVTutorialCollectionViewController::scrollViewDidEndDecelerating(ui::ScrollView&) {
  pageSettled();
}

// --- Rotation -----------------------------------------------------------------------

void ORVTutorialCollectionViewController::willRotateToInterfaceOrientationDuration(
    ui::InterfaceOrientation orientation, double duration) {
  ui::CollectionViewController::willRotateToInterfaceOrientationDuration(orientation, duration);
  // Must be set before the offset changes below, whose scroll callbacks would otherwise fade the
  // logo by a provisional position.
  rotating_ = true;
  auto view = collectionView();
  // The pages stay invisible during the turn; didRotate fades them back in.
  view->setAlpha(0);
  // Has to be read before the reload and the new offset, which change what lies under the centre.
  const ui::IndexPath page = visibleIndexPath().value_or(indexPathOfCurrentCell_);
  indexPathOfCurrentCellDuringRotation_ = page;
  view->reloadData();
  // The frame's height is the page width after the turn.
  view->setContentOffset({page.row * view->frame().height, 0});
}

void ORVTutorialCollectionViewController::didRotateFromInterfaceOrientation(
    ui::InterfaceOrientation from) {
  ui::CollectionViewController::didRotateFromInterfaceOrientation(from);
  auto view = collectionView();
  // Falls back to the stored page if no rotation page was recorded.
  const ui::IndexPath page =
      indexPathOfCurrentCellDuringRotation_.value_or(indexPathOfCurrentCell_);
  indexPathOfCurrentCell_ = page;
  indexPathOfCurrentCellDuringRotation_.reset();
  // Cleared before the offset is set, so that scroll callbacks fade the logo again.
  rotating_ = false;
  // Page sizes follow the frame, so they must be laid out anew before the offset is set. Page 2 at
  // a new width of 568 belongs at 1136, beyond the 960 that three old pages of 320 take up.
  view->collectionViewLayout().invalidateLayout();
  view->layoutIfNeeded();
  // Setting the offset recomputes the parallax and the logo's fade.
  view->setContentOffset({page.row * view->frame().width, 0});
  // The fade and the delegate are also updated directly, because on page 0 the offset can be 0
  // both before and after the turn.
  fadeLogo(*view);
  if (auto d = tutorialCollectionViewDelegate()) d->scrollViewDidScroll(*view);
  // The block holds the view itself and not the controller, so the view outlives the animation.
  ui::View::animateWithDurationAnimations(kRotationFadeDuration, [view] { view->setAlpha(1); });
}

// --- Closing ------------------------------------------------------------------------

void ORVTutorialCollectionViewController::done(ui::Object*) {
  // trackTap is a free function and uses nothing of this controller after the hide.
  ORVTutorialManager::sharedInstance()->hide();
  trackTap("tap: onboarding done button");
}

// Accepting the question records the choice, starts the registration and closes the tutorial; the
// outcome of the registration is not looked at here.
void ORVTutorialCollectionViewController::showPushNotificationDialog(ui::Object*) {
  auto prompts = ORVPushNotification::sharedInstance();
  prompts->trackPreAskSelectionFromScreenNamedWithPreAskCount(true, "Tutorial", 0);
  prompts->registerForRemoteNotificationsAndTrackResult();
  base::UserDefaults::standard().synchronize();
  ORVTutorialManager::sharedInstance()->hide();
}

// Declining counts as one display of the question. The count is set to 1, not incremented, and the
// current number of app starts is stored as the start of the last question: after 5 starts, 5 is
// written.
void ORVTutorialCollectionViewController::skipPushNotificationDialog(ui::Object*) {
  auto& defaults = base::UserDefaults::standard();
  defaults.setInteger(ORVPushNotification::kPreAskDisplayCountKey, 1);
  defaults.setInteger(ORVPushNotification::kLastPreAskStartKey,
                      defaults.integerForKey(ORVPushNotification::kAppStartsKey));
  defaults.synchronize();
  ORVPushNotification::sharedInstance()->trackPreAskSelectionFromScreenNamedWithPreAskCount(
      false, "Tutorial", 0);
  ORVTutorialManager::sharedInstance()->hide();
}
