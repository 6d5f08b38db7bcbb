#pragma once

#include "renderer/envelope.h"
#include "renderer/parameters.h"

namespace orvane {

// The base of the renderer's data sources: the parameters it was built from
// and its extent.
class datasource {
 public:
  explicit datasource(parameters params) : params_(std::move(params)) {}
  datasource(const datasource&) = delete;
  datasource& operator=(const datasource&) = delete;
  virtual ~datasource() = default;

  // The data source's extent (the empty box when it has none).
  virtual Envelope<int> envelope() const = 0;
  const parameters& params() const { return params_; }

 private:
  parameters params_;
};

}  // namespace orvane
