/*
 * Draws star-shaped buttons and ties a row of them to one chooser. Laying out gives each button
 * its colour's index as tag and puts grey behind the selected one. A tap comes back through the
 * button's action, moves the grey and reads the tag to find the colour for the delegate. The
 * colour is looked up at the tap, so the colour array must still match the laid-out buttons by
 * then.
 */
#include "userdata/ui/ORVPinColorChooser.h"

#include <array>
#include <cstddef>
#include <memory>
#include <string>

#include "platform/gfx/GraphicsContext.h"
#include "platform/ui/View.h"

namespace {

const ui::Color kSelectedBackground{217.0 / 255, 217.0 / 255, 217.0 / 255, 1};

using Star = std::array<ui::Point, 10>;

// The points run round the star, tips and notches in turn, and are joined in this order. Both
// stars are symmetric about x = 22, half of kWidth.
constexpr Star kOuterStar{{{22, 5},
                           {16, 17},
                           {3, 19},
                           {12, 29},
                           {10, 42},
                           {22, 36},
                           {34, 42},
                           {32, 29},
                           {41, 19},
                           {28, 17}}};
constexpr Star kInnerStar{{{22, 10},
                           {17.5, 19},
                           {7, 20.5},
                           {14.5, 28},
                           {13, 38},
                           {22, 33.5},
                           {31, 38},
                           {29.5, 28},
                           {37, 20.5},
                           {26.5, 19}}};

void fillStar(gfx::GraphicsContext& c, const Star& star, const ui::Color& color) {
  c.setFillColor(color);
  c.beginPath();
  c.moveTo(star[0].x, star[0].y);
  for (std::size_t i = 1; i < star.size(); ++i) c.addLineTo(star[i].x, star[i].y);
  c.closePath();
  c.fillPath();
}

}  // namespace

ORVPinObjectChooserPinButton::ORVPinObjectChooserPinButton(const ui::Color& color,
                                                           const ui::Point& origin)
    : ui::Button(ui::Rect(origin.x, origin.y, kWidth, kHeight), ui::ButtonType::Custom),
      pinColor_(color) {}

std::shared_ptr<ORVPinObjectChooserPinButton>
ORVPinObjectChooserPinButton::pinButtonWithColorOrigin(const ui::Color& color,
                                                       const ui::Point& origin) {
  return std::make_shared<ORVPinObjectChooserPinButton>(color, origin);
}

// A red of 0.5 becomes 0.4; alpha is kept as it is.
ui::Color ORVPinObjectChooserPinButton::outlineColor() const {
  // Brightness is the largest component: scaling it with hue and
  // saturation kept scales every component alike.
  return {pinColor_.red * 0.8, pinColor_.green * 0.8, pinColor_.blue * 0.8, pinColor_.alpha};
}

// The order makes the rim: the smaller star covers the middle of the darker one and leaves its
// edge showing. The button's own drawing comes last, on top of both.
void ORVPinObjectChooserPinButton::drawRect(gfx::GraphicsContext& context, const ui::Rect& rect) {
  fillStar(context, kOuterStar, outlineColor());
  fillStar(context, kInnerStar, pinColor_);
  ui::Button::drawRect(context, rect);
}

void ORVPinColorChooser::addColoredPinsToView(ui::View& view) {
  // The view's buttons may outlive the chooser, so their actions hold it weakly and a late tap
  // does nothing. This needs a chooser owned by a shared_ptr; otherwise the weak pointer is empty
  // from the start.
  std::weak_ptr<ORVPinColorChooser> weak = weak_from_this();
  for (std::size_t i = 0; i < pinColorArray_.size(); ++i) {
    // The x positions are 15, 75, 135 and so on.
    auto button = ORVPinObjectChooserPinButton::pinButtonWithColorOrigin(
        pinColorArray_[i], {kFirstX + kSpacing * static_cast<double>(i), 0});
    // A shared pointer inside the button's own action would keep the button alive through itself.
    ORVPinObjectChooserPinButton* raw = button.get();
    button->addTargetActionForControlEvents(ui::makeAction("coloredPinPressed:",
                                                           [weak, raw](ui::Object*) {
                                                             if (auto chooser = weak.lock())
                                                               chooser->coloredPinPressed(*raw);
                                                           }),
                                            ui::kControlEventTouchUpInside);
    button->setAutoresizingMask(ui::kAutoresizingFlexibleLeftMargin |
                                ui::kAutoresizingFlexibleRightMargin);
    button->setTag(static_cast<int>(i));
    button->setAccessibilityIdentifier("pinColor." + std::to_string(i));
    view.addSubview(button);
    if (selectedColor_ && pinColorArray_[i] == *selectedColor_) {
      selectedButton_ = button;
      button->setBackgroundColor(kSelectedBackground);
    }
  }
}

void ORVPinColorChooser::coloredPinPressed(ORVPinObjectChooserPinButton& button) {
  if (selectedButton_.get() != &button) {
    if (selectedButton_) selectedButton_->setBackgroundColor(ui::Color::clear());
    button.setBackgroundColor(kSelectedBackground);
    selectedButton_ =
        std::static_pointer_cast<ORVPinObjectChooserPinButton>(button.shared_from_this());
  }
  selectedButtonIndex_ = button.tag();
  // A shorter colour array set after the layout can leave a tag out of range; the grey has then
  // moved, but the delegate is told nothing.
  if (selectedButtonIndex_ < 0 ||
      static_cast<std::size_t>(selectedButtonIndex_) >= pinColorArray_.size()) {
    return;
  }
  if (auto delegate = delegate_.lock()) {
    delegate->pinColorChanged(pinColorArray_[static_cast<std::size_t>(selectedButtonIndex_)]);
  }
}
