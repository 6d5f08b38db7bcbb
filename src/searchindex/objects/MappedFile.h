#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace quarrix {

// A whole file mapped read-only into memory. Readers point into it, so it
// lives as long as its last owner. Index files are replaced by rename, never
// rewritten in place, so a mapped file does not change under its readers.
class MappedFile {
 public:
  // Maps the file at path; nothing, with the system's description of the
  // failure in *error, when it cannot be opened or mapped. An empty file
  // maps to no bytes.
  static std::shared_ptr<const MappedFile> open(const std::string& path, std::string* error);

  ~MappedFile();
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;

  const uint8_t* data() const { return data_; }
  std::size_t size() const { return size_; }
  const std::string& path() const { return path_; }

 private:
  MappedFile(std::string path, const uint8_t* data, std::size_t size)
      : path_(std::move(path)), data_(data), size_(size) {}

  std::string path_;
  const uint8_t* data_;
  std::size_t size_;
};

}  // namespace quarrix
