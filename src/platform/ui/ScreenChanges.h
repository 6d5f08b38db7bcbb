#pragma once

#include <cstdint>

namespace ui {

// A count that moves whenever something a window shows may have changed: a
// view asked to be drawn or laid out, changed its geometry, visibility or
// place in the tree, or a tile of a tiled layer arrived. A window system that
// shows the kit's windows draws a new frame only when it has moved, so an
// idle screen costs nothing. Read from any thread; moved on the main thread.
std::uint64_t screenChangeCount();

namespace detail {
void noteScreenChange();
}  // namespace detail

}  // namespace ui
