#pragma once

// What a form screen answers to the previous/next/done bar above its
// keyboard (ORVUserInterfaceUtil::createPrevNextToolbarWithTarget). Main thread.
class ORVUIKeyBoardToolBarDelegate {
 public:
  virtual ~ORVUIKeyBoardToolBarDelegate() = default;
  virtual void gotToPreviousTextField() = 0;
  virtual void goToNextTextField() = 0;
  virtual void hideKeyboard() = 0;
};
