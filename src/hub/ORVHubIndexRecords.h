#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "searchindex/objects/QXIndexable.h"

// A pin of the user-content index "hub.idx": a private place by its name,
// local id and position.
struct ORVHubPinEntry {
  std::optional<std::string> name;
  std::int64_t localMapObjectId = 0;
  double latitude = 0;
  double longitude = 0;
};

// The record classes of the two search indexes the Hub store opens, which
// other parts of the program own: the category records of the application
// package's "category_names.idx" (the place model's category index records)
// and the user-content records of "hub.idx" with the entry of a pin (type 2).
// Installed with ORVHubPersistController::setIndexRecords(); an index whose
// record class is missing stays closed, and without `pinEntry` places give
// no entry.
struct ORVHubIndexRecords {
  QXRecordFactory categoryRecordClass;
  QXRecordFactory hubDataRecordClass;
  std::function<std::shared_ptr<QXIndexable>(const ORVHubPinEntry&)> pinEntry;
};
