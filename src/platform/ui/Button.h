#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/Control.h"

namespace ui {

class ImageView;
class Label;

// A button: a title, an image and a background image per control state
// (normal, highlighted, disabled, selected; a state without its own value
// shows the normal one), laid out side by side in the middle of the button.
// System, detail-disclosure, info and contact-add types draw the platform's
// look. Main thread only.
class Button : public Control {
 public:
  explicit Button(ButtonType type = ButtonType::Custom);
  explicit Button(const Rect& frame, ButtonType type = ButtonType::Custom);
  ~Button() override;

  static std::shared_ptr<Button> buttonWithType(ButtonType type);
  ButtonType buttonType() const { return type_; }

  void setTitleForState(std::string title, unsigned state);
  std::optional<std::string> titleForState(unsigned state) const;
  void setTitleColorForState(const Color& color, unsigned state);
  std::optional<Color> titleColorForState(unsigned state) const;
  void setImageForState(Image image, unsigned state);
  Image imageForState(unsigned state) const;
  void setBackgroundImageForState(Image image, unsigned state);
  Image backgroundImageForState(unsigned state) const;
  // Caps of the background images: they keep their size when stretched.
  EdgeInsets backgroundImageCapInsets() const { return backgroundCaps_; }
  void setBackgroundImageCapInsets(const EdgeInsets& caps);

  // What the button shows in its present state.
  std::string currentTitle() const;
  Color currentTitleColor() const;
  Image currentImage() const;
  Image currentBackgroundImage() const;

  std::shared_ptr<Label> titleLabel() const { return titleLabel_; }
  std::shared_ptr<ImageView> imageView() const { return imageView_; }

  EdgeInsets contentEdgeInsets() const { return contentInsets_; }
  void setContentEdgeInsets(const EdgeInsets& insets);
  EdgeInsets titleEdgeInsets() const { return titleInsets_; }
  void setTitleEdgeInsets(const EdgeInsets& insets);
  EdgeInsets imageEdgeInsets() const { return imageInsets_; }
  void setImageEdgeInsets(const EdgeInsets& insets);
  bool adjustsImageWhenHighlighted() const { return adjustsImageWhenHighlighted_; }
  void setAdjustsImageWhenHighlighted(bool on) { adjustsImageWhenHighlighted_ = on; }
  bool adjustsImageWhenDisabled() const { return adjustsImageWhenDisabled_; }
  void setAdjustsImageWhenDisabled(bool on) { adjustsImageWhenDisabled_ = on; }
  bool showsTouchWhenHighlighted() const { return showsTouchWhenHighlighted_; }
  void setShowsTouchWhenHighlighted(bool on) { showsTouchWhenHighlighted_ = on; }

  void layoutSubviews() override;
  Size sizeThatFits(const Size& size) const override;
  void drawRect(gfx::GraphicsContext& context, const Rect& rect) override;

 protected:
  void stateDidChange() override;
  // The title's colour follows the tint where the button lies now.
  void tintColorDidChange() override;

 private:
  void init();
  void refreshContent();
  template <class T>
  static const T* lookup(const std::map<unsigned, T>& values, unsigned state);

  ButtonType type_;
  std::map<unsigned, std::string> titles_;
  std::map<unsigned, Color> titleColors_;
  std::map<unsigned, Image> images_;
  std::map<unsigned, Image> backgroundImages_;
  std::shared_ptr<Label> titleLabel_;
  std::shared_ptr<ImageView> imageView_;
  EdgeInsets backgroundCaps_;
  EdgeInsets contentInsets_;
  EdgeInsets titleInsets_;
  EdgeInsets imageInsets_;
  bool adjustsImageWhenHighlighted_ = true;
  bool adjustsImageWhenDisabled_ = true;
  bool showsTouchWhenHighlighted_ = false;
};

}  // namespace ui
