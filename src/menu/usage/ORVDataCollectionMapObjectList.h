#pragma once

#include "menu/usage/ORVDataCollectionList.h"

// The place taps waiting for the upload: every MDC row in state 1, as
// ORVDataCollectionMapObject records (without list positions).
class ORVDataCollectionMapObjectList : public ORVDataCollectionList {
 public:
  void refresh(base::Database& db) override;
};
