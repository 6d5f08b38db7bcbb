#pragma once

namespace orvtools {

// Start-up's opening of the installed maps for a tool
// (ORVCommonAppDelegate::openInstalledMaps).
bool openInstalledMaps(const char* program);

}  // namespace orvtools
