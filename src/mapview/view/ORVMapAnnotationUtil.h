#pragma once

#include <optional>

#include "platform/gfx/Color.h"

class ORVAnnotation;
struct ORVColor;

// What the map view asks of any annotation: whether the user pinned it, which
// colour its pin takes, and whether two annotations are the same. Main thread
// (a place may make its annotation record on first read).
class ORVMapAnnotationUtil {
 public:
  ORVMapAnnotationUtil() = delete;

  // True when the annotation's user record holds a true pinned flag; no
  // record, or no flag, is not pinned.
  static bool isPinned(ORVAnnotation& annotation);
  // The same object; else two places equal by their identities, or two
  // aggregates at the same coordinate. Nothing else is equal.
  static bool isEqual(const ORVAnnotation& a, const ORVAnnotation& b);
  // The annotation's colour for drawing; nothing when it has none.
  static std::optional<gfx::Color> pinColor(ORVAnnotation& annotation);
  static gfx::Color drawingColor(const ORVColor& color);
};
