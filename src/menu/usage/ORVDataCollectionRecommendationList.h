#pragma once

#include "menu/usage/ORVDataCollectionList.h"

// The rating taps waiting for the upload: every RDC row in state 1, as
// ORVDataCollectionRecommendation records.
class ORVDataCollectionRecommendationList : public ORVDataCollectionList {
 public:
  void refresh(base::Database& db) override;
};
