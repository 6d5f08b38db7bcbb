#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/Types.h"

namespace ui {

class View;

// What one animation did. The kit has no frames: an animation without a
// delay ends at once (its changes take effect while the block runs and the
// completion is called before the animating call returns); one with a delay
// ends when the delay and the duration have passed on the process clock
// (base::clock(), run by the main run loop): until then the views keep their
// state, then every change takes effect at once and the completion runs.
// Removing a view's layer animations drops the changes still waiting for it
// (the completion of an animation left with none runs with false). A
// recorder keeps these records so that tests can see what was animated.
struct AnimationRecord {
  enum class Kind {
    Block,       // animateWithDurationAnimations...
    Named,       // beginAnimationsContext / commitAnimations
    Transition,  // transitionWithViewDurationOptionsAnimationsCompletion...
    TableRows,   // row and section insertions, deletions and reloads
  };
  struct Change {
    std::weak_ptr<View> view;
    const View* viewAddress = nullptr;
    std::string property;  // "frame", "bounds", "center", "transform", "alpha", "backgroundColor"
  };

  Kind kind = Kind::Block;
  std::string name;  // Named: the animation's name; TableRows: "insertRows",
                     // "deleteSectionsWithRowAnimation", ...
  double duration = 0;
  double delay = 0;
  unsigned options = 0;
  ViewAnimationCurve curve = ViewAnimationCurve::EaseInOut;
  int rowAnimation = 0;                  // TableRows: the TableViewRowAnimation value
  const View* transitionView = nullptr;  // Transition: the view
  std::vector<Change> changes;

  bool changed(const View& view, std::string_view property) const;
};

// While alive, collects every animation of the main thread. One recorder at a
// time; main thread.
class AnimationRecorder {
 public:
  AnimationRecorder();
  ~AnimationRecorder();
  AnimationRecorder(const AnimationRecorder&) = delete;
  AnimationRecorder& operator=(const AnimationRecorder&) = delete;

  const std::vector<AnimationRecord>& records() const { return records_; }
  // The records with this name (Named and TableRows records).
  std::vector<AnimationRecord> named(std::string_view name) const;
  // True when some record animated `property` of `view`.
  bool animated(const View& view, std::string_view property) const;
  void clear() { records_.clear(); }

  // Used by the kit.
  static AnimationRecorder* current();
  void add(AnimationRecord record) { records_.push_back(std::move(record)); }

 private:
  std::vector<AnimationRecord> records_;
};

namespace detail {
// Notes a change of an animatable property while an animation block runs.
void noteAnimatableChange(View& view, const char* property);
// Drops the changes of delayed animations still waiting for the view.
void cancelDelayedAnimations(View& view);
// Delayed animations whose changes have not yet taken effect: the picture
// will change with no input.
bool delayedAnimationsPending();
// The animation block being run (null outside one).
AnimationRecord* currentAnimation();
}  // namespace detail

}  // namespace ui
