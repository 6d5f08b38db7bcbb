/*
 * Sends a file to an S3 bucket for support, reading the set-up anew for each upload. Settings come
 * from the bundle's info dictionary and the secret key from the secret store; configuredStore
 * joins them into a store, or into a failure that says what stood in the way. Both uploadFile
 * forms lead to the same putFileToS3 call, and a failure is logged as well as returned.
 */
#include "hub/ORVS3Upload.h"

#include <cmath>
#include <optional>
#include <utility>
#include <vector>

#include "hub/ORVHubObjectController.h"
#include "hub/ORVHubPersistController.h"
#include "hub/OrvHubCommunicationModel.h"
#include "platform/base/Clock.h"
#include "platform/base/Log.h"
#include "platform/net/HttpClient.h"
#include "shell/ORVApplicationBundle.h"

namespace {

constexpr const char* kS3UploadLog = "hub.support";
// A pause without progress this long ends an upload.
constexpr double kUploadTimeout = 60.0;

// An empty setting counts as absent, so configuredStore names it as missing instead of building a
// store with a blank field.
std::optional<std::string> supportSetting(const char* key) {
  auto value = ORVApplicationBundle::stringForInfoDictionaryKey(key);
  if (value && value->empty()) return std::nullopt;
  return value;
}

}  // namespace

base::Result<net::S3Store> ORVS3Upload::configuredStore() {
  const auto endpoint = supportSetting(kEndpointKey);
  const auto bucket = supportSetting(kBucketKey);
  const auto keyId = supportSetting(kAccessKeyIdKey);
  auto secret = ORVHubPersistController::sharedInstance()->secretStore().item(kSecretAccessKeyItem);
  if (secret && secret->empty()) secret.reset();
  // Gathers the gaps before failing, so one message names them all, joined by commas. The region
  // is not among them, as it has a default.
  std::vector<std::string> missing;
  if (!endpoint) missing.push_back(kEndpointKey);
  if (!bucket) missing.push_back(kBucketKey);
  if (!keyId) missing.push_back(kAccessKeyIdKey);
  if (!secret) missing.push_back(std::string("the secret store's ") + kSecretAccessKeyItem);
  if (!missing.empty()) {
    std::string list;
    for (const auto& name : missing) list += (list.empty() ? "" : ", ") + name;
    return base::Result<net::S3Store>::failure(
        "The support upload is not set up (missing: " + list + "); nothing was sent.");
  }
  // The whole database goes out: never in the clear over the network.
  if (!OrvHubCommunicationModel::isAllowedServerAddress(*endpoint)) {
    return base::Result<net::S3Store>::failure(
        "The support upload's endpoint " + *endpoint +
        " is refused: only https, or http of a loopback host; nothing was sent.");
  }
  net::S3Store store;
  store.endpoint = *endpoint;
  store.region = supportSetting(kRegionKey).value_or(kDefaultRegion);
  store.bucket = *bucket;
  store.credentials = {*keyId, std::move(*secret)};
  return store;
}

// bucketName replaces the configured bucket, yet the configured one must still be set, since
// configuredStore fails without it and nothing is sent.
base::Status ORVS3Upload::uploadFile(const std::string& path, const std::string& s3FileName,
                                     const std::string& bucketName, bool compressData) {
  auto store = configuredStore();
  if (!store) {
    base::logWarning(kS3UploadLog) << store.error();
    return store.status();
  }
  store->bucket = bucketName;
  const auto now = static_cast<std::int64_t>(std::floor(base::clock().now()));
  base::Status status = net::putFileToS3(*ORVHubObjectController::httpClient(), *store, s3FileName,
                                         path, compressData, now, kUploadTimeout);
  if (!status)
    base::logWarning(kS3UploadLog) << "upload of " << s3FileName << ": " << status.error();
  return status;
}

// Reads the set-up here just to learn the bucket; the call below reads it again for the rest. This
// form always asks for compression.
base::Status ORVS3Upload::uploadFile(const std::string& path, const std::string& s3FileName) {
  auto store = configuredStore();
  if (!store) {
    base::logWarning(kS3UploadLog) << store.error();
    return store.status();
  }
  return uploadFile(path, s3FileName, store->bucket, true);
}
