#include "platform/ui/CollectionViewCell.h"

#include "platform/ui/Highlightable.h"

namespace ui {

CollectionViewCell::CollectionViewCell(const Rect& frame) : View(frame) {
  contentView_ = std::make_shared<View>(bounds());
  contentView_->setAutoresizingMask(kAutoresizingFlexibleWidth | kAutoresizingFlexibleHeight);
  addSubview(contentView_);
}

CollectionViewCell::~CollectionViewCell() = default;

void CollectionViewCell::setBackgroundView(std::shared_ptr<View> view) {
  if (backgroundView_) backgroundView_->removeFromSuperview();
  backgroundView_ = std::move(view);
  if (backgroundView_) insertSubviewAtIndex(backgroundView_, 0);
  setNeedsLayout();
}

void CollectionViewCell::setSelectedBackgroundView(std::shared_ptr<View> view) {
  if (selectedBackgroundView_) selectedBackgroundView_->removeFromSuperview();
  selectedBackgroundView_ = std::move(view);
  passHighlight();
}

void CollectionViewCell::setSelected(bool selected) {
  if (selected == selected_) return;
  selected_ = selected;
  passHighlight();
}

void CollectionViewCell::setHighlighted(bool highlighted) {
  if (highlighted == highlighted_) return;
  highlighted_ = highlighted;
  passHighlight();
}

void CollectionViewCell::passHighlight() {
  const bool on = selected_ || highlighted_;
  std::vector<View*> stack{contentView_.get()};
  while (!stack.empty()) {
    View* v = stack.back();
    stack.pop_back();
    for (auto& sub : v->subviews()) {
      if (auto* h = dynamic_cast<Highlightable*>(sub.get())) h->setHighlighted(on);
      stack.push_back(sub.get());
    }
  }
  if (selectedBackgroundView_) {
    if (on && selectedBackgroundView_->superview() != this) {
      insertSubviewAtIndex(selectedBackgroundView_, backgroundView_ ? 1 : 0);
      selectedBackgroundView_->setFrame(bounds());
    } else if (!on) {
      selectedBackgroundView_->removeFromSuperview();
    }
  }
}

void CollectionViewCell::prepareForReuse() {
  setSelected(false);
  setHighlighted(false);
}

void CollectionViewCell::layoutSubviews() {
  if (backgroundView_) backgroundView_->setFrame(bounds());
  if (selectedBackgroundView_ && selectedBackgroundView_->superview() == this) {
    selectedBackgroundView_->setFrame(bounds());
  }
}

}  // namespace ui
