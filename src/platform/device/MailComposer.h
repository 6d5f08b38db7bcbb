#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/gfx/Color.h"

// The system's mail sheet: shows a draft (recipients, subject, body) that the
// user sends, saves or cancels, and reports how it ended. Linux has none: the
// installed composer by default cannot send mail, so callers fall back to
// the desktop's mail program. Tests install a RecordingMailComposer. Main
// thread.
namespace device {

// What the sheet is filled with.
struct MailDraft {
  std::vector<std::string> toRecipients;
  // Nothing: the sheet's subject stays empty.
  std::optional<std::string> subject;
  std::string body;
  bool bodyIsHTML = false;
  // The tint of the sheet's navigation bar.
  gfx::Color barTintColor = gfx::Color::white(1);
};

class MailComposer {
 public:
  // How a sheet ended, as the system reports it; other values may come.
  static constexpr std::int32_t kResultCancelled = 0;
  static constexpr std::int32_t kResultSaved = 1;
  static constexpr std::int32_t kResultSent = 2;
  static constexpr std::int32_t kResultFailed = 3;

  using ResultCallback = std::function<void(std::int32_t result)>;

  virtual ~MailComposer() = default;

  // Whether the device has a mail account that the sheet can send from.
  virtual bool canSendMail() const = 0;
  // Shows the sheet with the draft; `finished` runs on the main run loop
  // once the user ended it. The sheet stays on screen until dismissSheet.
  virtual void presentDraft(const MailDraft& draft, bool animated, ResultCallback finished) = 0;
  // Takes the sheet off the screen.
  virtual void dismissSheet(bool animated) = 0;

  // The installed composer (by default one that cannot send mail).
  static std::shared_ptr<MailComposer> installed();
  // Null puts the default back.
  static void install(std::shared_ptr<MailComposer> composer);
};

// The stand-in for a system without mail sheet: cannot send mail; a draft
// shown anyway ends as failed, with a logged line.
class UnavailableMailComposer : public MailComposer {
 public:
  bool canSendMail() const override { return false; }
  void presentDraft(const MailDraft& draft, bool animated, ResultCallback finished) override;
  void dismissSheet(bool) override {}
};

}  // namespace device
