#pragma once

// A marker view of the map that shows a place. The map view's markers
// implement it; a place refers to the marker currently showing it weakly
// (ORVAnnotation::annotationView) and never draws it.
class ORVAnnotationMarker {
 public:
  virtual ~ORVAnnotationMarker() = default;
};
