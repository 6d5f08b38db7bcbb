#pragma once

#include <string>
#include <utility>
#include <vector>

namespace orvtest {

// Stores `flags` in the user defaults of `storage` (the multi-city edition's)
// before a start, keeping the other defaults. What went wrong, or empty.
std::string storeUserDefaults(const std::string& storage,
                              const std::vector<std::pair<std::string, bool>>& flags);

}  // namespace orvtest
