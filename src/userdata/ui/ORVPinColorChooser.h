#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "platform/ui/Button.h"

namespace ui {
class View;
}

// Receives the colour the user picked.
class ORVPinColorChooserDelegate {
 public:
  virtual ~ORVPinColorChooserDelegate() = default;
  virtual void pinColorChanged(const ui::Color& color) = 0;
};

// One pin of the chooser: a star in its colour with a darker rim, 44 x 50
// points. Main thread.
class ORVPinObjectChooserPinButton : public ui::Button {
 public:
  static constexpr double kWidth = 44;
  static constexpr double kHeight = 50;

  ORVPinObjectChooserPinButton(const ui::Color& color, const ui::Point& origin);
  static std::shared_ptr<ORVPinObjectChooserPinButton> pinButtonWithColorOrigin(
      const ui::Color& color, const ui::Point& origin);

  const ui::Color& pinColor() const { return pinColor_; }
  // The rim's colour: the pin colour at 80 % of its brightness.
  ui::Color outlineColor() const;

  void drawRect(gfx::GraphicsContext& context, const ui::Rect& rect) override;

 private:
  ui::Color pinColor_;
};

// A row of coloured pins from which the user picks the colour of a pinned
// place. Not a view: it lays its buttons out in the view its owner gives it,
// marks the chosen one on light grey and tells the delegate each tap's
// colour (also when the tapped pin was already chosen). Main thread.
class ORVPinColorChooser : public std::enable_shared_from_this<ORVPinColorChooser> {
 public:
  static constexpr double kFirstX = 15;
  static constexpr double kSpacing = 60;

  ORVPinColorChooser() = default;

  const std::vector<ui::Color>& pinColorArray() const { return pinColorArray_; }
  void setPinColorArray(std::vector<ui::Color> colors) { pinColorArray_ = std::move(colors); }
  // The colour marked when the buttons are next laid out.
  const std::optional<ui::Color>& selectedColor() const { return selectedColor_; }
  void setSelectedColor(std::optional<ui::Color> color) { selectedColor_ = color; }
  void setDelegate(std::weak_ptr<ORVPinColorChooserDelegate> delegate) {
    delegate_ = std::move(delegate);
  }
  const std::shared_ptr<ORVPinObjectChooserPinButton>& selectedButton() const {
    return selectedButton_;
  }
  int selectedButtonIndex() const { return selectedButtonIndex_; }

  // One button per colour, from x 15 every 60 points; the one of the
  // selected colour on light grey.
  void addColoredPinsToView(ui::View& view);
  // The action of every button.
  void coloredPinPressed(ORVPinObjectChooserPinButton& button);

 private:
  std::vector<ui::Color> pinColorArray_;
  std::optional<ui::Color> selectedColor_;
  std::shared_ptr<ORVPinObjectChooserPinButton> selectedButton_;
  int selectedButtonIndex_ = 0;
  std::weak_ptr<ORVPinColorChooserDelegate> delegate_;
};
