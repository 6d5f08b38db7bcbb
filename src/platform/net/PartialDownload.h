#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace net {

// The bookkeeping that lets a download continue where an earlier one stopped:
// the partial data file, and beside it a small record "<data>.validator" (JSON
// with "url", "etag", "lastModified", each the bytes in base64 as
// "encoding": "base64" says; a record without it holds them as text; and
// "length", the file's length when the server gave it) naming the address
// and the server's validator of the file the data belongs to. Data without a
// record, or with a record of another address or without a usable validator,
// is never continued.
//
// Not thread-safe; one transfer uses one data path at a time.
class PartialDownload {
 public:
  explicit PartialDownload(std::string dataPath);

  const std::string& dataPath() const { return dataPath_; }
  std::string validatorPath() const { return dataPath_ + ".validator"; }

  struct Resume {
    std::uint64_t offset = 0;  // bytes already there
    std::string ifRange;       // the validator to send with If-Range
    // The whole file's length as the answer that began the data gave it
    // (nothing when it gave none, or the record is older than this field).
    std::optional<std::uint64_t> totalLength;
  };
  // How a request for `url` may continue the data, or nothing when it must start from zero.
  std::optional<Resume> resumeFor(const std::string& url) const;

  // Records the validator of an answer whose whole body is about to be written
  // to the data path. A strong ETag is preferred, else Last-Modified; with
  // neither (or only a weak ETag without a date) the record is removed, because
  // data of an unidentified file cannot be continued safely. `totalLength` is
  // the answer's length, when it gave one.
  void recordValidator(const std::string& url, const std::optional<std::string>& etag,
                       const std::optional<std::string>& lastModified,
                       std::optional<std::uint64_t> totalLength = std::nullopt);
  // Removes the record (not the data).
  void forgetValidator();
  // Removes the data and the record.
  void discard();

 private:
  std::string dataPath_;
};

}  // namespace net
