#pragma once

// Private to the gfx module: the Pango side of a TextLayout.

#include <pango/pangocairo.h>

#include "platform/gfx/TextLayout.h"

namespace gfx {

struct TextLayout::Impl {
  PangoLayout* layout = nullptr;
  int shownLines = 0;
  double shownHeight = 0;
  bool truncated = false;
  ~Impl() {
    if (layout) g_object_unref(layout);
  }
};

}  // namespace gfx
