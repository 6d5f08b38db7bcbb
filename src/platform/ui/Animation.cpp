#include "platform/ui/Animation.h"

#include <vector>

#include "platform/base/Log.h"
#include "platform/ui/View.h"

namespace ui {

namespace {

AnimationRecorder* gRecorder = nullptr;
bool gAnimationsEnabled = true;

// The animation blocks being run, innermost last. A change is credited to
// the innermost one.
std::vector<AnimationRecord>& openBlocks() {
  static std::vector<AnimationRecord> blocks;
  return blocks;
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
  if (!gAnimationsEnabled) {
    if (animations) animations();
    if (completion) completion(true);
    return;
  }
  openBlocks().push_back(std::move(record));
  if (animations) animations();
  AnimationRecord done = std::move(openBlocks().back());
  openBlocks().pop_back();
  if (gRecorder) gRecorder->add(std::move(done));
  if (completion) completion(true);
}

ViewAnimationCurve curveOf(unsigned options) {
  return static_cast<ViewAnimationCurve>((options >> 16) & 0xF);
}

}  // namespace

bool AnimationRecord::changed(const View& view, std::string_view property) const {
  for (const auto& c : changes) {
    if (c.viewAddress == &view && c.property == property) return true;
  }
  return false;
}

AnimationRecorder::AnimationRecorder() {
  if (gRecorder) base::logWarning("ui") << "an animation recorder is already installed";
  gRecorder = this;
}

AnimationRecorder::~AnimationRecorder() {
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
  if (!gRecorder || !gAnimationsEnabled || openBlocks().empty()) return;
  openBlocks().back().changes.push_back({view.self<View>(), &view, property});
}

AnimationRecord* currentAnimation() {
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
  openBlocks().push_back(std::move(r));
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
  auto didStop = std::move(namedStack().back().didStop);
  namedStack().pop_back();
  if (gRecorder && gAnimationsEnabled) gRecorder->add(std::move(done));
  if (didStop) didStop();
}

bool View::areAnimationsEnabled() {
  return gAnimationsEnabled;
}

void View::setAnimationsEnabled(bool enabled) {
  gAnimationsEnabled = enabled;
}

void View::performWithoutAnimation(const Animations& animations) {
  const bool was = gAnimationsEnabled;
  gAnimationsEnabled = false;
  if (animations) animations();
  gAnimationsEnabled = was;
}

}  // namespace ui
