#pragma once

#include <cstdint>
#include <vector>

#include "platform/device/MailComposer.h"

// A mail sheet for tests and tools: can send mail (unless told otherwise),
// records every draft shown and every dismissal, and ends the sheet on
// screen with the result a test gives it. Main thread.
namespace device {

class RecordingMailComposer : public MailComposer {
 public:
  struct Presentation {
    MailDraft draft;
    bool animated = false;
  };

  explicit RecordingMailComposer(bool canSendMail = true) : canSendMail_(canSendMail) {}

  void setCanSendMail(bool can) { canSendMail_ = can; }
  const std::vector<Presentation>& presentations() const { return presentations_; }
  // The animated flag of each dismissal, in order.
  const std::vector<bool>& dismissals() const { return dismissals_; }
  // A sheet was shown and not dismissed since.
  bool sheetOnScreen() const { return onScreen_; }
  // The user ends the sheet shown last: its callback runs at once with
  // `result`. False when no sheet waits for an answer.
  bool finish(std::int32_t result);

  bool canSendMail() const override { return canSendMail_; }
  void presentDraft(const MailDraft& draft, bool animated, ResultCallback finished) override;
  void dismissSheet(bool animated) override;

 private:
  bool canSendMail_;
  bool onScreen_ = false;
  std::vector<Presentation> presentations_;
  std::vector<bool> dismissals_;
  ResultCallback pending_;
};

}  // namespace device
