#include "platform/net/PartialDownload.h"

#include <utility>

#include <nlohmann/json.hpp>

#include "platform/base/Files.h"
#include "platform/base/Json.h"
#include "platform/base/Log.h"

namespace net {

namespace {

bool isStrongETag(const std::string& etag) {
  return !etag.empty() && etag.rfind("W/", 0) != 0;
}

std::string stringField(const nlohmann::json& object, const char* key) {
  auto it = object.find(key);
  return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

PartialDownload::PartialDownload(std::string dataPath) : dataPath_(std::move(dataPath)) {}

std::optional<PartialDownload::Resume> PartialDownload::resumeFor(const std::string& url) const {
  auto size = base::files::fileSize(dataPath_);
  if (!size || *size == 0) return std::nullopt;
  if (!base::files::exists(validatorPath())) return std::nullopt;
  auto text = base::files::readFile(validatorPath());
  auto record = text ? base::parseJson(*text) : std::nullopt;
  if (!record || !record->is_object()) {
    base::logWarning("http") << "ignoring a damaged resume record " << validatorPath();
    return std::nullopt;
  }
  if (stringField(*record, "url") != url) return std::nullopt;
  std::string etag = stringField(*record, "etag");
  std::string lastModified = stringField(*record, "lastModified");
  Resume resume;
  resume.offset = *size;
  if (isStrongETag(etag)) {
    resume.ifRange = etag;
  } else if (!lastModified.empty()) {
    resume.ifRange = lastModified;
  } else {
    return std::nullopt;
  }
  return resume;
}

void PartialDownload::recordValidator(const std::string& url,
                                      const std::optional<std::string>& etag,
                                      const std::optional<std::string>& lastModified) {
  bool usable = (etag && isStrongETag(*etag)) || (lastModified && !lastModified->empty());
  if (!usable) {
    forgetValidator();
    return;
  }
  nlohmann::json record = {
      {"url", url}, {"etag", etag.value_or("")}, {"lastModified", lastModified.value_or("")}};
  if (!base::files::writeFileAtomically(validatorPath(), record.dump())) forgetValidator();
}

void PartialDownload::forgetValidator() {
  if (base::files::exists(validatorPath())) base::files::removeAll(validatorPath());
}

void PartialDownload::discard() {
  forgetValidator();
  if (base::files::exists(dataPath_)) base::files::removeAll(dataPath_);
}

}  // namespace net
