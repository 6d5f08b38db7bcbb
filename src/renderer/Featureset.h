#pragma once

#include <memory>

namespace orvane {

class feature;

// A cursor over features: each call to `next` makes the next feature, owned
// by the caller, or returns null when there are no more.
class Featureset {
 public:
  Featureset() = default;
  Featureset(const Featureset&) = delete;
  Featureset& operator=(const Featureset&) = delete;
  virtual ~Featureset();

  virtual std::unique_ptr<feature> next() = 0;
};

}  // namespace orvane
