#pragma once

#include <string>

#include "platform/base/Status.h"
#include "platform/net/S3Store.h"

// Uploads of files to the support store, an object store with the S3
// interface. Class operations only; any thread except the Hub database queue;
// an upload blocks the calling thread until the store answered.
//
// The store is configured, without defaults, by the application package's
// information file: "SUPPORT_UPLOAD_ENDPOINT" (https, or http of a loopback
// host), "SUPPORT_UPLOAD_BUCKET", "SUPPORT_UPLOAD_ACCESS_KEY_ID" and
// "SUPPORT_UPLOAD_REGION" (absent: "us-east-1"); the secret access key is the
// item "supportUploadSecretAccessKey" of the Hub's secret store, so it is in
// no file of the package and never in a log line. While any of them is
// missing nothing is sent and the upload fails saying what is missing.
class ORVS3Upload {
 public:
  ORVS3Upload() = delete;

  static constexpr const char* kEndpointKey = "SUPPORT_UPLOAD_ENDPOINT";
  static constexpr const char* kRegionKey = "SUPPORT_UPLOAD_REGION";
  static constexpr const char* kBucketKey = "SUPPORT_UPLOAD_BUCKET";
  static constexpr const char* kAccessKeyIdKey = "SUPPORT_UPLOAD_ACCESS_KEY_ID";
  static constexpr const char* kSecretAccessKeyItem = "supportUploadSecretAccessKey";
  static constexpr const char* kDefaultRegion = "us-east-1";

  // The configured store, or a failure naming the missing settings or the
  // refused endpoint.
  static base::Result<net::S3Store> configuredStore();

  // Puts the file at `path` into the bucket `bucketName` of the configured
  // store as the object `s3FileName` with a signed PUT through the Hub's HTTP
  // client; `compressData`: the body goes gzip-compressed with the gzip
  // content encoding. Nothing is retried.
  static base::Status uploadFile(const std::string& path, const std::string& s3FileName,
                                 const std::string& bucketName, bool compressData);
  // The same into the configured bucket, compressed.
  static base::Status uploadFile(const std::string& path, const std::string& s3FileName);
};
