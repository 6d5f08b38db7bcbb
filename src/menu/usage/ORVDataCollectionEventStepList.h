#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "menu/usage/ORVDataCollectionList.h"

class ORVHubEvent;

// The tracked events waiting for the upload: every event in state 1 (the
// rows of EventName joined with their EventProperties, if any), one
// ORVHubEvent per uuid with all its properties. uuids() names them in the
// order first read; rowIds() stays empty.
class ORVDataCollectionEventStepList : public ORVDataCollectionList {
 public:
  void refresh(base::Database& db) override;
  const std::vector<std::string>& uuids() const { return uuids_; }

 private:
  std::vector<std::string> uuids_;
  std::map<std::string, std::shared_ptr<ORVHubEvent>> byUuid_;
};
