/*
 * Keeps a tree of rectangles and carries geometry, layout, drawing, coordinate conversion and hit
 * testing through it. A centre, a bounds rectangle and a transform are stored; the frame is worked
 * out from them on demand. A size change resizes the subviews by their masks and marks the view
 * for layout, and the marks climb to the root so that a later pass can find them from the top. The
 * subview list is also the stacking order: drawing walks it forwards, hit testing backwards.
 * Several methods hold copies or extra references while hooks run, because a hook may alter the
 * tree.
 */
#include "platform/ui/View.h"

#include <algorithm>
#include <cmath>

#include "platform/base/Log.h"
#include "platform/gfx/GraphicsContext.h"
#include "platform/gfx/Path.h"
#include "platform/ui/Animation.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ScreenChanges.h"
#include "platform/ui/TiledLayer.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace ui {

namespace {

// One axis of autoresizing: the parts (margin before, size, margin after)
// that are flexible share the change in proportion to their present lengths,
// or equally when all of them are zero.
void resizeAxis(double& origin, double& length, double oldSuper, double newSuper, bool flexBefore,
                bool flexSize, bool flexAfter) {
  const double delta = newSuper - oldSuper;
  if (delta == 0 || !(flexBefore || flexSize || flexAfter)) return;
  const double before = origin;
  const double after = oldSuper - origin - length;
  double total = 0;
  int count = 0;
  if (flexBefore) total += before, ++count;
  if (flexSize) total += length, ++count;
  if (flexAfter) total += after, ++count;
  // With a superview growing from 100 to 140, origin 20 and length 60, a flexible left margin and
  // width total 80: the margin gains 40 * 20 / 80 = 10 and the width 30. The result is 30 + 90,
  // and the fixed right margin is still 20.
  auto share = [&](double part) { return total != 0 ? delta * part / total : delta / count; };
  const double dBefore = flexBefore ? share(before) : 0;
  const double dSize = flexSize ? share(length) : 0;
  origin += dBefore;
  // The margin after is not stored; it is whatever the new origin and length leave over. A
  // shrinking superview can take the length down to zero but not below.
  length = std::max(0.0, length + dSize);
}

}  // namespace

View::View() : layer_(*this) {}

View::View(const Rect& frame) : layer_(*this) {
  bounds_ = Rect(0, 0, frame.width, frame.height);
  center_ = {frame.midX(), frame.midY()};
}

View::~View() {
  // Subviews and recognizers may be held elsewhere and outlive this view, so their non-owning back
  // pointers are cleared.
  for (auto& sub : subviews_) sub->superview_ = nullptr;
  for (auto& r : gestureRecognizers_) r->view_ = nullptr;
}

Rect View::frame() const {
  const Point a = layer_.anchorPoint();
  // The box relative to the anchor point. Bounds of 100 x 50 with the anchor in the middle give
  // (-50, -25, 100, 50), and a centre of (60, 45) then puts the frame at (10, 20). The bounds
  // origin plays no part, so scrolling does not move the frame.
  const Rect local(-bounds_.width * a.x, -bounds_.height * a.y, bounds_.width, bounds_.height);
  if (transform_.isIdentity()) return local.offsetBy(center_.x, center_.y);
  AffineTransform linear = transform_;
  linear.tx = 0;
  linear.ty = 0;
  return gfx::transformRect(local, linear)
      .offsetBy(center_.x + transform_.tx, center_.y + transform_.ty);
}

// Works frame() backwards: first the bounds size, then the centre that makes frame() give the
// requested origin.
void View::setFrame(const Rect& f) {
  const Rect frame = f.standardized();
  Size size = frame.size();
  AffineTransform linear = transform_;
  linear.tx = linear.ty = 0;
  if (!transform_.isIdentity()) {
    // The bounds keep the size that the transform turns into the frame's.
    const Rect unit = gfx::transformRect(Rect(0, 0, 1, 1), linear);
    // Under a scale of 2 the unit square becomes 2 x 2, so a frame of 200 x 100 means bounds of
    // 100 x 50. A transform that flattens the square to zero would divide by zero, so the frame's
    // size is then used as it is.
    if (unit.width > 0 && unit.height > 0)
      size = {frame.width / unit.width, frame.height / unit.height};
  }
  // The anchor lands where the frame puts that point of the bounds.
  const Point a = layer_.anchorPoint();
  const Rect placed = gfx::transformRect(
      Rect(-size.width * a.x, -size.height * a.y, size.width, size.height), linear);
  const Point newCenter{frame.x - placed.x - transform_.tx, frame.y - placed.y - transform_.ty};
  const bool moved = newCenter != center_;
  const bool resized = size != bounds_.size();
  // Setting the same frame again records no animation and asks for no layout, which lets layout
  // code set frames freely without marking views for ever.
  if (!moved && !resized) return;
  detail::noteAnimatableChange(*this, "frame");
  const Size oldSize = bounds_.size();
  center_ = newCenter;
  bounds_.width = size.width;
  bounds_.height = size.height;
  // A pure move skips this: subviews are placed relative to the bounds, so nothing below has to
  // change.
  if (resized) boundsSizeChanged(oldSize);
}

void View::setBounds(const Rect& b) {
  if (b == bounds_) return;
  detail::noteAnimatableChange(*this, "bounds");
  const Size oldSize = bounds_.size();
  // The centre stays put, so a new size grows or shrinks the frame about the anchor point rather
  // than from its top left corner.
  bounds_ = Rect(b.x, b.y, std::max(0.0, b.width), std::max(0.0, b.height));
  if (oldSize != bounds_.size()) {
    boundsSizeChanged(oldSize);
  } else {
    // A new origin moves the content: subviews are laid out again.
    setNeedsLayout();
  }
}

void View::setCenter(const Point& c) {
  if (c == center_) return;
  detail::noteAnimatableChange(*this, "center");
  center_ = c;
}

void View::setTransform(const AffineTransform& t) {
  if (t == transform_) return;
  detail::noteAnimatableChange(*this, "transform");
  transform_ = t;
}

void View::setAlpha(double alpha) {
  // Clamped before the comparison, so setting 1.5 on a view at 1 counts as no change.
  alpha = std::clamp(alpha, 0.0, 1.0);
  if (alpha == alpha_) return;
  detail::noteAnimatableChange(*this, "alpha");
  alpha_ = alpha;
}

void View::setHidden(bool hidden) {
  if (hidden == hidden_) return;
  detail::noteScreenChange();
  hidden_ = hidden;
  // The superview may arrange its subviews according to which are visible, so it gets a chance to
  // lay out again.
  if (superview_) superview_->setNeedsLayout();
}

void View::setClipsToBounds(bool clips) {
  if (clips != clipsToBounds_) detail::noteScreenChange();
  clipsToBounds_ = clips;
}

void View::setBackgroundColor(std::optional<Color> color) {
  if (color == backgroundColor_) return;
  detail::noteAnimatableChange(*this, "backgroundColor");
  backgroundColor_ = color;
  setNeedsDisplay();
}

Color View::tintColor() const {
  for (const View* v = this; v; v = v->superview_) {
    if (v->tintColor_) return *v->tintColor_;
    // Own tint and application-wide look are both tried at one level before moving up, so a look
    // that applies to this view wins over a tint set on its superview.
    if (auto a = v->appearanceTintColor()) return *a;
  }
  return defaultTintColor();
}

void View::setTintColor(std::optional<Color> color) {
  if (color == tintColor_) return;
  tintColor_ = color;
  setNeedsDisplay();
  tintDidChangeBelow();
}

void View::tintDidChangeBelow() {
  tintColorDidChange();
  // Iterates over a copy because tintColorDidChange() may add or remove subviews.
  for (auto& sub : std::vector<std::shared_ptr<View>>(subviews_)) {
    // A subview with a tint of its own keeps it, and so does its subtree.
    if (!sub->tintColor_) sub->tintDidChangeBelow();
  }
}

void View::boundsSizeChanged(const Size& oldSize) {
  // Autoresizing runs at once and layoutSubviews() in a later pass, so explicit layout has the
  // last word over the masks.
  if (autoresizesSubviews_) resizeSubviews(oldSize);
  setNeedsLayout();
  if (contentMode_ == ContentMode::Redraw) setNeedsDisplay();
}

void View::resizeSubviews(const Size& oldSize) {
  const Size newSize = bounds_.size();
  for (auto& sub : subviews_) {
    const unsigned m = sub->autoresizingMask_;
    if (m == kAutoresizingNone) continue;
    Rect f = sub->frame();
    double x = f.x, w = f.width, y = f.y, h = f.height;
    resizeAxis(x, w, oldSize.width, newSize.width, m & kAutoresizingFlexibleLeftMargin,
               m & kAutoresizingFlexibleWidth, m & kAutoresizingFlexibleRightMargin);
    resizeAxis(y, h, oldSize.height, newSize.height, m & kAutoresizingFlexibleTopMargin,
               m & kAutoresizingFlexibleHeight, m & kAutoresizingFlexibleBottomMargin);
    // If the subview's size changes, setFrame() brings it back to boundsSizeChanged(), which
    // carries the resize down the tree.
    sub->setFrame(Rect(x, y, w, h));
  }
}

// Tree -----------------------------------------------------------------------

void View::addSubview(const std::shared_ptr<View>& view) {
  insertSubviewAtIndex(view, subviews_.size());
}

void View::insertSubviewAtIndex(const std::shared_ptr<View>& view, std::size_t index) {
  if (!view || view.get() == this) return;
  // Such an insertion would close a loop of superview pointers, and walks to the root, as in
  // window(), would not end.
  if (isDescendantOfView(view.get())) {
    base::logError("ui") << "cannot add a view to one of its own subviews";
    return;
  }
  std::shared_ptr<View> keep = view;  // the old superview may hold the last reference
  Window* oldWindow = view->window();
  Window* newWindow = window();
  if (auto* asWindow = dynamic_cast<Window*>(this)) newWindow = asWindow;
  if (view->superview_ == this) {
    auto it = std::find(subviews_.begin(), subviews_.end(), view);
    const auto pos = static_cast<std::size_t>(it - subviews_.begin());
    subviews_.erase(it);
    // Taking the view out shifts later entries down by one. Moving A to index 2 in [A, B, C]
    // leaves [B, C] and index 1, giving [B, A, C]: A lands just before the view that was at 2. No
    // move hooks run, since the superview stays the same.
    if (index > pos) --index;
    subviews_.insert(
        subviews_.begin() + static_cast<std::ptrdiff_t>(std::min(index, subviews_.size())), view);
    setNeedsLayout();
    return;
  }
  // The "will" hooks run while the view is still in its old place, the "did" hooks once the new
  // links are set.
  view->willMoveToSuperview(this);
  if (oldWindow != newWindow) view->willMoveToWindow(newWindow);
  if (view->superview_) {
    View* old = view->superview_;
    old->willRemoveSubview(view.get());
    // Unlinked directly rather than through removeFromSuperview(), so the view sees one move from
    // old to new superview, with no stop at null, and keeps any focus it holds.
    old->subviews_.erase(std::find(old->subviews_.begin(), old->subviews_.end(), view));
  }
  // An index beyond the end appends.
  subviews_.insert(
      subviews_.begin() + static_cast<std::ptrdiff_t>(std::min(index, subviews_.size())), view);
  view->superview_ = this;
  // Comes after superview_ is set, so that window() already gives the new answer inside
  // didMoveToWindow().
  if (oldWindow != newWindow) view->moveToWindow(oldWindow, newWindow);
  view->didMoveToSuperview();
  // What the view inherits now comes from its new ancestors.
  if (!view->tintColor_) view->tintDidChangeBelow();
  didAddSubview(view.get());
  // A new view starts out marked, but its ancestors do not know that. Marking it again here, with
  // the link in place, sets their descendant flags.
  view->setNeedsLayout();
  setNeedsLayout();
}

void View::insertSubviewBelowSubview(const std::shared_ptr<View>& view, const View* sibling) {
  for (std::size_t i = 0; i < subviews_.size(); ++i) {
    // Also right when the view is already in this list, as insertSubviewAtIndex() corrects for its
    // removal. An unknown sibling falls through to adding on top.
    if (subviews_[i].get() == sibling) return insertSubviewAtIndex(view, i);
  }
  addSubview(view);
}

void View::insertSubviewAboveSubview(const std::shared_ptr<View>& view, const View* sibling) {
  for (std::size_t i = 0; i < subviews_.size(); ++i) {
    if (subviews_[i].get() == sibling) return insertSubviewAtIndex(view, i + 1);
  }
  addSubview(view);
}

void View::removeFromSuperview() {
  View* parent = superview_;
  if (!parent) return;
  // The superview's list may hold the last reference, and this object is still used after the
  // erase.
  auto keep = self<View>();
  Window* oldWindow = window();
  willMoveToSuperview(nullptr);
  if (oldWindow) willMoveToWindow(nullptr);
  // A view that leaves the window gives up the focus it holds.
  if (oldWindow) {
    auto* first = dynamic_cast<View*>(Responder::currentFirstResponder());
    // Done before unlinking, because isDescendantOfView() and window() still need the superview
    // chain.
    if (first && (first == this || first->isDescendantOfView(this))) first->resignFirstResponder();
  }
  parent->willRemoveSubview(this);
  auto& list = parent->subviews_;
  auto it =
      std::find_if(list.begin(), list.end(), [this](const auto& v) { return v.get() == this; });
  // Looked up only after the hooks have run, since they may have changed the list.
  if (it != list.end()) list.erase(it);
  superview_ = nullptr;
  if (oldWindow) moveToWindow(oldWindow, nullptr);
  didMoveToSuperview();
  parent->setNeedsLayout();
}

void View::moveToWindow(Window* oldWindow, Window* newWindow) {
  (void)oldWindow;
  // The caller has already run willMoveToWindow() for this view; for the subviews the loop below
  // runs both hooks, parents before children.
  didMoveToWindow();
  for (auto& sub : std::vector<std::shared_ptr<View>>(subviews_)) {
    sub->willMoveToWindow(newWindow);
    sub->moveToWindow(oldWindow, newWindow);
  }
  // Layout asked for while the view had no window could not be scheduled, so it is scheduled now.
  if (newWindow && needsLayout_) newWindow->scheduleLayoutPass();
}

void View::bringSubviewToFront(const View* view) {
  auto it = std::find_if(subviews_.begin(), subviews_.end(),
                         [view](const auto& v) { return v.get() == view; });
  if (it == subviews_.end()) return;
  auto keep = *it;
  subviews_.erase(it);
  // The end of the list is the front: drawn last and hit first.
  subviews_.push_back(keep);
  detail::noteScreenChange();
}

void View::sendSubviewToBack(const View* view) {
  auto it = std::find_if(subviews_.begin(), subviews_.end(),
                         [view](const auto& v) { return v.get() == view; });
  if (it == subviews_.end()) return;
  auto keep = *it;
  subviews_.erase(it);
  subviews_.insert(subviews_.begin(), keep);
  detail::noteScreenChange();
}

void View::exchangeSubviewAtIndexWithSubviewAtIndex(std::size_t a, std::size_t b) {
  if (a < subviews_.size() && b < subviews_.size()) {
    std::swap(subviews_[a], subviews_[b]);
    detail::noteScreenChange();
  }
}

bool View::isDescendantOfView(const View* view) const {
  for (const View* v = this; v; v = v->superview_) {
    // A view counts as a descendant of itself, while a null argument gives false.
    if (v == view) return true;
  }
  return false;
}

std::shared_ptr<View> View::viewWithTag(int tag) {
  // Tags start at 0, so a search for 0 stops at the first view without a tag of its own, often
  // this one.
  if (tag_ == tag) return self<View>();
  for (auto& sub : subviews_) {
    if (auto found = sub->viewWithTag(tag)) return found;
  }
  return nullptr;
}

Window* View::window() const {
  const View* v = this;
  while (v->superview_) v = v->superview_;
  // A tree whose root is not a window yields null, which is how a detached view is recognised.
  return dynamic_cast<Window*>(const_cast<View*>(v));
}

Responder* View::nextResponder() const {
  // A controller comes directly after its root view in the chain, ahead of the superview.
  if (viewController_) return static_cast<Responder*>(viewController_);
  return superview_;
}

// Layout ---------------------------------------------------------------------

void View::setNeedsLayout() {
  needsLayout_ = true;
  detail::noteScreenChange();
  // Ancestors learn that something below them needs layout, so that a
  // layout pass only walks the branches that changed.
  for (View* v = superview_; v && !v->descendantNeedsLayout_; v = v->superview_) {
    // The climb stops at the first ancestor already flagged, as the ones above it were flagged by
    // an earlier call. Repeated marks in one branch therefore stay cheap.
    v->descendantNeedsLayout_ = true;
  }
  if (Window* w = window()) w->scheduleLayoutPass();
}

void View::runLayout() {
  // Cleared before the hooks run, so that a view marking itself during its own layout stays marked
  // for the next round.
  needsLayout_ = false;
  if (viewController_) viewController_->viewWillLayoutSubviews();
  layoutSubviews();
  if (viewController_) viewController_->viewDidLayoutSubviews();
}

void View::layoutTree() {
  // Layout hooks may take this view out of the tree, which could drop its last reference.
  auto keep = self<View>();
  if (needsLayout_) runLayout();
  // Tested after runLayout(), so subviews that were marked by this view's own layout are handled
  // in the same pass.
  if (!descendantNeedsLayout_) return;
  descendantNeedsLayout_ = false;
  const auto subs = subviews_;  // a layout may change the list
  for (const auto& sub : subs) {
    // Skips subviews that an earlier step of this pass moved elsewhere, and branches with nothing
    // to do.
    if (sub->superview_ == this && (sub->needsLayout_ || sub->descendantNeedsLayout_)) {
      sub->layoutTree();
    }
  }
}

void View::layoutIfNeeded() {
  // Layout can mark views again (a subview resized); a few rounds settle it.
  for (int round = 0; round < 8; ++round) {
    if (!needsLayout_ && !descendantNeedsLayout_) return;
    layoutTree();
  }
  // The eighth round may have settled the layout, so the flags are tested once more before
  // warning. The warning appears once per process, not once per view.
  if (!needsLayout_ && !descendantNeedsLayout_) return;
  static bool warned = false;
  if (!warned) {
    warned = true;
    base::logWarning("ui") << "layout does not settle: views keep asking for layout";
  }
}

Size View::sizeThatFits(const Size& size) const {
  (void)size;
  return bounds_.size();
}

void View::sizeToFit() {
  const Size s = sizeThatFits(bounds_.size());
  const Rect f = frame();
  setFrame(Rect(f.x, f.y, s.width, s.height));
}

// Drawing --------------------------------------------------------------------

void View::setNeedsDisplay() {
  needsDisplay_ = true;
  detail::noteScreenChange();
  ++displayRequests_;
  if (tiledLayer_) tiledLayer_->setNeedsDisplay();
}

void View::setTiledLayer(std::unique_ptr<TiledLayer> layer) {
  // The old layer may be calling drawRect() on its own threads, so it is stopped before it is
  // destroyed.
  if (tiledLayer_) tiledLayer_->stop();
  tiledLayer_ = std::move(layer);
}

void View::setNeedsDisplayInRect(const Rect& rect) {
  (void)rect;
  // The rectangle is ignored: the whole view is marked, and a tiled layer is told to redraw as a
  // whole.
  setNeedsDisplay();
}

void View::drawRect(gfx::GraphicsContext& context, const Rect& rect) {
  (void)context;
  (void)rect;
}

void View::drawHierarchy(gfx::GraphicsContext& context) {
  drawSelf(context, 1.0);
}

void View::drawSelf(gfx::GraphicsContext& ctx, double parentAlpha) {
  // Returning here leaves out the whole subtree, not only this view.
  if (hidden_ || alpha_ <= 0.0) return;
  // Opacity multiplies down the tree: a view at 0.5 inside a superview at 0.5 paints at 0.25.
  const double alpha = parentAlpha * alpha_;
  ctx.saveGState();
  // Superview space -> bounds space: about the anchor, then the bounds origin.
  const Point a = layer_.anchorPoint();
  ctx.translateCTM(center_.x, center_.y);
  if (!transform_.isIdentity()) ctx.concatCTM(transform_);
  // With bounds (0, 30, 100, 50), centre (60, 45) and a middle anchor, the shift is (-50, -55).
  // Content point (0, 30) lands on (10, 20), the corner of the frame, so a bounds origin scrolls
  // the content up by 30.
  ctx.translateCTM(-bounds_.width * a.x - bounds_.x, -bounds_.height * a.y - bounds_.y);
  ctx.setAlpha(alpha);
  const double radius = layer_.cornerRadius();
  if (clipsToBounds_) {
    if (radius > 0) {
      gfx::Path p;
      p.addRoundedRect(bounds_, radius);
      ctx.beginPath();
      ctx.addPath(p);
      ctx.clip();
    } else {
      ctx.clipToRect(bounds_);
    }
  }
  // A shape mask lets the view, its subviews and its border show only where
  // the path is filled.
  if (const auto& mask = layer_.mask()) {
    ctx.beginPath();
    ctx.addPath(mask->path);
    ctx.clip(mask->fillRule);
  }
  if (backgroundColor_ && backgroundColor_->alpha > 0) {
    ctx.setFillColor(*backgroundColor_);
    if (radius > 0) {
      gfx::Path p;
      p.addRoundedRect(bounds_, radius);
      ctx.beginPath();
      ctx.addPath(p);
      ctx.fillPath();
    } else {
      ctx.fillRect(bounds_);
    }
  }
  // This inner save keeps clips, colours and transforms set by drawRect() from reaching the
  // subviews and the border.
  ctx.saveGState();
  if (tiledLayer_) {
    tiledLayer_->composite(ctx);
  } else {
    drawRect(ctx, bounds_);
  }
  ctx.restoreGState();
  needsDisplay_ = false;
  // Still inside this view's transform, clip and mask, so subviews are placed in its bounds space
  // and cut off with it.
  for (auto& sub : subviews_) sub->drawSelf(ctx, alpha);
  if (layer_.borderWidth() > 0) {
    const double w = layer_.borderWidth();
    ctx.setStrokeColor(layer_.borderColor());
    ctx.setLineWidth(w);
    gfx::Path p;
    // A stroke is centred on its path, so the path is inset by half the width to keep the border
    // inside the bounds. A width of 4 and radius of 10 give an inset of 2 and a path radius of 8,
    // whose outer edge has radius 10 again. Drawn after the subviews, the border covers them.
    const Rect r = bounds_.insetBy(w / 2, w / 2);
    if (radius > 0)
      p.addRoundedRect(r, std::max(0.0, radius - w / 2));
    else
      p.addRect(r);
    ctx.beginPath();
    ctx.addPath(p);
    ctx.strokePath();
  }
  ctx.restoreGState();
}

// Coordinates ----------------------------------------------------------------

Point View::toSuperview(const Point& p) const {
  const Point a = layer_.anchorPoint();
  // The same mapping as in drawSelf(), so points convert to where they are painted; the two must
  // change together.
  const Point local{p.x - bounds_.x - bounds_.width * a.x, p.y - bounds_.y - bounds_.height * a.y};
  const Point t = transform_.apply(local);
  return {t.x + center_.x, t.y + center_.y};
}

Point View::fromSuperview(const Point& p) const {
  const Point a = layer_.anchorPoint();
  // Undoes toSuperview() in reverse order: centre, transform, then anchor and bounds origin.
  const Point local = transform_.inverted().apply({p.x - center_.x, p.y - center_.y});
  return {local.x + bounds_.x + bounds_.width * a.x, local.y + bounds_.y + bounds_.height * a.y};
}

Point View::convertPointToView(const Point& point, const View* view) const {
  // Up to the root, then down to the target.
  Point p = point;
  for (const View* v = this; v && v != view; v = v->superview_) {
    if (!v->superview_) {
      if (!view) return p;
      // The root was reached without meeting the target, so the target is in another branch and
      // the point goes down to it from root coordinates. The null argument keeps the two
      // conversion methods from calling each other endlessly.
      return view->convertPointFromView(p, nullptr);
    }
    p = v->toSuperview(p);
    // The target is an ancestor, so there is no need to climb to the root and come back.
    if (v->superview_ == view) return p;
  }
  if (view == this) return point;
  return view ? view->convertPointFromView(p, nullptr) : p;
}

Point View::convertPointFromView(const Point& point, const View* view) const {
  // The point in root coordinates, then down the chain of this view.
  Point p = view ? view->convertPointToView(point, nullptr) : point;
  std::vector<const View*> chain;
  // The root is left out, because the point is already in its coordinates.
  for (const View* v = this; v->superview_; v = v->superview_) chain.push_back(v);
  // Runs from the root's child down to this view, as each step expects a point in the superview's
  // space.
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) p = (*it)->fromSuperview(p);
  return p;
}

Rect View::convertRectToView(const Rect& rect, const View* view) const {
  // All four corners are converted because a rotation on the way may make any of them the
  // outermost. The result is the upright box around them, which can be larger than the turned
  // rectangle.
  const Point pts[4] = {convertPointToView({rect.minX(), rect.minY()}, view),
                        convertPointToView({rect.maxX(), rect.minY()}, view),
                        convertPointToView({rect.minX(), rect.maxY()}, view),
                        convertPointToView({rect.maxX(), rect.maxY()}, view)};
  double l = pts[0].x, r = pts[0].x, t = pts[0].y, b = pts[0].y;
  for (const auto& p : pts) {
    l = std::min(l, p.x), r = std::max(r, p.x), t = std::min(t, p.y), b = std::max(b, p.y);
  }
  return {l, t, r - l, b - t};
}

Rect View::convertRectFromView(const Rect& rect, const View* view) const {
  const Point pts[4] = {convertPointFromView({rect.minX(), rect.minY()}, view),
                        convertPointFromView({rect.maxX(), rect.minY()}, view),
                        convertPointFromView({rect.minX(), rect.maxY()}, view),
                        convertPointFromView({rect.maxX(), rect.maxY()}, view)};
  // As in convertRectToView(), the result encloses the converted corners, so converting a
  // rectangle there and back through a rotation can enlarge it.
  double l = pts[0].x, r = pts[0].x, t = pts[0].y, b = pts[0].y;
  for (const auto& p : pts) {
    l = std::min(l, p.x), r = std::max(r, p.x), t = std::min(t, p.y), b = std::max(b, p.y);
  }
  return {l, t, r - l, b - t};
}

// Hit testing ----------------------------------------------------------------

bool View::pointInsideWithEvent(const Point& point) const {
  return bounds_.contains(point);
}

std::shared_ptr<View> View::hitTestWithEvent(const Point& point) {
  // Views below 0.01 opacity take no touches, though drawSelf() still paints them when above zero.
  if (hidden_ || !userInteractionEnabled_ || alpha_ < 0.01) return nullptr;
  // Tested before the subviews, so a subview part that sticks out of this view's area cannot be
  // hit, even if it is drawn there.
  if (!pointInsideWithEvent(point)) return nullptr;
  // Front to back, so that of overlapping subviews the one painted on top wins.
  for (auto it = subviews_.rbegin(); it != subviews_.rend(); ++it) {
    auto sub = *it;
    if (auto hit = sub->hitTestWithEvent(sub->fromSuperview(point))) return hit;
  }
  return self<View>();
}

// Gestures and focus ---------------------------------------------------------

void View::addGestureRecognizer(const std::shared_ptr<GestureRecognizer>& recognizer) {
  if (!recognizer) return;
  if (recognizer->view_ && recognizer->view_ != this) {
    // A recognizer belongs to one view at a time, so it leaves its former view first.
    recognizer->view_->removeGestureRecognizer(recognizer.get());
  }
  // Adding the same recognizer twice keeps a single entry.
  if (std::find(gestureRecognizers_.begin(), gestureRecognizers_.end(), recognizer) ==
      gestureRecognizers_.end()) {
    gestureRecognizers_.push_back(recognizer);
  }
  recognizer->view_ = this;
}

void View::removeGestureRecognizer(const GestureRecognizer* recognizer) {
  auto it = std::find_if(gestureRecognizers_.begin(), gestureRecognizers_.end(),
                         [recognizer](const auto& r) { return r.get() == recognizer; });
  if (it == gestureRecognizers_.end()) return;
  (*it)->view_ = nullptr;
  // The erase may destroy the recognizer, so its back pointer had to be cleared beforehand.
  gestureRecognizers_.erase(it);
}

bool View::endEditing(bool force) {
  auto* first = dynamic_cast<View*>(Responder::currentFirstResponder());
  // No focus, or focus outside this subtree, already counts as success.
  if (!first || !(first == this || first->isDescendantOfView(this))) return true;
  if (first->resignFirstResponder()) return true;
  if (!force) return false;
  // Forced: the focus goes even when the responder would rather keep it.
  detail::forceResignFirstResponder();
  return true;
}

}  // namespace ui
