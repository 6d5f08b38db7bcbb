#pragma once

// Private to the gfx module: the Pango side of a TextLayout.

#include <optional>
#include <string>

#include <pango/pangocairo.h>

#include "platform/base/Mutex.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/TextLayout.h"

namespace gfx {

// Pango, fontconfig and HarfBuzz share caches between threads behind glib's
// own locks; every use of Pango in gfx (laying out, measuring, drawing a
// layout, releasing one) and every direct use of fontconfig (resolving a font
// name) holds this lock, so text and fonts are usable from any thread.
base::Mutex& pangoMutex();

// Font::resolve for callers that already hold pangoMutex() (fontconfig, which
// resolving may query, is used under that lock only).
std::optional<ResolvedFont> resolveFontUnderTextLock(const std::string& name)
    ORV_REQUIRES(pangoMutex());
// The same for a name the font table lists; nothing for any other name (a
// family a screen names, such as "Helvetica", is drawn in the family the
// table gives it, so that it matches the rest of the screen).
std::optional<ResolvedFont> resolveTableFontUnderTextLock(const std::string& name)
    ORV_REQUIRES(pangoMutex());

struct TextLayout::Impl {
  PangoLayout* layout = nullptr;
  int shownLines = 0;
  double shownHeight = 0;
  bool truncated = false;
  ~Impl() {
    if (!layout) return;
    base::MutexLock lock(pangoMutex());
    g_object_unref(layout);
  }
};

}  // namespace gfx
