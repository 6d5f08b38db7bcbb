#include "guide/ORVHorizontalScrollBarViewController.h"

#include <cmath>
#include <numbers>

#include "places/ORVMapObjectType.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageNamed.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/SegmentedControl.h"
#include "shell/ORVLocalization.h"

namespace {

// The title colour of the selected column and of the active tab.
ui::Color selectedTextColor() {
  return ui::Color{0, 0.3, 0.5, 0.8};
}
ui::Color darkGrey() {
  return ui::Color::white(1.0 / 3);
}

}  // namespace

ORVHorizontalScrollBarViewController::ORVHorizontalScrollBarViewController() = default;
ORVHorizontalScrollBarViewController::~ORVHorizontalScrollBarViewController() = default;

void ORVHorizontalScrollBarViewController::loadView() {
  auto root = std::make_shared<ui::View>(ui::Rect(0, 0, screenWidth_, kHeight));
  root->setBackgroundColor(ui::Color::white(1));
  root->setAutoresizingMask(ui::kAutoresizingFlexibleWidth);
  scroll_ = std::make_shared<ui::ScrollView>(root->bounds());
  scroll_->setAutoresizingMask(ui::kAutoresizingFlexibleWidth);
  scroll_->setShowsHorizontalScrollIndicator(false);
  scroll_->setShowsVerticalScrollIndicator(false);
  scroll_->setAlwaysBounceHorizontal(true);
  scroll_->setBackgroundColor(ui::Color::white(0.94));
  root->addSubview(scroll_);
  setView(root);
}

void ORVHorizontalScrollBarViewController::setScreenWidth(double width) {
  screenWidth_ = width;
  if (!isViewLoaded()) return;
  ui::Rect f = view()->frame();
  f.width = width;
  view()->setFrame(f);
}

std::int64_t ORVHorizontalScrollBarViewController::selectedType() const {
  if (selectedColumn_ < 1 || !typeArray_ || typeArray_->empty()) return -1;
  return selectedColumn_ - 1;
}

void ORVHorizontalScrollBarViewController::setSelectedType(std::int64_t index) {
  if (!typeArray_ || index < 0 || index >= static_cast<std::int64_t>(typeArray_->size())) return;
  selectedColumn_ = index + 1;
  if (auto d = delegate_.lock()) d->horizontalScrollBarTypeTappedSelected(index, true);
  rebuild();
  // The chosen column comes into view.
  const double x = typeColumns_[static_cast<std::size_t>(index)]->frame().x;
  const double maxX = std::max(0.0, scroll_->contentSize().width - scroll_->bounds().width);
  scroll_->setContentOffset({std::clamp(x - kTabWidth, 0.0, maxX), 0});
}

void ORVHorizontalScrollBarViewController::reloadData() {
  view();
  selectedColumn_ = 0;
  rebuild();
  // Open on the Type section, the Sort section one scroll to the left.
  const bool both = sortArray_ && !sortArray_->empty() && typeArray_ && !typeArray_->empty();
  scroll_->setContentOffset({both ? 2 * segmentedControlPadding_ + kSortControlWidth : 0, 0});
}

std::shared_ptr<ui::View> ORVHorizontalScrollBarViewController::makeTab(const std::string& title,
                                                                        double x) {
  auto tab = std::make_shared<ui::View>(ui::Rect(x, 0, kTabWidth, kHeight));
  tab->setBackgroundColor(ui::Color::white(0.85));
  auto label = std::make_shared<ui::Label>(ui::Rect(0, 0, kHeight, kTabWidth));
  label->setText(title);
  label->setFont(ui::Font::system(11));
  label->setTextAlignment(ui::TextAlignment::Center);
  label->setTextColor(selectedTextColor());
  label->setBackgroundColor(ui::Color::clear());
  label->setTransform(ui::AffineTransform::rotation(-std::numbers::pi / 2));
  label->setCenter({kTabWidth / 2, kHeight / 2});
  tab->addSubview(label);
  return tab;
}

void ORVHorizontalScrollBarViewController::rebuild() {
  auto d = delegate_.lock();
  sortArray_ = d ? d->horizontalScrollBarGetSortBarFields() : std::nullopt;
  typeArray_ = d ? d->horizontalScrollBarGetTypes() : std::nullopt;
  const int used = 1 + (typeArray_ && !typeArray_->empty() ? 1 : 0);
  segmentedControlPadding_ = 42 - 10 * used;

  for (const auto& sub : std::vector(scroll_->subviews())) sub->removeFromSuperview();
  sortControl_.reset();
  typeColumns_.clear();
  double x = 0;
  if (sortArray_ && !sortArray_->empty()) {
    scroll_->addSubview(makeTab(ORVLocalization::localizedString("Sort"), x));
    x += kTabWidth;
    sortControl_ = std::make_shared<ui::SegmentedControl>(*sortArray_);
    sortControl_->setFrame(ui::Rect(x + segmentedControlPadding_, 15, kSortControlWidth, 35));
    if (selectedSegmentedControlState_ != -1) {
      sortControl_->setSelectedSegmentIndex(static_cast<int>(selectedSegmentedControlState_));
    }
    std::weak_ptr<ORVHorizontalScrollBarViewController> weak =
        self<ORVHorizontalScrollBarViewController>();
    sortControl_->addTargetActionForControlEvents(ui::makeAction("segmentedControllPressed:",
                                                                 [weak](ui::Object*) {
                                                                   if (auto s = weak.lock())
                                                                     s->segmentedControllPressed();
                                                                 }),
                                                  ui::kControlEventValueChanged);
    scroll_->addSubview(sortControl_);
    x += 2 * segmentedControlPadding_ + kSortControlWidth;
  }
  if (typeArray_ && !typeArray_->empty()) {
    scroll_->addSubview(makeTab(ORVLocalization::localizedString("Type"), x));
    x += kTabWidth;
    std::weak_ptr<ORVHorizontalScrollBarViewController> weak =
        self<ORVHorizontalScrollBarViewController>();
    for (std::size_t i = 0; i < typeArray_->size(); ++i) {
      const auto& type = (*typeArray_)[i];
      auto column = std::make_shared<ui::Button>(ui::Rect(x, 0, kColumnWidth, kHeight));
      const bool selected = static_cast<std::int64_t>(i) + 1 == selectedColumn_;
      // The category's icon, else that of the category above it; its name
      // below in two lines at most.
      ui::Image icon;
      for (auto t = type; t && icon.isNull(); t = t->parentCategory()) {
        icon = ui::imageNamed("mapcat_" + std::to_string(t->categoryID()));
      }
      auto image = std::make_shared<ui::ImageView>(ui::Rect(11, 6, 30, 30));
      image->setImage(icon);
      image->setUserInteractionEnabled(false);
      column->addSubview(image);
      auto title = std::make_shared<ui::Label>(ui::Rect(2, 38, kColumnWidth - 4, 26));
      title->setText(type ? type->nameLocalized() : "");
      title->setFont(ui::Font::system(9));
      title->setNumberOfLines(2);
      title->setTextAlignment(ui::TextAlignment::Center);
      title->setTextColor(selected ? selectedTextColor() : darkGrey());
      title->setUserInteractionEnabled(false);
      column->addSubview(title);
      if (selected) {
        column->layer().setBorderWidth(2);
        column->layer().setBorderColor(selectedTextColor());
      }
      const auto index = static_cast<std::int64_t>(i);
      column->addTargetActionForControlEvents(ui::makeAction("typeColumnTapped:",
                                                             [weak, index](ui::Object*) {
                                                               if (auto s = weak.lock())
                                                                 s->typeColumnTapped(index);
                                                             }),
                                              ui::kControlEventTouchUpInside);
      scroll_->addSubview(column);
      typeColumns_.push_back(column);
      x += kColumnWidth;
    }
  }
  scroll_->setContentSize({x, kHeight});
}

void ORVHorizontalScrollBarViewController::typeColumnTapped(std::int64_t index) {
  const bool deselect = selectedColumn_ == index + 1;
  selectedColumn_ = deselect ? 0 : index + 1;
  const ui::Point offset = scroll_->contentOffset();
  if (auto d = delegate_.lock()) d->horizontalScrollBarTypeTappedSelected(index, !deselect);
  rebuild();
  scroll_->setContentOffset(offset);
}

void ORVHorizontalScrollBarViewController::segmentedControllPressed() {
  if (!sortControl_) return;
  selectedSegmentedControlState_ = sortControl_->selectedSegmentIndex();
  if (auto d = delegate_.lock())
    d->horizontalScrollBarSortOrderSegmentedControllChanged(*sortControl_);
}
