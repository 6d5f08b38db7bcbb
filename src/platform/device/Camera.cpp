#include "platform/device/Camera.h"

#include <mutex>
#include <utility>

#include "platform/base/Log.h"
#include "platform/base/RunLoop.h"

namespace device {

namespace {

std::mutex& cameraMutex() {
  static std::mutex mutex;
  return mutex;
}

std::shared_ptr<Camera>& installedCamera() {
  static std::shared_ptr<Camera> camera;
  return camera;
}

}  // namespace

std::shared_ptr<Camera> Camera::installed() {
  std::lock_guard lock(cameraMutex());
  if (!installedCamera()) installedCamera() = std::make_shared<UnavailableCamera>();
  return installedCamera();
}

void Camera::install(std::shared_ptr<Camera> camera) {
  std::lock_guard lock(cameraMutex());
  installedCamera() = std::move(camera);
}

void UnavailableCamera::capturePhoto(bool,
                                     std::function<void(std::optional<CapturedPhoto>)> completion) {
  base::logWarning("camera") << "this device has no camera; the capture is cancelled";
  if (!completion) return;
  base::RunLoop::main().post([completion = std::move(completion)] { completion(std::nullopt); });
}

}  // namespace device
