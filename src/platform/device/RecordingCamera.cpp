/*
 * Logs each requested capture and posts the answer to the main run loop.
 */
#include "platform/device/RecordingCamera.h"

#include <utility>

#include "platform/base/RunLoop.h"

namespace device {

RecordingCamera::RecordingCamera(std::optional<CapturedPhoto> photo) : photo_(std::move(photo)) {}

void RecordingCamera::capturePhoto(bool frontCamera,
                                   std::function<void(std::optional<CapturedPhoto>)> completion) {
  captures_.push_back(frontCamera);
  if (!completion) return;
  // The result is fixed now, so a later setPhoto or setCancels does not alter an answer already
  // posted; nullopt stands for a cancel.
  std::optional<CapturedPhoto> result;
  if (!cancels_) result = photo_;
  base::RunLoop::main().post(
      [completion = std::move(completion), result = std::move(result)] { completion(result); });
}

}  // namespace device
