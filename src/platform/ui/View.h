#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Layer.h"
#include "platform/ui/Responder.h"
#include "platform/ui/Types.h"

namespace gfx {
class GraphicsContext;
}

namespace ui {

class GestureRecognizer;
class TiledLayer;
class ViewController;
class Window;

// A rectangle of the screen with its subviews: the node of the view tree.
//
// Geometry follows the platform: `bounds` is the view's own coordinate system
// (its origin is the scroll offset of scroll views), `center` is where the
// layer's anchor point (the bounds' middle unless set otherwise) lies in the
// superview's coordinates, and `transform` applies about that point; `frame`
// is the resulting box in the superview. When a view's size
// changes, its subviews are resized by their autoresizing masks and the view
// is marked for layout. Layout runs in layoutIfNeeded(): for the window in a
// pass posted to the main run loop, and before every ui::testing action.
//
// Drawing is headless: drawHierarchy() paints the view and its subviews
// through a gfx context (background, drawRect, subviews, layer border), which
// is how a window's snapshot is made. A view backed by a tiled layer has its
// drawRect called by that layer, tile by tile, on the layer's own threads;
// its drawing composites the tiles drawn so far.
//
// Views are owned by their superview (and by whoever else holds them); the
// superview pointer does not own. Main thread only.
class View : public Responder {
 public:
  View();
  explicit View(const Rect& frame);
  ~View() override;

  // Geometry.
  Rect frame() const;
  virtual void setFrame(const Rect& frame);
  Rect bounds() const { return bounds_; }
  virtual void setBounds(const Rect& bounds);
  Point center() const { return center_; }
  virtual void setCenter(const Point& center);
  AffineTransform transform() const { return transform_; }
  virtual void setTransform(const AffineTransform& transform);

  // Appearance.
  double alpha() const { return alpha_; }
  virtual void setAlpha(double alpha);
  bool isHidden() const { return hidden_; }
  virtual void setHidden(bool hidden);
  bool isOpaque() const { return opaque_; }
  void setOpaque(bool opaque) { opaque_ = opaque; }
  bool clipsToBounds() const { return clipsToBounds_; }
  void setClipsToBounds(bool clips);
  std::optional<Color> backgroundColor() const { return backgroundColor_; }
  virtual void setBackgroundColor(std::optional<Color> color);
  // The tint: this view's own (or its kind's application-wide look), else
  // the nearest ancestor's, else the standard blue.
  Color tintColor() const;
  void setTintColor(std::optional<Color> color);
  ContentMode contentMode() const { return contentMode_; }
  void setContentMode(ContentMode mode) { contentMode_ = mode; }
  Layer& layer() { return layer_; }
  const Layer& layer() const { return layer_; }
  // The tiled layer that draws this view's content, or null for a plain one.
  TiledLayer* tiledLayer() const { return tiledLayer_.get(); }
  // The tint that the application-wide look gives views of this kind here.
  virtual std::optional<Color> appearanceTintColor() const { return std::nullopt; }
  // Called when tintColor() may have changed: this view's or an ancestor's
  // tint was set, or the view moved under another superview. Views that
  // copy the tint into a subview (a button's title) refresh it here.
  virtual void tintColorDidChange() {}

  int tag() const { return tag_; }
  void setTag(int tag) { tag_ = tag; }
  bool isUserInteractionEnabled() const { return userInteractionEnabled_; }
  void setUserInteractionEnabled(bool enabled) { userInteractionEnabled_ = enabled; }
  bool isMultipleTouchEnabled() const { return multipleTouchEnabled_; }
  void setMultipleTouchEnabled(bool enabled) { multipleTouchEnabled_ = enabled; }
  bool isExclusiveTouch() const { return exclusiveTouch_; }
  void setExclusiveTouch(bool exclusive) { exclusiveTouch_ = exclusive; }

  const std::string& accessibilityLabel() const { return accessibilityLabel_; }
  void setAccessibilityLabel(std::string label) { accessibilityLabel_ = std::move(label); }
  const std::string& accessibilityIdentifier() const { return accessibilityIdentifier_; }
  void setAccessibilityIdentifier(std::string id) { accessibilityIdentifier_ = std::move(id); }

  // Autoresizing.
  unsigned autoresizingMask() const { return autoresizingMask_; }
  void setAutoresizingMask(unsigned mask) { autoresizingMask_ = mask; }
  bool autoresizesSubviews() const { return autoresizesSubviews_; }
  void setAutoresizesSubviews(bool on) { autoresizesSubviews_ = on; }

  // The tree. A view added to another leaves its former superview first.
  View* superview() const { return superview_; }
  const std::vector<std::shared_ptr<View>>& subviews() const { return subviews_; }
  void addSubview(const std::shared_ptr<View>& view);
  void insertSubviewAtIndex(const std::shared_ptr<View>& view, std::size_t index);
  void insertSubviewBelowSubview(const std::shared_ptr<View>& view, const View* sibling);
  void insertSubviewAboveSubview(const std::shared_ptr<View>& view, const View* sibling);
  void removeFromSuperview();
  void bringSubviewToFront(const View* view);
  void sendSubviewToBack(const View* view);
  void exchangeSubviewAtIndexWithSubviewAtIndex(std::size_t a, std::size_t b);
  bool isDescendantOfView(const View* view) const;
  // This view or the first descendant (depth first) with the tag.
  std::shared_ptr<View> viewWithTag(int tag);
  // The window the view is in, or null.
  Window* window() const;
  // The controller whose root view this is, or null.
  ViewController* viewController() const { return viewController_; }

  // Hooks around tree changes.
  virtual void willMoveToSuperview(View* newSuperview) { (void)newSuperview; }
  virtual void didMoveToSuperview() {}
  virtual void willMoveToWindow(Window* newWindow) { (void)newWindow; }
  virtual void didMoveToWindow() {}
  virtual void didAddSubview(View* subview) { (void)subview; }
  virtual void willRemoveSubview(View* subview) { (void)subview; }

  // Layout.
  void setNeedsLayout();
  bool needsLayout() const { return needsLayout_; }
  // Lays out this view (when marked) and then its subviews, depth first.
  void layoutIfNeeded();
  // Places the subviews; the default does nothing (autoresizing already ran).
  virtual void layoutSubviews() {}
  // The size that best fits within `size`; the default is the current size.
  virtual Size sizeThatFits(const Size& size) const;
  // Resizes the view to sizeThatFits(its size), keeping its origin.
  void sizeToFit();

  // Drawing. With a tiled layer, asking for display drops its drawn tiles.
  void setNeedsDisplay();
  void setNeedsDisplayInRect(const Rect& rect);
  bool needsDisplay() const { return needsDisplay_; }
  // How many redraws were asked for (tests check that a change redraws).
  int displayRequestCount() const { return displayRequests_; }
  // Draws the view's own content in its bounds coordinates; the background
  // colour is already filled. The default draws nothing.
  virtual void drawRect(gfx::GraphicsContext& context, const Rect& rect);
  // Draws this view and its visible subviews into the context, whose current
  // transform maps this view's frame coordinates (its superview's space).
  void drawHierarchy(gfx::GraphicsContext& context);

  // Coordinate conversion between this view and another view of the same
  // tree; a null view means the window (or the root of the tree).
  Point convertPointToView(const Point& point, const View* view) const;
  Point convertPointFromView(const Point& point, const View* view) const;
  Rect convertRectToView(const Rect& rect, const View* view) const;
  Rect convertRectFromView(const Rect& rect, const View* view) const;

  // Hit testing: the deepest visible, interactive view that contains the
  // point (in this view's coordinates), or null.
  virtual std::shared_ptr<View> hitTestWithEvent(const Point& point);
  virtual bool pointInsideWithEvent(const Point& point) const;

  // A mouse wheel turned over the view: moves its content by `distance`
  // (points; positive y shows what lies further down). False when the view
  // has nothing to scroll that way, so the wheel goes on to its superview.
  virtual bool scrollByWheel(const Point& distance) {
    (void)distance;
    return false;
  }

  // Gesture recognisers attached to this view.
  void addGestureRecognizer(const std::shared_ptr<GestureRecognizer>& recognizer);
  void removeGestureRecognizer(const GestureRecognizer* recognizer);
  const std::vector<std::shared_ptr<GestureRecognizer>>& gestureRecognizers() const {
    return gestureRecognizers_;
  }

  // Makes the first responder inside this view resign; with `force` it
  // resigns even when it would rather not. True when nothing inside holds the
  // focus afterwards.
  bool endEditing(bool force);

  Responder* nextResponder() const override;

  // Animations. The kit has no frame clock: the block runs, every change
  // takes effect at once and the completion runs (with true) before the call
  // returns. An AnimationRecorder sees what was animated.
  using Animations = std::function<void()>;
  using Completion = std::function<void(bool finished)>;
  static void animateWithDurationAnimations(double duration, const Animations& animations);
  static void animateWithDurationAnimationsCompletion(double duration, const Animations& animations,
                                                      const Completion& completion);
  static void animateWithDurationDelayOptionsAnimationsCompletion(double duration, double delay,
                                                                  unsigned options,
                                                                  const Animations& animations,
                                                                  const Completion& completion);
  static void transitionWithViewDurationOptionsAnimationsCompletion(View& view, double duration,
                                                                    unsigned options,
                                                                    const Animations& animations,
                                                                    const Completion& completion);
  // Old-style named animations: the changes between begin and commit form
  // one animation of that name.
  static void beginAnimationsContext(const std::string& name, const void* context = nullptr);
  static void setAnimationDuration(double duration);
  static void setAnimationCurve(ViewAnimationCurve curve);
  static void setAnimationDelay(double delay);
  // Runs when the named animation is committed (the platform's stop selector).
  static void setAnimationDidStopHandler(std::function<void()> handler);
  static void commitAnimations();
  static bool areAnimationsEnabled();
  static void setAnimationsEnabled(bool enabled);
  static void performWithoutAnimation(const Animations& animations);

 protected:
  // Backs the view with a tiled layer. The view's class must stop() the layer
  // in its destructor, before the fields its drawRect reads are destroyed.
  void setTiledLayer(std::unique_ptr<TiledLayer> layer);

  // The layout step with the controller's hooks around it.
  void runLayout();
  void layoutTree();

 private:
  friend class ViewController;
  friend class Window;

  void setSuperviewInternal(View* superview);
  void moveToWindow(Window* oldWindow, Window* newWindow);
  // tintColorDidChange() on this view and the subviews that inherit its tint.
  void tintDidChangeBelow();
  void resizeSubviews(const Size& oldSize);
  void boundsSizeChanged(const Size& oldSize);
  // Maps a point of this view's bounds space to its superview's space.
  Point toSuperview(const Point& p) const;
  Point fromSuperview(const Point& p) const;
  void drawSelf(gfx::GraphicsContext& context, double parentAlpha);

  View* superview_ = nullptr;
  std::vector<std::shared_ptr<View>> subviews_;
  ViewController* viewController_ = nullptr;
  Point center_;
  Rect bounds_;
  AffineTransform transform_;
  double alpha_ = 1;
  bool hidden_ = false;
  bool opaque_ = true;
  bool clipsToBounds_ = false;
  bool userInteractionEnabled_ = true;
  bool multipleTouchEnabled_ = false;
  bool exclusiveTouch_ = false;
  bool autoresizesSubviews_ = true;
  bool needsLayout_ = true;
  bool descendantNeedsLayout_ = false;
  bool needsDisplay_ = true;
  int displayRequests_ = 0;
  int tag_ = 0;
  unsigned autoresizingMask_ = kAutoresizingNone;
  ContentMode contentMode_ = ContentMode::ScaleToFill;
  std::optional<Color> backgroundColor_;
  std::optional<Color> tintColor_;
  std::string accessibilityLabel_;
  std::string accessibilityIdentifier_;
  std::vector<std::shared_ptr<GestureRecognizer>> gestureRecognizers_;
  Layer layer_;
  std::unique_ptr<TiledLayer> tiledLayer_;
};

}  // namespace ui
