#pragma once

#include <memory>
#include <string>

#include "mapview/view/ORVMarker.h"

// The marker of the one place the map screen points at: a found search
// result, a Wikipedia article's place or a metro station. The same image for
// every kind; it stands with its middle on the map point and may show a
// callout. Main thread.
class ORVInfoMarker : public ORVMarker {
 public:
  // initWithORVAnnotation:type:reuseIdentifier: (the type and the
  // identifier are not kept).
  static std::shared_ptr<ORVInfoMarker> create(std::shared_ptr<ORVAnnotation> annotation,
                                               const std::string& type,
                                               const std::string& reuseIdentifier);
  ~ORVInfoMarker() override;

  static constexpr const char* kImage = "MapMarkerFoundMapEntry.png";

 private:
  explicit ORVInfoMarker(std::shared_ptr<ORVAnnotation> annotation);
};
