#pragma once

#include <cstddef>
#include <optional>
#include <string>

// The photos the stand-in draws for the hotels it offers when it runs for a
// demonstration, where no partner photos exist: a front and a room, 400 x 300
// pixels, as PNG files.
namespace hubstand {

// The `index`-th hotel's front (its wall in a colour of its own, windows, a
// door, under a blue sky) and a room of it (a bed before a window, the wall
// in a lighter shade of the same colour). Nothing when encoding failed.
std::optional<std::string> drawHotelFront(std::size_t index);
std::optional<std::string> drawHotelRoom(std::size_t index);

}  // namespace hubstand
