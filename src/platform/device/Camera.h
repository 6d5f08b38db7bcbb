#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <nlohmann/json.hpp>

#include "platform/gfx/Image.h"

// The device's camera: takes one photo and hands it back with the camera's
// own metadata. Linux offers no camera: the installed one by default is
// unavailable, so callers leave their camera buttons away. Tests install a
// RecordingCamera. Main thread.
namespace device {

struct CapturedPhoto {
  gfx::Image image;
  // The camera's metadata (gfx::readJpegProperties keys).
  nlohmann::json metadata = nlohmann::json::object();
};

class Camera {
 public:
  virtual ~Camera() = default;

  // Whether the device offers the camera as a picture source.
  virtual bool available() const = 0;
  // Takes a photo with the front or rear camera; `completion` runs on the
  // main run loop with the photo, or nothing when the user cancelled.
  virtual void capturePhoto(bool frontCamera,
                            std::function<void(std::optional<CapturedPhoto>)> completion) = 0;

  // The installed camera (by default one that is not available).
  static std::shared_ptr<Camera> installed();
  // Null puts the default back.
  static void install(std::shared_ptr<Camera> camera);
};

// The stand-in for a device without camera: not available; a capture asked
// of it anyway is cancelled, with a logged line.
class UnavailableCamera : public Camera {
 public:
  bool available() const override { return false; }
  void capturePhoto(bool frontCamera,
                    std::function<void(std::optional<CapturedPhoto>)> completion) override;
};

}  // namespace device
