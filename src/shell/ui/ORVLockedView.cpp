/*
 * Loads the notice from its layout and stacks its labels as one vertically centred block. Either
 * label may be missing and then takes no height.
 */
#include "shell/ui/ORVLockedView.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/Label.h"
#include "platform/ui/Nib.h"

namespace {
constexpr double kMargin = 20;
constexpr double kGap = 10;
}  // namespace

std::shared_ptr<ORVLockedView> ORVLockedView::initViewWithFrame(const ui::Rect& frame) {
  auto notice = ui::Nib::loadFirst<ORVLockedView>(kLayoutName, nullptr);
  if (notice) notice->setFrame(frame);
  return notice;
}

ORVLockedView::ORVLockedView(const ui::Rect& frame) : ui::View(frame) {}

ORVLockedView::~ORVLockedView() = default;

void ORVLockedView::layoutSubviews() {
  const ui::Rect b = bounds();
  // Bounds narrower than both margins give width 0, not a negative one.
  const double width = std::max(0.0, b.width - 2 * kMargin);
  const ui::Size primary = primaryLabel_ ? primaryLabel_->sizeThatFits({width, 0}) : ui::Size{0, 0};
  const ui::Size secondary =
      secondaryLabel_ ? secondaryLabel_->sizeThatFits({width, 0}) : ui::Size{0, 0};
  // The gap counts only between two labels with height, so a single one is centred exactly.
  const double gap = primary.height > 0 && secondary.height > 0 ? kGap : 0;
  // With height 200 and labels of 40 and 30, y is floor((200 - 40 - 10 - 30) / 2) = 60 and the
  // second label starts at 110.
  double y = std::floor((b.height - primary.height - gap - secondary.height) / 2);
  if (primaryLabel_) {
    primaryLabel_->setFrame({b.x + kMargin, b.y + y, width, primary.height});
    y += primary.height + gap;
  }
  if (secondaryLabel_) secondaryLabel_->setFrame({b.x + kMargin, b.y + y, width, secondary.height});
}
