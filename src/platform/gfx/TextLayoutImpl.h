#pragma once

// Private to the gfx module: the Pango side of a TextLayout.

#include <pango/pangocairo.h>

#include "platform/base/Mutex.h"
#include "platform/gfx/TextLayout.h"

namespace gfx {

// Pango, fontconfig and HarfBuzz share caches between threads behind glib's
// own locks; every use of Pango in gfx (laying out, measuring, drawing a
// layout, releasing one) holds this lock, so text is usable from any thread.
base::Mutex& pangoMutex();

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
