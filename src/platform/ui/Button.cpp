/*
 * Keeps a button's titles, colours and images per control state and shows those that fit the
 * present state. Title, title colour and image changes, like state and tint changes, go through
 * refreshContent, which copies the current values into a label and an image view. layoutSubviews
 * then sets those two side by side. Background images take another path: drawRect looks them up
 * while drawing, together with the circle symbols of the info, disclosure and contact-add types,
 * so setting one only asks for a redraw.
 */
#include "platform/ui/Button.h"

#include <algorithm>
#include <cmath>

#include "platform/gfx/GraphicsContext.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ResizableImage.h"

namespace ui {

namespace {

constexpr double kDisabledImageAlpha = 0.35;

bool sameImage(const Image& a, const Image& b) {
  if (a.isNull() || b.isNull()) return a.isNull() == b.isNull();
  return a.data() == b.data() && a.scale() == b.scale();
}

bool drawsSymbol(ButtonType t) {
  return t == ButtonType::DetailDisclosure || t == ButtonType::InfoLight ||
         t == ButtonType::InfoDark || t == ButtonType::ContactAdd;
}

}  // namespace

Button::Button(ButtonType type) : type_(type) {
  init();
}

Button::Button(const Rect& frame, ButtonType type) : Control(frame), type_(type) {
  init();
}

Button::~Button() = default;

// Both constructors end here. The label and image view must exist before anything reaches
// refreshContent, which uses them without a null check; they stay hidden until there is content.
void Button::init() {
  setOpaque(false);
  titleLabel_ = std::make_shared<Label>();
  titleLabel_->setFont(Font::system(type_ == ButtonType::System ? 15 : 15));
  titleLabel_->setLineBreakMode(LineBreakMode::TruncateMiddle);
  titleLabel_->setHidden(true);
  imageView_ = std::make_shared<ImageView>();
  imageView_->setHidden(true);
  addSubview(imageView_);
  addSubview(titleLabel_);
  if (drawsSymbol(type_)) {
    // Widens the frame to the 22 points that sizeThatFits reports for symbol types, keeping its
    // origin: 0 by 0 becomes 22 by 22, and 40 by 10 becomes 40 by 22.
    const Rect f = frame();
    setFrame(Rect(f.x, f.y, std::max(f.width, 22.0), std::max(f.height, 22.0)));
  }
}

std::shared_ptr<Button> Button::buttonWithType(ButtonType type) {
  return std::make_shared<Button>(type);
}

// Looks for the exact state first, then for its parts in the order disabled, selected,
// highlighted, then for normal; null when none is stored. With values for normal and highlighted,
// disabled plus highlighted finds the highlighted one; a disabled value would win over it. An
// empty title or null image that is stored counts as a value and ends the search. The pointer
// leads into the map, so callers copy from it at once.
template <class T>
const T* Button::lookup(const std::map<unsigned, T>& values, unsigned state) {
  if (auto it = values.find(state); it != values.end()) return &it->second;
  // Combined states fall back on their parts, then on the normal state.
  for (unsigned part : {kControlStateDisabled, kControlStateSelected, kControlStateHighlighted}) {
    if ((state & part) && state != part) {
      if (auto it = values.find(part); it != values.end()) return &it->second;
    }
  }
  if (auto it = values.find(kControlStateNormal); it != values.end()) return &it->second;
  return nullptr;
}

void Button::setTitleForState(std::string title, unsigned state) {
  // Only this state's own entry is compared, not the one it falls back on, so a highlighted title
  // equal to the normal one is still stored.
  if (auto it = titles_.find(state); it != titles_.end() && it->second == title) return;
  titles_[state] = std::move(title);
  refreshContent();
}

std::optional<std::string> Button::titleForState(unsigned state) const {
  if (auto* t = lookup(titles_, state)) return *t;
  return std::nullopt;
}

void Button::setTitleColorForState(const Color& color, unsigned state) {
  if (auto it = titleColors_.find(state); it != titleColors_.end() && it->second == color) return;
  titleColors_[state] = color;
  refreshContent();
}

std::optional<Color> Button::titleColorForState(unsigned state) const {
  if (auto* c = lookup(titleColors_, state)) return *c;
  return std::nullopt;
}

void Button::setImageForState(Image image, unsigned state) {
  auto it = images_.find(state);
  // A null image for a state without an entry is not stored, which leaves the fallback working.
  // Over an existing entry it is stored, and that state then shows no image.
  if (it != images_.end() ? sameImage(it->second, image) : image.isNull()) return;
  images_[state] = std::move(image);
  refreshContent();
}

Image Button::imageForState(unsigned state) const {
  if (auto* i = lookup(images_, state)) return *i;
  return {};
}

void Button::setBackgroundImageForState(Image image, unsigned state) {
  // The background does not move the title or image, so no layout is requested.
  backgroundImages_[state] = std::move(image);
  setNeedsDisplay();
}

void Button::setBackgroundImageCapInsets(const EdgeInsets& caps) {
  backgroundCaps_ = caps;
  setNeedsDisplay();
}

Image Button::backgroundImageForState(unsigned state) const {
  if (auto* i = lookup(backgroundImages_, state)) return *i;
  return {};
}

std::string Button::currentTitle() const {
  return titleForState(state()).value_or("");
}

Color Button::currentTitleColor() const {
  // A colour that was set wins over the defaults below, including one reached by falling back on
  // normal: a button with just a normal colour keeps it when disabled.
  if (auto c = titleColorForState(state())) return *c;
  if (type_ == ButtonType::Custom) return Color::white(1);
  Color tint = tintColor();
  // Tested before highlighting, so a button in both states is grey.
  if (!isEnabled()) return Color::white(0.56);
  if (isHighlighted()) return tint.withAlpha(0.2);
  return tint;
}

Image Button::currentImage() const {
  return imageForState(state());
}

Image Button::currentBackgroundImage() const {
  return backgroundImageForState(state());
}

void Button::setContentEdgeInsets(const EdgeInsets& insets) {
  if (insets == contentInsets_) return;
  contentInsets_ = insets;
  setNeedsLayout();
}

void Button::setTitleEdgeInsets(const EdgeInsets& insets) {
  if (insets == titleInsets_) return;
  titleInsets_ = insets;
  setNeedsLayout();
}

void Button::setImageEdgeInsets(const EdgeInsets& insets) {
  if (insets == imageInsets_) return;
  imageInsets_ = insets;
  setNeedsLayout();
}

void Button::stateDidChange() {
  Control::stateDidChange();
  refreshContent();
}

void Button::tintColorDidChange() {
  // The title colour may derive from the tint and is copied into the label, so a redraw alone
  // would keep the old one.
  refreshContent();
}

void Button::refreshContent() {
  // The label and image view still hold the previous content here; the comparison has to come
  // before they are overwritten, or no move would be noticed.
  const std::string title = currentTitle();
  const Image img = currentImage();
  // Only a new title or image moves things; colours only redraw.
  const bool moved = title != titleLabel_->text() || !sameImage(img, imageView_->image());
  titleLabel_->setText(title);
  titleLabel_->setTextColor(currentTitleColor());
  titleLabel_->setHidden(title.empty());
  if (!sameImage(img, imageView_->image())) imageView_->setImage(img);
  imageView_->setHidden(img.isNull());
  // A disabled button's image is drawn faded, as its title is drawn grey.
  double imageAlpha = 1.0;
  // Disabled is tested first: with both flags on, a button disabled and highlighted gets 0.35, not
  // 0.5. Custom buttons do not fade when highlighted. The flags' setters do not refresh, so a new
  // flag value shows after the next refreshContent.
  if (!isEnabled() && adjustsImageWhenDisabled_)
    imageAlpha = kDisabledImageAlpha;
  else if (isHighlighted() && adjustsImageWhenHighlighted_ && type_ != ButtonType::Custom)
    imageAlpha = 0.5;
  imageView_->setAlpha(imageAlpha);
  if (moved) setNeedsLayout();
  setNeedsDisplay();
}

// The image gets its room first and the title takes what is left. With content 100 wide at x 0, an
// image of 20 and a title of 40, centring puts the image at 20 and the title at 40; a title of 100
// would be cut to 80.
void Button::layoutSubviews() {
  const Rect content = insetRect(bounds(), contentInsets_);
  const Image img = currentImage();
  Size imgSize = img.isNull() ? Size{0, 0} : img.size();
  // Insets larger than the bounds make the content size negative; the inner maximum turns that
  // into 0.
  imgSize.width = std::min(imgSize.width, std::max(0.0, content.width));
  imgSize.height = std::min(imgSize.height, std::max(0.0, content.height));
  Size titleSize{0, 0};
  if (!titleLabel_->text().empty()) {
    titleSize = titleLabel_->sizeThatFits({0, 0});
    titleSize.width = std::min(titleSize.width, std::max(0.0, content.width - imgSize.width));
    titleSize.height = std::min(titleSize.height, std::max(0.0, content.height));
  }
  const double total = imgSize.width + titleSize.width;
  double x = content.x;
  switch (contentHorizontalAlignment()) {
    case ContentHorizontalAlignment::Center:
      x = content.x + (content.width - total) / 2;
      break;
    case ContentHorizontalAlignment::Left:
      x = content.x;
      break;
    case ContentHorizontalAlignment::Right:
      x = content.maxX() - total;
      break;
    case ContentHorizontalAlignment::Fill:
      x = content.x;
      // The title is stretched over all the width beside the image, even past its measured size.
      titleSize.width = std::max(0.0, content.width - imgSize.width);
      break;
  }
  auto vertical = [&](double h) {
    switch (contentVerticalAlignment()) {
      case ContentVerticalAlignment::Top:
        return content.y;
      case ContentVerticalAlignment::Bottom:
        return content.maxY() - h;
      // Every alignment other than top and bottom centres the content.
      default:
        return content.y + (content.height - h) / 2;
    }
  };
  // Image and title insets shift a frame without resizing it: left 10 and right 4 move it 6 to the
  // right.
  imageView_->setFrame(Rect(x + imageInsets_.left - imageInsets_.right,
                            vertical(imgSize.height) + imageInsets_.top - imageInsets_.bottom,
                            imgSize.width, imgSize.height));
  titleLabel_->setFrame(Rect(x + imgSize.width + titleInsets_.left - titleInsets_.right,
                             vertical(titleSize.height) + titleInsets_.top - titleInsets_.bottom,
                             titleSize.width, titleSize.height));
}

// The offered size is ignored. Content insets count towards the result, image and title insets do
// not, and a background image sets a minimum. An image of 20, a title of 50 and insets of 5 on
// each side give 80, or 100 with a background 100 wide.
Size Button::sizeThatFits(const Size& size) const {
  (void)size;
  if (drawsSymbol(type_)) return {22, 22};
  const Image img = currentImage();
  Size imgSize = img.isNull() ? Size{0, 0} : img.size();
  Size titleSize = titleLabel_->text().empty() ? Size{0, 0} : titleLabel_->sizeThatFits({0, 0});
  double w = imgSize.width + titleSize.width + contentInsets_.left + contentInsets_.right;
  double h =
      std::max(imgSize.height, titleSize.height) + contentInsets_.top + contentInsets_.bottom;
  const Image bg = currentBackgroundImage();
  if (!bg.isNull()) w = std::max(w, bg.size().width), h = std::max(h, bg.size().height);
  // Gives system buttons a height of at least 30 even with a small title or none.
  if (type_ == ButtonType::System) h = std::max(h, 30.0);
  return {w, h};
}

void Button::drawRect(gfx::GraphicsContext& ctx, const Rect& rect) {
  (void)rect;
  const Image bg = currentBackgroundImage();
  // Drawn first so that the symbol and the touch glow lie over it.
  if (!bg.isNull()) drawResizableImage(ctx, bg, backgroundCaps_, bounds());
  if (drawsSymbol(type_)) {
    const Color ink = type_ == ButtonType::InfoLight ? Color::white(1) : tintColor();
    const Rect c(bounds().midX() - 10, bounds().midY() - 10, 20, 20);
    ctx.setStrokeColor(isHighlighted() ? ink.withAlpha(0.3) : ink);
    ctx.setLineWidth(1.2);
    ctx.beginPath();
    // The inset is half the line width of 1.2, so the outer edge of the ring just meets the
    // 20-point square.
    ctx.addEllipseInRect(c.insetBy(0.6, 0.6));
    ctx.strokePath();
    ctx.setFillColor(isHighlighted() ? ink.withAlpha(0.3) : ink);
    if (type_ == ButtonType::ContactAdd) {
      // Two bars of 10 by 1.5, each offset by half its size, cross at the centre to form the plus.
      ctx.fillRect(Rect(c.midX() - 5, c.midY() - 0.75, 10, 1.5));
      ctx.fillRect(Rect(c.midX() - 0.75, c.midY() - 5, 1.5, 10));
    } else {
      // The dot spans 4.5 to 6.9 below the top of the square and the stem 8.5 to 15.5, which
      // together form the letter i.
      ctx.fillEllipseInRect(Rect(c.midX() - 1.2, c.y + 4.5, 2.4, 2.4));
      ctx.fillRect(Rect(c.midX() - 1, c.y + 8.5, 2, 7));
    }
  }
  if (showsTouchWhenHighlighted_ && isHighlighted()) {
    ctx.setFillColor(Color::white(1, 0.5));
    // The glow is 40 points across whatever the button's size.
    ctx.fillEllipseInRect(Rect(bounds().midX() - 20, bounds().midY() - 20, 40, 40));
  }
}

}  // namespace ui
