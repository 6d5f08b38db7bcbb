#pragma once

// Told when an animated button-image change has ended
// (ORVUserInterfaceUtil::animateImgChangeForButton...). Main thread.
class ORVAnimationBlockDelegate {
 public:
  virtual ~ORVAnimationBlockDelegate() = default;
  virtual void animationBlockDidFinish() = 0;
};
