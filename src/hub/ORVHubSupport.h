#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/base/Status.h"

// The support action of the settings screen: sends the Hub database to the
// support store (ORVS3Upload) under "<Hub id>/hub-<seconds>.sqlite", the
// active user's Hub id (0 without one) and the time in whole seconds since
// 1970. Class operations only.
//
// What goes out is a copy taken inside the Hub database queue with SQLite's
// online backup, so it is never torn by writes of other threads; the copy is
// compressed and uploaded on a background thread, and removed afterwards.
// One support upload runs at a time.
class ORVHubSupport {
 public:
  ORVHubSupport() = delete;

  // The outcome and the object key the copy went under (empty when the
  // upload stopped before a key was made).
  using Completion = std::function<void(const base::Status&, const std::string& objectKey)>;

  // The copy, beside "hub.sqlite"; removed after each upload.
  static constexpr const char* kCopyFileName = "hub-support-copy.sqlite";

  // "<hubId>/hub-<seconds>.sqlite".
  static std::string objectKey(std::int64_t hubId, std::int64_t seconds);

  // Starts the upload and returns at once; `completion` gets its outcome on
  // the main run loop: success, or a failure whose text the screen shows (the
  // store not set up, the copy failed, the store unreachable or refusing).
  // Any thread.
  static void storeHubDatabaseOnS3(Completion completion);

  // The upload on the calling thread (a background thread; never the Hub
  // database queue); `objectKeyOut` receives the key when one was made.
  static base::Status storeHubDatabaseOnS3Now(std::string* objectKeyOut = nullptr);

  // Writes a consistent copy of the Hub database to `path` (replacing a file
  // there) with SQLite's backup, inside the Hub database queue. Not on that
  // queue.
  static base::Status copyHubDatabase(const std::string& path);
};
