/*
 * Runs the rating form: it rebuilds the controls at each appearance, follows edits to decide
 * whether Save can be pressed, and hands mark and text to the place. loadView must come first,
 * because initUIComponents measures the view and puts the header into tableView_. Text edits and
 * mark changes arrive by separate callbacks, but both update the one saveButton_. saveToHub reads
 * the controls directly, so the input is not copied into members.
 */
#include "ratings/recommendations/ORVWriteRecommendationViewController.h"

#include <string>

#include "placedetail/ORVWikiViewScreens.h"
#include "places/ORVMapObject.h"
#include "platform/base/RunLoop.h"
#include "platform/ui/Action.h"
#include "platform/ui/Application.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TextUtf16.h"
#include "ratings/recommendations/ORVWriteRecommendationLayouts.h"
#include "shell/ORVLocalization.h"

namespace {

using WriteLayouts = ORVWriteRecommendationLayouts;

// Written 2.0 so that the division is done in floating point; 2 / 3 would give 0.
const ui::Color kWriteLightGrey = ui::Color::white(2.0 / 3);
const ui::Color kWriteRed = ui::Color::rgb(1, 0, 0);

}  // namespace

ORVWriteRecommendationViewController::ORVWriteRecommendationViewController() = default;
ORVWriteRecommendationViewController::~ORVWriteRecommendationViewController() = default;

// The table is itself the screen's view, so the width that initUIComponents reads from view() is
// the table's.
void ORVWriteRecommendationViewController::loadView() {
  tableView_ = WriteLayouts::table();
  tableView_->setDelegate(weakSelf<ui::TableViewDelegate>());
  tableView_->setDataSource(weakSelf<ui::TableViewDataSource>());
  setView(tableView_);
}

void ORVWriteRecommendationViewController::viewWillAppear(bool animated) {
  ORVUIViewController::viewWillAppear(animated);
  initUIComponents();
}

void ORVWriteRecommendationViewController::viewDidAppear(bool animated) {
  ORVUIViewController::viewDidAppear(animated);
  // The keyboard opens at once, on the next pass of the run loop.
  std::weak_ptr<ui::TextView> text = rateTextView_;
  // The text view is held weakly because the next appearance replaces it; if it has gone when the
  // block runs, nothing takes the focus.
  base::RunLoop::main().post([text] {
    if (auto t = text.lock()) t->becomeFirstResponder();
  });
}

// Replaces the controls and so discards a mark or text already entered. Besides viewWillAppear,
// the cell method calls it when no cell exists yet.
void ORVWriteRecommendationViewController::initUIComponents() {
  const double width = view()->bounds().width;
  const bool tablet =
      ui::Application::sharedApplication().userInterfaceIdiom() == ui::UserInterfaceIdiom::Pad;
  const std::string placeName = mapObject_ ? mapObject_->nameLocalized().value_or("") : "";
  navigationItem()->setTitleView(
      WriteLayouts::titleView(ORVLocalization::localizedString("Rate"), placeName, tablet));

  // The screen owns the button and the control, so their actions capture it weakly; a strong
  // capture would form a cycle and keep the screen alive.
  const std::weak_ptr<ORVWriteRecommendationViewController> weak =
      weakSelf<ORVWriteRecommendationViewController>();
  saveButton_ = ui::BarButtonItem::withSystemItem(ui::BarButtonSystemItem::Save,
                                                  ui::makeAction("saveToHub:", [weak](ui::Object*) {
                                                    if (auto screen = weak.lock())
                                                      screen->saveToHub();
                                                  }));
  saveButton_->setStyle(ui::BarButtonItemStyle::Done);
  saveButton_->setAccessibilityIdentifier("rating.save");
  saveButton_->setEnabled(false);
  navigationItem()->setRightBarButtonItem(saveButton_);

  rateSegmentedControl_ = WriteLayouts::markControl();
  rateSegmentedControl_->setAccessibilityIdentifier("rating.mark");
  rateSegmentedControl_->addTargetActionForControlEvents(
      ui::makeAction("segmentedControlSegmentSelected",
                     [weak](ui::Object*) {
                       if (auto screen = weak.lock()) screen->segmentedControlSegmentSelected();
                     }),
      ui::kControlEventValueChanged);
  tableView_->setTableHeaderView(WriteLayouts::header(width, rateSegmentedControl_));

  auto row = WriteLayouts::row(width, ORVLocalization::localizedString("MiniReviewPlaceholder"));
  rateCell_ = row.cell;
  rateTextView_ = row.textView;
  rateTextView_->setAccessibilityIdentifier("rating.text");
  rateTextView_->setDelegate(weakSelf<ui::TextViewDelegate>());
  rateTextViewPlaceholderLabel_ = row.placeholder;
  remainingCharactersLabel_ = row.counter;
  remainingCharactersLabel_->setText(std::to_string(kMaxTextLength));
  // Has to follow the assignment of rateCell_: the table asks for its row again, and the cell
  // method would start another build if it still found no cell.
  tableView_->reloadData();
}

int ORVWriteRecommendationViewController::tableViewNumberOfRowsInSection(ui::TableView&, int) {
  return 1;
}

std::shared_ptr<ui::TableViewCell>
ORVWriteRecommendationViewController::tableViewCellForRowAtIndexPath(ui::TableView&,
                                                                     const ui::IndexPath&) {
  if (!rateCell_) initUIComponents();
  return rateCell_;
}

std::optional<double> ORVWriteRecommendationViewController::tableViewHeightForRowAtIndexPath(
    ui::TableView&, const ui::IndexPath&) {
  return WriteLayouts::rowHeight();
}

bool ORVWriteRecommendationViewController::textViewShouldChangeTextInRangeReplacementText(
    ui::TextView&, const ui::Range&, const std::string&) {
  // Input is never refused or cut: only Save is withheld.
  return true;
}

// Counts UTF-16 units, not bytes: an emoji outside the basic plane counts as 2, so 70 of them
// reach the limit of 140. Gives 0 before the text view exists.
std::int64_t ORVWriteRecommendationViewController::textLength() const {
  return rateTextView_ ? ui::utf16Length(rateTextView_->text()) : 0;
}

// With 140 units the counter reads 0, still grey and within the limit; with 150 it reads -10 in
// red and Save is switched off.
void ORVWriteRecommendationViewController::textViewDidChange(ui::TextView& view) {
  const std::int64_t length = ui::utf16Length(view.text());
  remainingCharactersLabel_->setText(std::to_string(kMaxTextLength - length));
  if (length > 0) {
    if (rateTextViewPlaceholderLabel_->superview()) {
      rateTextViewPlaceholderLabel_->removeFromSuperview();
    }
  } else if (!rateTextViewPlaceholderLabel_->superview()) {
    // The member kept the removed label alive, so the same one goes back in once the text is
    // empty.
    view.addSubview(rateTextViewPlaceholderLabel_);
  }
  remainingCharactersLabel_->setTextColor(length > kMaxTextLength ? kWriteRed : kWriteLightGrey);
  toggleSaveButton(length <= kMaxTextLength);
}

// With a mark chosen, Save follows the text alone: going from 141 units to 140 enables it again.
void ORVWriteRecommendationViewController::toggleSaveButton(bool enabled) {
  if (!saveButton_) return;
  if (rateSegmentedControl_->selectedSegmentIndex() == ui::SegmentedControl::kNoSegment) {
    // Without a mark, a text within the limit leaves Save as it is.
    if (!enabled) saveButton_->setEnabled(false);
    return;
  }
  saveButton_->setEnabled(enabled);
}

// Tests both conditions afresh, since choosing a mark after typing has to enable Save without
// another edit.
void ORVWriteRecommendationViewController::enableSaveButtonIfRequired() {
  if (!saveButton_) return;
  saveButton_->setEnabled(rateSegmentedControl_->selectedSegmentIndex() !=
                              ui::SegmentedControl::kNoSegment &&
                          textLength() <= kMaxTextLength);
}

void ORVWriteRecommendationViewController::segmentedControlSegmentSelected() {
  enableSaveButtonIfRequired();
}

void ORVWriteRecommendationViewController::saveToHub() {
  if (!rateSegmentedControl_) return;
  const int mark = rateSegmentedControl_->selectedSegmentIndex();
  if (mark == ui::SegmentedControl::kNoSegment) return;
  // Stays unset for an empty text, so that no message is told apart from an empty one.
  std::optional<std::string> message;
  if (rateTextView_ && !rateTextView_->text().empty()) message = rateTextView_->text();
  if (mapObject_) {
    mapObject_->addRecommendationRatingDirectUserEmailAddresses(message, mark, std::nullopt);
  }
  close();
}

void ORVWriteRecommendationViewController::close() {
  auto* nav = navigationController();
  const auto fromWiki = writeRecFromWikiDelegate_.lock();
  // Having no navigation controller, or an empty stack, counts as being the root too, so the
  // viewer is still asked to close its popover.
  const bool root =
      !nav || nav->viewControllers().empty() || nav->viewControllers().front().get() == this;
  if (fromWiki && root) {
    fromWiki->closePopover();
    return;
  }
  if (nav) nav->popViewControllerAnimated(true);
}
