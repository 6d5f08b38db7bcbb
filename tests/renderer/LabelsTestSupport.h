#pragma once

#include <string>

#include "platform/gfx/Font.h"
#include "renderer/quartz_freetype_engine.h"
#include "renderer/renderer_globals.h"
#include "support/BuildPaths.h"

namespace renderertest {

// The font engine as the renderer's start leaves it: the project's font
// table, the content scale, and the three base faces registered. Nothing of
// an earlier test (fall-back levels, face sets) is left.
inline void startFontEngine(double contentScale = 2.0) {
  gfx::Font::setFontTablePath(std::string(ORV_SOURCE_DIR) + "/resources/fonts.json");
  auto& engine = orvane::quartz_freetype_engine::instance();
  engine.resetForTesting();
  orvane::mapContentScaleFactor = contentScale;
  engine.register_font("Helvetica", "N", false);
  engine.register_font("Helvetica-Oblique", "I", false);
  engine.register_font("Helvetica-Bold", "B", false);
}

inline void stopFontEngine() {
  orvane::quartz_freetype_engine::instance().resetForTesting();
  orvane::mapContentScaleFactor = 1.0;
}

}  // namespace renderertest
