/*
 * Makes a window the root of a view tree: it keeps a root controller's view at its size, paints
 * the tree into a bitmap, and turns injected points into touches. A beginning touch is hit-tested
 * once, and the view found and the recognisers on it and its superviews form sequence_; later
 * steps go through deliver() to those recognisers first and then to that view. When the fingers
 * lift, finishSequence() dissolves the sequence and parks in waiting_ the recognisers that need
 * another tap or another's failure. Moves and ends do nothing unless a beginning came before them.
 */
#include "platform/ui/Window.h"

#include <algorithm>
#include <cmath>

#include "platform/base/Log.h"
#include "platform/base/RunLoop.h"
#include "platform/gfx/BitmapContext.h"
#include "platform/gfx/GraphicsContext.h"
#include "platform/gfx/ImageIO.h"
#include "platform/ui/Application.h"
#include "platform/ui/Control.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/PinchGestureRecognizer.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/ViewController.h"

namespace ui {

namespace {

constexpr double kMultiTapInterval = 0.35;
constexpr double kMultiTapDistance = 40;

}  // namespace

Window::Window() : Window(Screen::mainScreen().bounds()) {}

Window::Window(const Rect& frame) : View(frame) {
  setHidden(true);
  Application::sharedApplication().registerWindow(this);
}

Window::~Window() {
  Application::sharedApplication().unregisterWindow(this);
}

void Window::setRootViewController(std::shared_ptr<ViewController> controller) {
  if (controller == rootViewController_) return;
  const bool visible = !isHidden();
  // This reference keeps the old controller alive past the assignment below, until its end call
  // has been made.
  auto old = rootViewController_;
  if (old) {
    if (visible) old->beginAppearanceTransitionAnimated(false, false);
    if (old->isViewLoaded()) old->view()->removeFromSuperview();
  }
  rootViewController_ = controller;
  if (controller) {
    auto v = controller->view();
    v->setFrame(bounds());
    insertSubviewAtIndex(v, 0);
    if (visible) controller->beginAppearanceTransitionAnimated(true, false);
  }
  // Both end calls wait until the views have been swapped. A hidden window makes no appearance
  // calls here; setHidden() makes them when it is shown.
  if (old && visible) old->endAppearanceTransition();
  if (controller && visible) controller->endAppearanceTransition();
}

void Window::makeKeyAndVisible() {
  makeKeyWindow();
  setHidden(false);
}

void Window::makeKeyWindow() {
  Application::sharedApplication().setKeyWindow(this);
}

bool Window::isKeyWindow() const {
  return Application::sharedApplication().keyWindow() == this;
}

void Window::setHidden(bool hidden) {
  if (hidden == isHidden()) return;
  View::setHidden(hidden);
  if (!rootViewController_) return;
  rootViewController_->beginAppearanceTransitionAnimated(!hidden, false);
  rootViewController_->endAppearanceTransition();
}

void Window::layoutSubviews() {
  if (rootViewController_ && rootViewController_->isViewLoaded()) {
    auto v = rootViewController_->view();
    if (v->superview() == this) v->setFrame(bounds());
  }
}

void Window::scheduleLayoutPass() {
  if (layoutPassPosted_) return;
  layoutPassPosted_ = true;
  std::weak_ptr<Window> weak = self<Window>();
  if (weak.expired()) {
    layoutPassPosted_ = false;
    return;
  }
  base::RunLoop::main().post([weak] {
    if (auto w = weak.lock()) {
      // Cleared before the layout, so that a request made during the pass posts another one.
      w->layoutPassPosted_ = false;
      w->layoutIfNeeded();
    }
  });
}

// Snapshot ---------------------------------------------------------------

Image Window::snapshot() {
  std::unique_ptr<gfx::BitmapContext> ctx;
  if (!drawSnapshotInto(ctx)) return {};
  // The bitmap is this snapshot's alone: its pixels become the image.
  return ctx->takeImage(Screen::mainScreen().scale());
}

bool Window::drawSnapshotInto(std::unique_ptr<gfx::BitmapContext>& bitmap) {
  layoutIfNeeded();
  const double scale = Screen::mainScreen().scale();
  const Rect b = bounds();
  const int w = static_cast<int>(std::lround(b.width * scale));
  const int h = static_cast<int>(std::lround(b.height * scale));
  // A bitmap passed in again is reused while its size fits: a window of 320 x 480 points at scale
  // 2 needs 640 x 960 pixels. When creation fails, the caller's pointer is left null.
  if (!bitmap || bitmap->width() != w || bitmap->height() != h) {
    bitmap = gfx::BitmapContext::create(w, h, gfx::BitmapFormat::RGBX);
    if (!bitmap) {
      base::logError("ui") << "cannot make a snapshot of " << w << " x " << h << " pixels";
      return false;
    }
  }
  drawAtScale(*bitmap, scale);
  return true;
}

void Window::drawAtScale(gfx::GraphicsContext& ctx, double scale) {
  layoutIfNeeded();
  const Rect b = bounds();
  const int w = static_cast<int>(std::lround(b.width * scale));
  const int h = static_cast<int>(std::lround(b.height * scale));
  // The picture before leaves neither pixels nor state behind.
  ctx.saveGState();
  ctx.setFillColor(Color::black());
  ctx.fillRect(Rect(0, 0, w, h));
  ctx.scaleCTM(scale, scale);
  // The window at its own origin: its frame's offset is the screen's business.
  ctx.translateCTM(-frame().x, -frame().y);
  drawHierarchy(ctx);
  ctx.translateCTM(frame().x, frame().y);
  Application::sharedApplication().drawStatusBar(ctx, b);
  ctx.restoreGState();
}

bool Window::writeSnapshot(const std::string& path) {
  const Image image = snapshot();
  if (image.isNull()) return false;
  return gfx::writePngFile(image, path);
}

// Touches ----------------------------------------------------------------

int Window::tapCountAt(const Point& p, double timestamp) const {
  // Taps close in time and place count up (double taps).
  if (lastTapTime_ >= 0 && timestamp - lastTapTime_ <= kMultiTapInterval &&
      std::hypot(p.x - lastTapPoint_.x, p.y - lastTapPoint_.y) <= kMultiTapDistance) {
    // After a single tap lifted at 10.0 s, a touch at 10.2 s and 10 points away gets the count 2,
    // and a third in the same rhythm gets 3.
    return lastTapCount_ + 1;
  }
  return 1;
}

Touches Window::touchesForView(const View* view) const {
  Touches list;
  if (!sequence_) return list;
  for (const auto& t : sequence_->touches) {
    if (t->view.get() == view) list.push_back(t.get());
  }
  return list;
}

void Window::deliver(TouchPhase phase, const Touches& touches) {
  // Recognisers that have not finished see the step first, then the view,
  // unless a recogniser took the touches from it.
  for (auto& r : liveRecognizers()) {
    if (r->state() != GestureRecognizerState::Possible &&
        r->state() != GestureRecognizerState::Began &&
        r->state() != GestureRecognizerState::Changed) {
      continue;
    }
    if (phase == TouchPhase::Began) r->touchesBegan(touches);
    if (phase == TouchPhase::Moved) r->touchesMoved(touches);
    if (phase == TouchPhase::Ended) r->touchesEnded(touches);
  }
  // Checked after the loop, because a recogniser may have cancelled the view's touches or ended
  // the sequence meanwhile.
  if (!sequence_ || sequence_->viewCancelled) return;
  // The copy keeps the view alive while its handler runs, even if that handler ends the sequence.
  const std::shared_ptr<View> view = sequence_->hitView;
  if (phase == TouchPhase::Began) view->touchesBegan(touches);
  if (phase == TouchPhase::Moved) view->touchesMoved(touches);
  if (phase == TouchPhase::Ended) view->touchesEnded(touches);
}

Touches Window::touchList() const {
  Touches list;
  if (sequence_) {
    for (const auto& t : sequence_->touches) list.push_back(t.get());
  }
  return list;
}

// Returns owning copies, so a handler may change the sequence while deliver() loops. A recogniser
// disabled or taken off its view midway gets no more touches.
std::vector<std::shared_ptr<GestureRecognizer>> Window::liveRecognizers() const {
  std::vector<std::shared_ptr<GestureRecognizer>> live;
  if (!sequence_) return live;
  for (const auto& r : sequence_->recognizers) {
    if (r->view() && r->isEnabled()) live.push_back(r);
  }
  return live;
}

// Starts a sequence with one touch per point. The first point alone picks the view, which then
// gets all the fingers, and false means that no sequence was started.
bool Window::injectTouchesBegan(const std::vector<Point>& points, double timestamp) {
  if (points.empty() || isHidden()) return false;
  if (Application::sharedApplication().isIgnoringInteractionEvents()) return false;
  // A sequence still under way is cancelled, which also flushes the waiting recognisers and the
  // last tap, so the new touches count as a first tap.
  if (sequence_) injectTouchesCancelled();
  layoutIfNeeded();
  auto hit = hitTestWithEvent(convertPointFromView(points.front(), nullptr));
  if (!hit) {
    flushPendingGestures();
    return false;
  }
  const int tapCount = tapCountAt(points.front(), timestamp);
  Sequence seq;
  seq.hitView = hit;
  for (const Point& p : points) {
    auto t = std::make_unique<Touch>();
    t->locationInWindow = t->previousLocationInWindow = p;
    t->timestamp = timestamp;
    t->tapCount = tapCount;
    t->phase = TouchPhase::Began;
    t->view = hit;
    t->window = this;
    seq.touches.push_back(std::move(t));
  }
  // A control keeps its own single taps: single-tap recognisers of the
  // views around it do not see them.
  const bool hitControl = dynamic_cast<Control*>(hit.get()) != nullptr;
  for (View* v = hit.get(); v; v = v->superview()) {
    for (const auto& r : v->gestureRecognizers()) {
      if (!r->isEnabled()) continue;
      if (hitControl && v != hit.get()) {
        if (auto* tap = dynamic_cast<TapGestureRecognizer*>(r.get());
            tap && tap->numberOfTapsRequired() == 1 && tap->numberOfTouchesRequired() == 1) {
          continue;
        }
      }
      if (auto d = r->delegate().lock();
          d && !d->gestureRecognizerShouldReceiveTouch(*r, *seq.touches.front())) {
        continue;
      }
      seq.recognizers.push_back(r);
    }
  }
  // Recognisers waiting for another tap carry on when this sequence reaches
  // them again and is a continuation; the others time out now.
  std::vector<std::shared_ptr<GestureRecognizer>> stillWaiting;
  for (auto& r : waiting_) {
    const bool included =
        std::find(seq.recognizers.begin(), seq.recognizers.end(), r) != seq.recognizers.end();
    // A waiting double tap goes on if this touch has the count 2; a touch that comes too late has
    // the count 1 and makes it fail.
    if (included && tapCount > 1) {
      stillWaiting.push_back(r);
    } else {
      r->forceFail();
    }
  }
  waiting_.clear();
  for (auto& r : seq.recognizers) {
    // A recogniser still in Possible is not reset, so that a double tap can keep the first tap it
    // has seen.
    if (r->state() != GestureRecognizerState::Possible) r->reset();
    r->attachToWindow(this);
  }
  sequence_ = std::move(seq);
  const Touches touches = touchList();
  deliver(TouchPhase::Began, touches);
  return true;
}

// More fingers join the running sequence: they go to the view hit at its start, wherever they
// land, and to the recognisers gathered then. The new touches alone are delivered; the earlier
// ones are marked as stationary.
bool Window::injectAdditionalTouchesBegan(const std::vector<Point>& points, double timestamp) {
  if (!sequence_ || points.empty()) return false;
  for (auto& t : sequence_->touches) t->phase = TouchPhase::Stationary;
  Touches began;
  for (const Point& p : points) {
    auto t = std::make_unique<Touch>();
    t->locationInWindow = t->previousLocationInWindow = p;
    t->timestamp = timestamp;
    t->tapCount = tapCountAt(p, timestamp);
    t->phase = TouchPhase::Began;
    t->view = sequence_->hitView;
    t->window = this;
    began.push_back(t.get());
    sequence_->touches.push_back(std::move(t));
  }
  deliver(TouchPhase::Began, began);
  return true;
}

// Points are matched to touches by index. With fewer points than touches, the remaining fingers
// stay where they are but are still in the delivered list; surplus points are ignored.
void Window::injectTouchesMoved(const std::vector<Point>& points, double timestamp) {
  if (!sequence_) return;
  for (std::size_t i = 0; i < sequence_->touches.size() && i < points.size(); ++i) {
    auto& t = sequence_->touches[i];
    t->previousLocationInWindow = t->locationInWindow;
    t->locationInWindow = points[i];
    t->timestamp = timestamp;
    t->phase = TouchPhase::Moved;
  }
  const Touches touches = touchList();
  deliver(TouchPhase::Moved, touches);
}

void Window::injectTouchesEnded(double timestamp) {
  if (!sequence_) return;
  for (auto& t : sequence_->touches) {
    t->previousLocationInWindow = t->locationInWindow;
    t->timestamp = timestamp;
    t->phase = TouchPhase::Ended;
  }
  const Touches touches = touchList();
  deliver(TouchPhase::Ended, touches);
  // A handler may have ended the sequence during delivery. What is noted here is where
  // tapCountAt() measures the next touch from.
  if (sequence_) {
    lastTapPoint_ = sequence_->touches.front()->locationInWindow;
    lastTapTime_ = timestamp;
    lastTapCount_ = sequence_->touches.front()->tapCount;
  }
  finishSequence();
}

// The numbers index the fingers now in the sequence, and close up after a lift: when finger 0 of
// three goes, the former 1 and 2 become 0 and 1.
void Window::injectTouchesEnded(const std::vector<std::size_t>& fingers, double timestamp) {
  if (!sequence_) return;
  auto& touches = sequence_->touches;
  std::vector<bool> lifting(touches.size(), false);
  std::size_t count = 0;
  for (std::size_t i : fingers) {
    if (i < touches.size() && !lifting[i]) lifting[i] = true, ++count;
  }
  if (count == 0) return;
  if (count == touches.size()) return injectTouchesEnded(timestamp);
  Touches ended;
  for (std::size_t i = 0; i < touches.size(); ++i) {
    auto& t = touches[i];
    if (lifting[i]) {
      t->previousLocationInWindow = t->locationInWindow;
      t->timestamp = timestamp;
      t->phase = TouchPhase::Ended;
      ended.push_back(t.get());
    } else {
      t->phase = TouchPhase::Stationary;
    }
  }
  deliver(TouchPhase::Ended, ended);
  if (!sequence_) return;
  // The lifted fingers leave the sequence once everyone has seen them go.
  std::erase_if(sequence_->touches,
                [](const std::unique_ptr<Touch>& t) { return t->phase == TouchPhase::Ended; });
}

void Window::injectTouchesCancelled() {
  if (!sequence_) return;
  for (auto& t : sequence_->touches) t->phase = TouchPhase::Cancelled;
  const Touches touches = touchList();
  for (auto& r : liveRecognizers()) r->touchesCancelled(touches);
  if (sequence_ && !sequence_->viewCancelled) sequence_->hitView->touchesCancelled(touches);
  finishSequence();
  flushPendingGestures();
}

bool Window::injectWheel(const Point& point, const Point& steps, double timestamp) {
  // A wheel turn is refused during a touch sequence, because the pinch made for it would cancel
  // the fingers already down.
  if (isHidden() || sequence_ || (steps.x == 0 && steps.y == 0)) return false;
  if (Application::sharedApplication().isIgnoringInteractionEvents()) return false;
  layoutIfNeeded();
  const auto hit = hitTestWithEvent(convertPointFromView(point, nullptr));
  // The innermost view is asked first. On a vertical turn, a view with an enabled pinch recogniser
  // zooms before scrolling is tried, and the first view that takes the turn ends the search.
  for (View* v = hit.get(); v; v = v->superview()) {
    if (steps.y != 0) {
      const auto& recognizers = v->gestureRecognizers();
      const bool pinches = std::any_of(recognizers.begin(), recognizers.end(), [](const auto& r) {
        return r->isEnabled() && dynamic_cast<PinchGestureRecognizer*>(r.get());
      });
      if (pinches) {
        injectPinch(point, std::pow(kWheelStepScale, steps.y), timestamp);
        return true;
      }
    }
    if (v->scrollByWheel({steps.x * kWheelStepDistance, -steps.y * kWheelStepDistance})) {
      return true;
    }
  }
  return false;
}

// Plays a pinch as a whole touch sequence, so that recognisers see it as fingers. The half
// distance goes from 40 to 40 * factor in four equal moves: for a factor of 2, through 50, 60, 70
// and 80.
void Window::injectPinch(const Point& centre, double factor, double timestamp) {
  constexpr double kHalfSpread = 40;
  constexpr int kSteps = 4;
  constexpr double kStepSeconds = 0.01;
  // The first finger must land in the window, so near the left edge it lies
  // to the right of the centre.
  const double side = centre.x - kHalfSpread >= 0 ? -1 : 1;
  const double end = kHalfSpread * factor;
  // The fingers lie symmetrically about the centre, so it stays put while they spread. With
  // centre.x = 30 the first finger starts at 70 and the second at -10.
  auto fingers = [&](double half) {
    return std::vector<Point>{{centre.x + side * half, centre.y},
                              {centre.x - side * half, centre.y}};
  };
  double t = timestamp;
  if (!injectTouchesBegan(fingers(kHalfSpread), t)) return;
  for (int i = 1; i <= kSteps; ++i) {
    t += kStepSeconds;
    injectTouchesMoved(fingers(kHalfSpread + (end - kHalfSpread) * i / kSteps), t);
  }
  injectTouchesEnded(t + kStepSeconds);
}

void Window::finishSequence() {
  if (!sequence_) return;
  auto recognizers = sequence_->recognizers;
  // The sequence is dissolved before the recognisers are settled, so when one fails below,
  // recognizerDidFail() finds others to wake in waiting_ alone; the second loop sees to the rest.
  sequence_.reset();
  for (auto& r : recognizers) {
    if (r->expectsMoreTouches()) {
      waiting_.push_back(r);
      continue;
    }
    if (r->state() == GestureRecognizerState::Possible && !r->isWaitingForFailure()) {
      // A gesture that neither finished nor waits for more touches failed.
      r->forceFail();
    }
  }
  for (auto& r : recognizers) {
    if (r->isWaitingForFailure()) r->reevaluatePending();
  }
  for (auto& r : recognizers) {
    const bool waiting = std::find(waiting_.begin(), waiting_.end(), r) != waiting_.end();
    bool dependentWaits = false;
    // A single tap that needs a double tap to fail is parked with it: resetting it here would lose
    // the tap it has already seen.
    for (auto& w : waiting_) dependentWaits = dependentWaits || r->requiresFailureOf(*w);
    if (!waiting && !(dependentWaits && r->isWaitingForFailure())) {
      r->reset();
      r->attachToWindow(nullptr);
    } else if (dependentWaits && r->isWaitingForFailure()) {
      waiting_.push_back(r);
    }
  }
}

void Window::flushPendingGestures() {
  // Moved out first, so that callbacks during the loops do not change the list being walked.
  auto waiting = std::move(waiting_);
  waiting_.clear();
  for (auto& r : waiting) {
    if (r->expectsMoreTouches()) r->forceFail();
  }
  // The failures come before the re-evaluation, and the resets last, since a reset would wipe the
  // state that is being decided.
  for (auto& r : waiting) {
    if (r->isWaitingForFailure()) r->reevaluatePending();
  }
  for (auto& r : waiting) {
    r->reset();
    r->attachToWindow(nullptr);
  }
  lastTapTime_ = -1;
}

void Window::cancelViewTouches() {
  if (!sequence_ || sequence_->viewCancelled) return;
  // Set before the view is told, so that a nested call returns at once. Recognisers go on getting
  // the sequence; deliver() just leaves the view out.
  sequence_->viewCancelled = true;
  for (auto& t : sequence_->touches) t->phase = TouchPhase::Cancelled;
  sequence_->hitView->touchesCancelled(touchList());
}

void Window::recognizerDidRecognize(GestureRecognizer& recognizer) {
  std::vector<std::shared_ptr<GestureRecognizer>> others;
  if (sequence_) others = sequence_->recognizers;
  for (auto& w : waiting_) others.push_back(w);
  for (auto& o : others) {
    if (o.get() != &recognizer) o->otherRecognized(recognizer);
  }
  // The view's own touches are cancelled (also for a tap recognised as the
  // fingers lift: the view then never sees them end).
  if (recognizer.cancelsTouchesInView() && sequence_) cancelViewTouches();
}

// Lets a recogniser that waited for this failure decide, as when a single tap may go ahead once
// the double tap has failed.
void Window::recognizerDidFail(GestureRecognizer& recognizer) {
  std::vector<std::shared_ptr<GestureRecognizer>> others;
  if (sequence_) others = sequence_->recognizers;
  for (auto& w : waiting_) others.push_back(w);
  for (auto& o : others) {
    if (o.get() != &recognizer && o->isWaitingForFailure() && o->requiresFailureOf(recognizer)) {
      o->reevaluatePending();
    }
  }
}

}  // namespace ui
