#pragma once

#include <memory>
#include <vector>

class ORVHubModelPersistence;

// The records of one kind gathered for a push.
class ORVHubModelList {
 public:
  using Records = std::vector<std::shared_ptr<ORVHubModelPersistence>>;

  virtual ~ORVHubModelList() = default;
  virtual const Records& result() const = 0;
  virtual void setResult(Records records) = 0;
};
