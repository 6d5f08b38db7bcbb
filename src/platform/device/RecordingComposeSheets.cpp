/*
 * Logs the sheets presented and dismissed, and keeps one completion that finish() later runs on
 * the caller's thread.
 */
#include "platform/device/RecordingComposeSheets.h"

#include <utility>

namespace device {

void RecordingComposeSheets::presentFacebookSheet(const ComposeSheetContent& content, bool animated,
                                                  Completion completion) {
  presented_.push_back({"facebook", content, animated});
  // A newer sheet of either kind replaces a completion still waiting, which then goes unanswered.
  pending_ = std::move(completion);
}

void RecordingComposeSheets::presentTweetSheet(const ComposeSheetContent& content, bool animated,
                                               Completion completion) {
  presented_.push_back({"tweet", content, animated});
  pending_ = std::move(completion);
}

void RecordingComposeSheets::dismissSheet(bool animated) {
  dismissals_.push_back(animated ? "animated" : "not animated");
}

bool RecordingComposeSheets::finish(int result) {
  if (!pending_) return false;
  // Emptied before the call, so a completion may present another sheet without losing its new
  // completion.
  auto completion = std::move(pending_);
  pending_ = nullptr;
  completion(result);
  return true;
}

}  // namespace device
