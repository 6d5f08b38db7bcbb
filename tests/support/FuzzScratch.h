#pragma once

// A scratch folder of one fuzzer process under /tmp, made at first use and
// removed with everything in it when the process ends, so that runs of the
// fuzzers leave nothing behind.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include <stdlib.h>

namespace orvtest {

class FuzzScratch {
 public:
  // `name` goes into the folder's name: /tmp/orv-<name>-XXXXXX. A fuzzer
  // without its folder cannot run: the process stops with a message.
  explicit FuzzScratch(const std::string& name) {
    std::string pattern = "/tmp/orv-" + name + "-XXXXXX";
    if (!mkdtemp(pattern.data())) {
      std::fprintf(stderr, "cannot make a scratch folder %s\n", pattern.c_str());
      std::abort();
    }
    path_ = pattern;
  }
  ~FuzzScratch() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  FuzzScratch(const FuzzScratch&) = delete;
  FuzzScratch& operator=(const FuzzScratch&) = delete;

  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace orvtest
