/*
 * Decides whether a partly written data file may be continued, judging by its size on disk and a
 * JSON record kept beside it. recordValidator stores the record before the body is written;
 * resumeFor later reads both back and yields an offset with a validator, or nothing. The object
 * itself holds just the path, so a later process can resume from the same files.
 */
#include "platform/net/PartialDownload.h"

#include <utility>

#include <nlohmann/json.hpp>

#include "platform/base/Files.h"
#include "platform/base/Json.h"
#include "platform/base/Log.h"
#include "platform/base/UserDefaults.h"

namespace net {

namespace {

// If-Range needs a strong validator, since a weak one does not promise identical bytes: "abc"
// passes, W/"abc" does not.
bool isStrongETag(const std::string& etag) {
  return !etag.empty() && etag.rfind("W/", 0) != 0;
}

// The record's values are bytes: a server may send a validator that is not
// UTF-8, which a JSON text cannot hold as it is. They are stored in base64
// ("encoding": "base64"); a record of an earlier version holds them as text.
constexpr const char* kEncodingKey = "encoding";
constexpr const char* kBase64 = "base64";
// The whole file's length, a number (records of earlier versions have none).
constexpr const char* kLengthKey = "length";
// An address and two validators.
constexpr std::size_t kMaxRecordBytes = 1u << 20;

// A missing key, a non-string value and undecodable base64 all give an empty string.
std::string stringField(const nlohmann::json& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return {};
  const auto& text = it->get_ref<const std::string&>();
  const auto encoding = object.find(kEncodingKey);
  if (encoding == object.end() || *encoding != kBase64) return text;
  return base::base64Decode(text).value_or("");
}

}  // namespace

PartialDownload::PartialDownload(std::string dataPath) : dataPath_(std::move(dataPath)) {}

std::optional<PartialDownload::Resume> PartialDownload::resumeFor(const std::string& url) const {
  auto size = base::files::fileSize(dataPath_);
  if (!size || *size == 0) return std::nullopt;
  if (!base::files::exists(validatorPath())) return std::nullopt;
  // The extra byte keeps an oversized record above the limit given to the parser, rather than cut
  // to fit it.
  auto text = base::files::readFileHead(validatorPath(), kMaxRecordBytes + 1);
  auto record = text ? base::parseJson(*text, {kMaxRecordBytes, base::kJsonMaxDepth},
                                       "the resume record " + validatorPath())
                     : std::nullopt;
  if (!record || !record->is_object()) {
    base::logWarning("http") << "ignoring a damaged resume record " << validatorPath();
    return std::nullopt;
  }
  if (stringField(*record, "url") != url) return std::nullopt;
  std::string etag = stringField(*record, "etag");
  std::string lastModified = stringField(*record, "lastModified");
  Resume resume;
  resume.offset = *size;
  // With W/"a" and a date on record, the date is sent.
  if (isStrongETag(etag)) {
    resume.ifRange = etag;
  } else if (!lastModified.empty()) {
    resume.ifRange = lastModified;
  } else {
    return std::nullopt;
  }
  const auto length = record->find(kLengthKey);
  // A negative, fractional or textual length is left out, and the resume still goes ahead.
  if (length != record->end() && length->is_number_unsigned()) {
    resume.totalLength = length->get<std::uint64_t>();
  }
  return resume;
}

void PartialDownload::recordValidator(const std::string& url,
                                      const std::optional<std::string>& etag,
                                      const std::optional<std::string>& lastModified,
                                      std::optional<std::uint64_t> totalLength) {
  bool usable = (etag && isStrongETag(*etag)) || (lastModified && !lastModified->empty());
  if (!usable) {
    // A record left from an earlier answer would vouch for the new body with the old file's
    // validator.
    forgetValidator();
    return;
  }
  nlohmann::json record = {{kEncodingKey, kBase64},
                           {"url", base::base64Encode(url)},
                           {"etag", base::base64Encode(etag.value_or(""))},
                           {"lastModified", base::base64Encode(lastModified.value_or(""))}};
  if (totalLength) record[kLengthKey] = *totalLength;
  // After a failed write an older record could remain, so it is removed and the next attempt
  // starts from zero.
  if (!base::files::writeFileAtomically(validatorPath(), record.dump())) forgetValidator();
}

void PartialDownload::forgetValidator() {
  if (base::files::exists(validatorPath())) base::files::removeAll(validatorPath());
}

void PartialDownload::discard() {
  // The record goes first: a stop between the two steps leaves data that resumeFor refuses.
  forgetValidator();
  if (base::files::exists(dataPath_)) base::files::removeAll(dataPath_);
}

}  // namespace net
