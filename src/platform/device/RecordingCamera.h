#pragma once

#include <optional>
#include <vector>

#include "platform/device/Camera.h"

// A camera for tests and tools: available, delivers the photo it was given
// (or cancels when it has none, or when told to) and records every capture
// asked of it.
namespace device {

class RecordingCamera : public Camera {
 public:
  explicit RecordingCamera(std::optional<CapturedPhoto> photo = std::nullopt);

  void setPhoto(std::optional<CapturedPhoto> photo) { photo_ = std::move(photo); }
  void setCancels(bool cancels) { cancels_ = cancels; }
  // The front-camera flag of each capture asked, in order.
  const std::vector<bool>& captures() const { return captures_; }

  bool available() const override { return true; }
  void capturePhoto(bool frontCamera,
                    std::function<void(std::optional<CapturedPhoto>)> completion) override;

 private:
  std::optional<CapturedPhoto> photo_;
  bool cancels_ = false;
  std::vector<bool> captures_;
};

}  // namespace device
