/*
 * Logs mail drafts and dismissals, keeping the last draft's callback until finish() runs it.
 */
#include "platform/device/RecordingMailComposer.h"

#include <utility>

namespace device {

bool RecordingMailComposer::finish(std::int32_t result) {
  if (!pending_) return false;
  // Taken out first, so the callback can present a new draft.
  ResultCallback callback = std::move(pending_);
  pending_ = nullptr;
  callback(result);
  return true;
}

void RecordingMailComposer::presentDraft(const MailDraft& draft, bool animated,
                                         ResultCallback finished) {
  presentations_.push_back({draft, animated});
  onScreen_ = true;
  pending_ = std::move(finished);
}

void RecordingMailComposer::dismissSheet(bool animated) {
  dismissals_.push_back(animated);
  // Only the flag changes; a waiting callback stays available to finish().
  onScreen_ = false;
}

}  // namespace device
