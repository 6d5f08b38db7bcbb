/*
 * Keeps one process-wide composer behind a mutex, creating a fallback on demand, and gives that
 * fallback its failing draft.
 */
#include "platform/device/MailComposer.h"

#include <mutex>
#include <utility>

#include "platform/base/Log.h"
#include "platform/base/RunLoop.h"

namespace device {

namespace {

std::mutex& mailComposerMutex() {
  static std::mutex mutex;
  return mutex;
}

std::shared_ptr<MailComposer>& installedMailComposer() {
  static std::shared_ptr<MailComposer> composer;
  return composer;
}

}  // namespace

std::shared_ptr<MailComposer> MailComposer::installed() {
  std::lock_guard lock(mailComposerMutex());
  // Tested on every call, so after a null install the next call makes a fresh default.
  if (!installedMailComposer())
    installedMailComposer() = std::make_shared<UnavailableMailComposer>();
  return installedMailComposer();
}

void MailComposer::install(std::shared_ptr<MailComposer> composer) {
  std::lock_guard lock(mailComposerMutex());
  installedMailComposer() = std::move(composer);
}

void UnavailableMailComposer::presentDraft(const MailDraft&, bool, ResultCallback finished) {
  base::logWarning("mail") << "the mail sheet is not available on this system; the draft fails";
  if (!finished) return;
  // Posted, not called directly, so the callback cannot run before presentDraft has returned to a
  // main-thread caller.
  base::RunLoop::main().post([finished = std::move(finished)] { finished(kResultFailed); });
}

}  // namespace device
