/*
 * Runs animation blocks without drawing frames: a block's changes are gathered while it runs and
 * either stand at once or, with a delay, are rolled back and applied together later. View setters
 * report through noteAnimatableChange, which credits the innermost open block; closing the block
 * hands its record to the installed recorder and, when delayed, its changes to the pending list.
 * The run loop later finishes a pending entry unless cancelDelayedAnimations empties it first. The
 * stacks, the pending list, the recorder pointer and the enabled switch are process-wide and
 * unlocked, so everything must stay on one thread, and each begin needs its commit.
 */
#include "platform/ui/Animation.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "platform/base/Log.h"
#include "platform/base/RunLoop.h"
#include "platform/ui/ScreenChanges.h"
#include "platform/ui/View.h"

namespace ui {

namespace {

// Not owned: the recorder's constructor sets it and its destructor clears it.
AnimationRecorder* gRecorder = nullptr;
bool gAnimationsEnabled = true;

// The animation blocks being run, innermost last. A change is credited to
// the innermost one.
std::vector<AnimationRecord>& openBlocks() {
  static std::vector<AnimationRecord> blocks;
  return blocks;
}

// The animatable state of a view.
struct ViewState {
  Point center;
  Rect bounds;
  AffineTransform transform;
  double alpha = 1;
  std::optional<Color> backgroundColor;

  static ViewState of(const View& view) {
    return {view.center(), view.bounds(), view.transform(), view.alpha(), view.backgroundColor()};
  }
};

// What a block changed: each view's state before its first change, and which
// properties changed.
struct ChangedView {
  // Weak, so a waiting animation doesn't keep a view alive; the address beside it serves only for
  // comparing identity and is not dereferenced.
  std::weak_ptr<View> view;
  const View* address = nullptr;
  ViewState before;
  // Filled in only by deferChanges, once the block has ended, so it holds the final values however
  // often the block set a property.
  ViewState after;
  std::vector<std::string> properties;
};

// A block with a delay: its changes take effect when the delay and the
// duration have passed on the process clock, unless the views' layer
// animations are removed first.
struct DelayedAnimation {
  std::vector<ChangedView> views;
  View::Completion completion;
  bool finished = false;
};

// The changes of each open block, innermost last (kept beside openBlocks()).
std::vector<std::vector<ChangedView>>& openChanges() {
  static std::vector<std::vector<ChangedView>> changes;
  return changes;
}

// Delayed animations neither finished nor cancelled. The run loop's callback shares ownership, so
// an entry erased from here can still be reached when its time comes.
std::vector<std::shared_ptr<DelayedAnimation>>& pendingAnimations() {
  static std::vector<std::shared_ptr<DelayedAnimation>> pending;
  return pending;
}

// Writes back only the listed properties, leaving others as they are now. "frame" restores bounds
// and center, the two parts ViewState keeps for it. The setters can report changes again, so
// callers wrap this in performWithoutAnimation.
void applyState(View& view, const ViewState& state, const std::vector<std::string>& properties) {
  const auto has = [&](const char* p) {
    return std::find(properties.begin(), properties.end(), p) != properties.end();
  };
  if (has("frame") || has("bounds")) view.setBounds(state.bounds);
  if (has("frame") || has("center")) view.setCenter(state.center);
  if (has("transform")) view.setTransform(state.transform);
  if (has("alpha")) view.setAlpha(state.alpha);
  if (has("backgroundColor")) view.setBackgroundColor(state.backgroundColor);
}

void finishDelayed(const std::shared_ptr<DelayedAnimation>& animation) {
  // A cancelled animation's timer still fires; this check keeps the completion from running a
  // second time.
  if (animation->finished) return;
  animation->finished = true;
  // Taken off the list before the completion runs, so a completion that asks
  // delayedAnimationsPending() no longer counts this one.
  std::erase(pendingAnimations(), animation);
  View::performWithoutAnimation([&] {
    for (const auto& changed : animation->views) {
      if (auto view = changed.view.lock()) applyState(*view, changed.after, changed.properties);
    }
  });
  if (animation->completion) animation->completion(true);
}

// Takes the block's changes back and schedules them for its end.
void deferChanges(std::vector<ChangedView> views, double delay, double duration,
                  const View::Completion& completion) {
  auto animation = std::make_shared<DelayedAnimation>();
  animation->completion = completion;
  // With animations off, the rollback is not credited to an enclosing block that is still open.
  View::performWithoutAnimation([&] {
    for (auto& changed : views) {
      auto view = changed.view.lock();
      if (!view) continue;
      // The order matters: the final state must be read before the rollback overwrites it. With
      // alpha going from 1 to 0, after keeps 0, the view shows 1 again, and finishDelayed later
      // sets 0.
      changed.after = ViewState::of(*view);
      applyState(*view, changed.before, changed.properties);
      animation->views.push_back(std::move(changed));
    }
  });
  pendingAnimations().push_back(animation);
  // Both times are waited out in one step: a delay of 0.5 with a duration of 0.2 applies
  // everything at 0.7, with no values in between.
  base::RunLoop::main().performAfter("ui.delayedAnimation", delay + duration,
                                     [animation] { finishDelayed(animation); });
}

// Named animations between beginAnimationsContext and commitAnimations.
struct NamedAnimation {
  std::function<void()> didStop;
};
std::vector<NamedAnimation>& namedStack() {
  static std::vector<NamedAnimation> stack;
  return stack;
}

void runBlock(AnimationRecord record, const View::Animations& animations,
              const View::Completion& completion) {
  // Nothing is pushed here, so the block's changes take hold directly, any delay is ignored and
  // the recorder sees no record.
  if (!gAnimationsEnabled) {
    if (animations) animations();
    if (completion) completion(true);
    return;
  }
  openBlocks().push_back(std::move(record));
  openChanges().emplace_back();
  if (animations) animations();
  // The block is closed before the completion runs, so changes made in the completion belong to an
  // enclosing block or to none.
  AnimationRecord done = std::move(openBlocks().back());
  openBlocks().pop_back();
  std::vector<ChangedView> changes = std::move(openChanges().back());
  openChanges().pop_back();
  // Read after the block has run, because setAnimationDelay and setAnimationDuration inside it
  // alter this record, and copied before the record is moved to the recorder.
  const double delay = done.delay;
  const double duration = done.duration;
  if (gRecorder) gRecorder->add(std::move(done));
  if (delay > 0) {
    deferChanges(std::move(changes), delay, duration, completion);
  } else if (completion) {
    completion(true);
  }
}

ViewAnimationCurve curveOf(unsigned options) {
  // The curve sits in bits 16 to 19 of the options: 0x30000 gives 3, and options of 0 give the
  // curve with value 0.
  return static_cast<ViewAnimationCurve>((options >> 16) & 0xF);
}

}  // namespace

bool AnimationRecord::changed(const View& view, std::string_view property) const {
  for (const auto& c : changes) {
    // Property names must match exactly: a record listing only "frame" answers false for "center".
    if (c.viewAddress == &view && c.property == property) return true;
  }
  return false;
}

AnimationRecorder::AnimationRecorder() {
  if (gRecorder) base::logWarning("ui") << "an animation recorder is already installed";
  gRecorder = this;
}

AnimationRecorder::~AnimationRecorder() {
  // When a newer recorder has taken over, destroying the older one must leave the newer installed.
  if (gRecorder == this) gRecorder = nullptr;
}

AnimationRecorder* AnimationRecorder::current() {
  return gRecorder;
}

std::vector<AnimationRecord> AnimationRecorder::named(std::string_view name) const {
  std::vector<AnimationRecord> out;
  for (const auto& r : records_) {
    if (r.name == name) out.push_back(r);
  }
  return out;
}

bool AnimationRecorder::animated(const View& view, std::string_view property) const {
  for (const auto& r : records_) {
    if (r.changed(view, property)) return true;
  }
  return false;
}

namespace detail {

void noteAnimatableChange(View& view, const char* property) {
  // Every change of an animatable property passes here, animated or not.
  noteScreenChange();
  if (!gAnimationsEnabled || openBlocks().empty()) return;
  auto& changes = openChanges().back();
  auto it = std::find_if(changes.begin(), changes.end(),
                         [&](const ChangedView& c) { return c.address == &view; });
  if (it == changes.end()) {
    // The state read here becomes the one a delayed block rolls back to, so a setter must call
    // this before it stores the new value.
    changes.push_back({view.self<View>(), &view, ViewState::of(view), {}, {}});
    it = std::prev(changes.end());
  }
  if (std::find(it->properties.begin(), it->properties.end(), property) == it->properties.end()) {
    it->properties.push_back(property);
  }
  // Unlike the property list above, this gains an entry for every report, repeats included.
  if (gRecorder) openBlocks().back().changes.push_back({view.self<View>(), &view, property});
}

bool delayedAnimationsPending() {
  return !pendingAnimations().empty();
}

void cancelDelayedAnimations(View& view) {
  // Walks a copy, since the body erases from the pending list and a completion may add to it.
  for (const auto& animation :
       std::vector<std::shared_ptr<DelayedAnimation>>(pendingAnimations())) {
    std::erase_if(animation->views, [&](const ChangedView& c) { return c.address == &view; });
    if (animation->views.empty()) {
      animation->finished = true;
      std::erase(pendingAnimations(), animation);
      if (animation->completion) animation->completion(false);
    }
  }
}

AnimationRecord* currentAnimation() {
  // Points into the vector, so it is good only until a block is opened or closed.
  return openBlocks().empty() ? nullptr : &openBlocks().back();
}

}  // namespace detail

void View::animateWithDurationAnimations(double duration, const Animations& animations) {
  animateWithDurationDelayOptionsAnimationsCompletion(duration, 0, 0, animations, nullptr);
}

void View::animateWithDurationAnimationsCompletion(double duration, const Animations& animations,
                                                   const Completion& completion) {
  animateWithDurationDelayOptionsAnimationsCompletion(duration, 0, 0, animations, completion);
}

void View::animateWithDurationDelayOptionsAnimationsCompletion(double duration, double delay,
                                                               unsigned options,
                                                               const Animations& animations,
                                                               const Completion& completion) {
  AnimationRecord r;
  r.kind = AnimationRecord::Kind::Block;
  r.duration = duration;
  r.delay = delay;
  r.options = options;
  r.curve = curveOf(options);
  runBlock(std::move(r), animations, completion);
}

void View::transitionWithViewDurationOptionsAnimationsCompletion(View& view, double duration,
                                                                 unsigned options,
                                                                 const Animations& animations,
                                                                 const Completion& completion) {
  AnimationRecord r;
  r.kind = AnimationRecord::Kind::Transition;
  r.duration = duration;
  r.options = options;
  r.curve = curveOf(options);
  r.transitionView = &view;
  runBlock(std::move(r), animations, completion);
}

void View::beginAnimationsContext(const std::string& name, const void* context) {
  (void)context;
  AnimationRecord r;
  r.kind = AnimationRecord::Kind::Named;
  r.name = name;
  r.duration = 0.2;
  // Pushed even while animations are disabled, so that commitAnimations finds a matching entry;
  // the switch is consulted at commit.
  openBlocks().push_back(std::move(r));
  openChanges().emplace_back();
  namedStack().push_back({});
}

void View::setAnimationDuration(double duration) {
  if (auto* r = detail::currentAnimation()) r->duration = duration;
}

void View::setAnimationCurve(ViewAnimationCurve curve) {
  if (auto* r = detail::currentAnimation()) r->curve = curve;
}

void View::setAnimationDelay(double delay) {
  if (auto* r = detail::currentAnimation()) r->delay = delay;
}

void View::setAnimationDidStopHandler(std::function<void()> handler) {
  if (!namedStack().empty()) namedStack().back().didStop = std::move(handler);
}

void View::commitAnimations() {
  if (namedStack().empty() || openBlocks().empty()) {
    base::logWarning("ui") << "commitAnimations without beginAnimationsContext";
    return;
  }
  AnimationRecord done = std::move(openBlocks().back());
  openBlocks().pop_back();
  std::vector<ChangedView> changes = std::move(openChanges().back());
  openChanges().pop_back();
  auto didStop = std::move(namedStack().back().didStop);
  namedStack().pop_back();
  // Copied before the move into the recorder below leaves the record spent.
  const double delay = done.delay;
  const double duration = done.duration;
  if (gRecorder && gAnimationsEnabled) gRecorder->add(std::move(done));
  if (gAnimationsEnabled && delay > 0) {
    // The flag is dropped, so the handler also runs when the waiting changes are cancelled.
    deferChanges(std::move(changes), delay, duration, [didStop](bool) {
      if (didStop) didStop();
    });
  } else if (didStop) {
    didStop();
  }
}

bool View::areAnimationsEnabled() {
  return gAnimationsEnabled;
}

void View::setAnimationsEnabled(bool enabled) {
  gAnimationsEnabled = enabled;
}

void View::performWithoutAnimation(const Animations& animations) {
  // Restores the earlier value rather than true, so nested calls, or a call while animations are
  // already off, leave them off.
  const bool was = gAnimationsEnabled;
  gAnimationsEnabled = false;
  if (animations) animations();
  gAnimationsEnabled = was;
}

}  // namespace ui
