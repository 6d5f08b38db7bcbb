#pragma once

#include "platform/gfx/GraphicsContext.h"

namespace orvane {

// Saves a graphics context's state and restores it when the scope ends, also
// when drawing throws, so that nothing set for one drawing step leaks into
// the next.
class saved_gstate {
 public:
  explicit saved_gstate(gfx::GraphicsContext& context) : context_(context) {
    context_.saveGState();
  }
  ~saved_gstate() { context_.restoreGState(); }
  saved_gstate(const saved_gstate&) = delete;
  saved_gstate& operator=(const saved_gstate&) = delete;

 private:
  gfx::GraphicsContext& context_;
};

}  // namespace orvane
