#pragma once

#include <string>

#include "platform/gfx/Color.h"

namespace gfxtest {

// The project's font table, so that tests do not depend on a build step.
std::string fontTablePath();

// True when each part differs by at most `tolerance`.
bool near(const gfx::Rgba8& a, const gfx::Rgba8& b, int tolerance = 0);
std::string describe(const gfx::Rgba8& c);

inline const gfx::Rgba8 kRed{255, 0, 0, 255};
inline const gfx::Rgba8 kGreen{0, 255, 0, 255};
inline const gfx::Rgba8 kBlue{0, 0, 255, 255};
inline const gfx::Rgba8 kBlack{0, 0, 0, 255};
inline const gfx::Rgba8 kWhite{255, 255, 255, 255};

}  // namespace gfxtest
