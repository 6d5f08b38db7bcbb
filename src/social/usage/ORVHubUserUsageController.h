#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "hub/ORVHubResponse.h"
#include "platform/crypto/PasswordContainer.h"

class ORVDataCollectionEventStepList;
class ORVDataCollectionMapObjectList;
class ORVDataCollectionNotificationStepList;
class ORVDataCollectionRecommendationList;
class ORVHubUsageUserList;

// The usage statistics upload: one JSON document of everything a refreshed
// ORVHubUsageUserList holds (days of use, rating and place taps, notification
// funnel steps, tracked events), the installed-apps probe, the application's
// short identifier and the device identifier; encrypted into the version-2
// password container under the pass phrase of the information file's
// "USAGE_UPLOAD_PASSPHRASE", Base64-encoded and posted to "user/upload/bin".
//
// Positions (the days' "lat" and "lon", the location events) go only while
// the user agrees to usage tracking ("usagetrnew"); otherwise the days go
// without them and the location events are left out (and, read, are cleared
// with the rest). Neither the document nor a position is ever logged.
//
// Threads: the sync thread (or a tool's); the request runs synchronously.
class ORVHubUserUsageController {
 public:
  static constexpr const char* kUploadPath = "user/upload/bin";
  static constexpr const char* kPassphraseKey = "USAGE_UPLOAD_PASSPHRASE";
  static constexpr std::size_t kProbeLength = 41;

  // What the upload asks of its surroundings; an empty member takes the
  // program's own: the secure random source, ui::Application's canOpenURL,
  // the information file's pass phrase.
  struct Seams {
    crypto::RandomSource random;
    std::function<bool(const std::string& url)> canOpenURL;
    std::function<std::optional<std::string>()> passphrase;
  };

  ORVHubUserUsageController();
  explicit ORVHubUserUsageController(Seams seams);

  // Builds, encrypts, encodes and posts the document of `list`. Nothing when
  // it could not be encrypted (no pass phrase set, no random bytes): then
  // nothing is sent. Otherwise the Hub's answer: a transport failure has
  // code -5 and the transport's text; a refusal the Hub's "errorMessage".
  std::optional<ORVHubResponse> appUsage(const ORVHubUsageUserList& list) const;
  // The document appUsage() would send, as JSON text.
  std::string document(const ORVHubUsageUserList& list) const;
  // The container of `document`; nothing as for appUsage().
  std::optional<std::string> encrypt(const std::string& document) const;

  // 41 characters "0" or "1": whether an installed program opens each of the
  // schemes of probeURLs(), in order.
  std::string getAppsInstalled() const;
  // The 41 URLs the probe asks about.
  static const std::vector<std::string>& probeURLs();

  // The records' upload forms (JSON texts), in the lists' order; nothing for
  // a null list. A rating tap reads its rating through the Hub queue.
  static std::optional<std::vector<std::string>> serializeRecommendationList(
      const ORVDataCollectionRecommendationList* list);
  static std::optional<std::vector<std::string>> serializeMapObjectList(
      const ORVDataCollectionMapObjectList* list);
  // The "n" and "ev" objects as JSON texts; nothing for a null list. Without
  // `withPositions` the location events are left out.
  static std::optional<std::vector<std::string>> serializeNotificationFunnelStep(
      const ORVDataCollectionNotificationStepList* list);
  static std::optional<std::vector<std::string>> serializeEvent(
      const ORVDataCollectionEventStepList* list, bool withPositions = true);

 private:
  Seams seams_;
};
