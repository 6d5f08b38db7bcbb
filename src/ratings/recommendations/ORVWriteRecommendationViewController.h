#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/ui/TableView.h"
#include "platform/ui/TextView.h"
#include "shell/ui/ORVUIViewController.h"

class ORVMapObject;
class ORVWriteRecommendationFromWikiDelegate;
namespace ui {
class BarButtonItem;
class Label;
class SegmentedControl;
class TableViewCell;
}  // namespace ui

// "Rate": the user rates one place with one of four marks and a short
// optional text, and Save hands the rating to the place model, which stores
// it and starts its upload. Opened by the place screen, the rating detail
// screen and the article viewer (there as the root of a popover's stack,
// closing through the viewer). Main thread.
//
// Every time it is shown it starts anew: no mark, an empty text with the
// placeholder, the counter at 140 in light grey and Save disabled. Save is
// enabled exactly while a mark is chosen and the text is at most 140
// characters (UTF-16 units) long; longer text is accepted, shows a negative
// count in red and only withholds Save. An empty text saves no message.
class ORVWriteRecommendationViewController : public ORVUIViewController,
                                             public ui::TableViewDataSource,
                                             public ui::TableViewDelegate,
                                             public ui::TextViewDelegate {
 public:
  static constexpr const char* kScreenName = "Rate";
  static constexpr std::int64_t kMaxTextLength = 140;

  ORVWriteRecommendationViewController();
  ~ORVWriteRecommendationViewController() override;

  void setMapObject(std::shared_ptr<ORVMapObject> place) { mapObject_ = std::move(place); }
  const std::shared_ptr<ORVMapObject>& mapObject() const { return mapObject_; }
  void setWriteRecFromWikiDelegate(std::weak_ptr<ORVWriteRecommendationFromWikiDelegate> delegate) {
    writeRecFromWikiDelegate_ = std::move(delegate);
  }
  std::shared_ptr<ORVWriteRecommendationFromWikiDelegate> writeRecFromWikiDelegate() const {
    return writeRecFromWikiDelegate_.lock();
  }

  // The views, built anew each time the screen is shown.
  const std::shared_ptr<ui::SegmentedControl>& rateSegmentedControl() const {
    return rateSegmentedControl_;
  }
  const std::shared_ptr<ui::TextView>& rateTextView() const { return rateTextView_; }
  const std::shared_ptr<ui::Label>& rateTextViewPlaceholderLabel() const {
    return rateTextViewPlaceholderLabel_;
  }
  const std::shared_ptr<ui::Label>& remainingCharactersLabel() const {
    return remainingCharactersLabel_;
  }
  const std::shared_ptr<ui::TableView>& tableView() const { return tableView_; }
  const std::shared_ptr<ui::BarButtonItem>& saveButton() const { return saveButton_; }

  // Actions.
  void saveToHub();
  void segmentedControlSegmentSelected();

  std::optional<std::string> orv_nameForScreenTracking() const override { return kScreenName; }
  void loadView() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;

  int tableViewNumberOfRowsInSection(ui::TableView& tableView, int section) override;
  std::shared_ptr<ui::TableViewCell> tableViewCellForRowAtIndexPath(
      ui::TableView& tableView, const ui::IndexPath& indexPath) override;
  std::optional<double> tableViewHeightForRowAtIndexPath(ui::TableView& tableView,
                                                         const ui::IndexPath& indexPath) override;

  bool textViewShouldChangeTextInRangeReplacementText(ui::TextView& view, const ui::Range& range,
                                                      const std::string& text) override;
  void textViewDidChange(ui::TextView& view) override;

 private:
  void initUIComponents();
  void enableSaveButtonIfRequired();
  void toggleSaveButton(bool enabled);
  std::int64_t textLength() const;
  // Back to the opener: the article viewer closes its popover when the
  // screen is the root of the popover's stack, otherwise the screen is popped.
  void close();

  std::shared_ptr<ORVMapObject> mapObject_;
  std::weak_ptr<ORVWriteRecommendationFromWikiDelegate> writeRecFromWikiDelegate_;
  std::shared_ptr<ui::SegmentedControl> rateSegmentedControl_;
  std::shared_ptr<ui::TextView> rateTextView_;
  std::shared_ptr<ui::Label> rateTextViewPlaceholderLabel_;
  std::shared_ptr<ui::Label> remainingCharactersLabel_;
  std::shared_ptr<ui::TableView> tableView_;
  std::shared_ptr<ui::BarButtonItem> saveButton_;
  std::shared_ptr<ui::TableViewCell> rateCell_;
};
