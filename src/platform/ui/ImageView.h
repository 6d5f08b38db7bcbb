#pragma once

#include <vector>

#include "platform/ui/Highlightable.h"
#include "platform/ui/View.h"

namespace ui {

// Shows an image, placed by the content mode (scale to fill, aspect fit,
// aspect fill, centre, ...), or cycles through animation images. Image views
// do not take touches by default.
class ImageView : public View, public Highlightable {
 public:
  ImageView();
  explicit ImageView(const Rect& frame);
  // Sized to the image.
  explicit ImageView(Image image);
  ~ImageView() override;

  const Image& image() const { return image_; }
  void setImage(Image image);
  const Image& highlightedImage() const { return highlightedImage_; }
  void setHighlightedImage(Image image);
  bool isHighlighted() const { return highlighted_; }
  void setHighlighted(bool highlighted) override;
  // Caps of a resizable image: with scale-to-fill the caps keep their size.
  EdgeInsets imageCapInsets() const { return capInsets_; }
  void setImageCapInsets(const EdgeInsets& caps);

  const std::vector<Image>& animationImages() const { return animationImages_; }
  void setAnimationImages(std::vector<Image> images) { animationImages_ = std::move(images); }
  double animationDuration() const { return animationDuration_; }
  void setAnimationDuration(double seconds) { animationDuration_ = seconds; }
  int animationRepeatCount() const { return animationRepeatCount_; }
  void setAnimationRepeatCount(int count) { animationRepeatCount_ = count; }
  // Headless: animating shows the first animation image.
  void startAnimating();
  void stopAnimating();
  bool isAnimating() const { return animating_; }

  // The image drawn now (animation, highlighted or plain).
  const Image& currentImage() const;
  void drawRect(gfx::GraphicsContext& context, const Rect& rect) override;
  Size sizeThatFits(const Size& size) const override;

  // Where an image of `imageSize` goes in `bounds` for a content mode.
  static Rect placeImage(const Size& imageSize, const Rect& bounds, ContentMode mode);

 private:
  Image image_;
  Image highlightedImage_;
  bool highlighted_ = false;
  EdgeInsets capInsets_;
  std::vector<Image> animationImages_;
  double animationDuration_ = 0;
  int animationRepeatCount_ = 0;
  bool animating_ = false;
};

}  // namespace ui
