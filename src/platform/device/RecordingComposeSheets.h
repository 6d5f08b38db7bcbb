#pragma once

#include <string>
#include <vector>

#include "platform/device/ComposeSheets.h"

// Compose sheets for tests and tools: available as set; records each sheet
// presented and each dismissal; finish() plays the shown sheet's result.
// Main thread.
namespace device {

class RecordingComposeSheets final : public ComposeSheets {
 public:
  struct Presented {
    std::string sheet;  // "facebook" or "tweet"
    ComposeSheetContent content;
    bool animated = false;
  };

  void setFacebookSheetAvailable(bool available) { facebookAvailable_ = available; }
  void setCanSendTweet(bool can) { canTweet_ = can; }

  bool isFacebookSheetAvailable() const override { return facebookAvailable_; }
  bool canSendTweet() const override { return canTweet_; }
  void presentFacebookSheet(const ComposeSheetContent& content, bool animated,
                            Completion completion) override;
  void presentTweetSheet(const ComposeSheetContent& content, bool animated,
                         Completion completion) override;
  void dismissSheet(bool animated) override;

  // Reports `result` for the sheet shown last; false without one waiting.
  bool finish(int result);

  const std::vector<Presented>& presented() const { return presented_; }
  // "animated" or "not animated" for each dismissal.
  const std::vector<std::string>& dismissals() const { return dismissals_; }

 private:
  bool facebookAvailable_ = false;
  bool canTweet_ = false;
  std::vector<Presented> presented_;
  std::vector<std::string> dismissals_;
  Completion pending_;
};

}  // namespace device
