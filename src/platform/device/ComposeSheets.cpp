#include "platform/device/ComposeSheets.h"

#include <utility>

#include "platform/base/Log.h"
#include "platform/base/Mutex.h"
#include "platform/base/RunLoop.h"

namespace device {

namespace {

base::Mutex composeSheetsMutex;
std::shared_ptr<ComposeSheets> installedComposeSheets ORV_GUARDED_BY(composeSheetsMutex);

void cancelUnavailableSheet(const char* sheet, ComposeSheets::Completion completion) {
  base::logWarning("compose sheets") << "the " << sheet << " is not available on this system";
  if (!completion) return;
  base::RunLoop::main().post(
      [completion = std::move(completion)] { completion(ComposeSheets::kResultCancelled); });
}

}  // namespace

std::shared_ptr<ComposeSheets> ComposeSheets::installed() {
  base::LockGuard lock(composeSheetsMutex);
  if (!installedComposeSheets)
    installedComposeSheets = std::make_shared<UnavailableComposeSheets>();
  return installedComposeSheets;
}

void ComposeSheets::install(std::shared_ptr<ComposeSheets> sheets) {
  base::LockGuard lock(composeSheetsMutex);
  installedComposeSheets = std::move(sheets);
}

void UnavailableComposeSheets::presentFacebookSheet(const ComposeSheetContent&, bool,
                                                    Completion completion) {
  cancelUnavailableSheet("social compose sheet", std::move(completion));
}

void UnavailableComposeSheets::presentTweetSheet(const ComposeSheetContent&, bool,
                                                 Completion completion) {
  cancelUnavailableSheet("tweet sheet", std::move(completion));
}

}  // namespace device
