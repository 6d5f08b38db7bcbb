#pragma once

#include <atomic>

// Whether the usage records (place and rating taps, notification steps,
// tracked events, the days of use with their positions) are written at all.
// They only wait in the Hub database for the usage upload; a program whose
// configuration cannot upload them (no Hub, or no pass phrase to encrypt
// them under) turns recording off at start, so that they do not pile up
// where nothing will ever send or clear them.
//
// Threads: any; the switch is read where the records are written.
class ORVHubUsageRecording {
 public:
  static constexpr const char* kPassphraseKey = "USAGE_UPLOAD_PASSPHRASE";

  // On until the program says otherwise.
  static bool isEnabled() { return enabled_.load(std::memory_order_relaxed); }
  static void setEnabled(bool enabled) { enabled_.store(enabled, std::memory_order_relaxed); }

  // Whether the upload can run: a Hub address (the information file's or
  // the one set for this run) and a pass phrase in the information file.
  static bool uploadConfigured();

 private:
  static inline std::atomic<bool> enabled_{true};
};
