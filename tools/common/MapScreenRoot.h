#pragma once

#include <memory>

#include "app/ORVCommonAppDelegate.h"
#include "platform/base/Status.h"

class ORVSearchThread;

namespace orvtools {

// The program's first screen as a traveller sees it after start.
using MapScreenRoot = ORVCommonAppDelegate::MapScreenRoot;

// The program's look of its bars (ORVCommonAppDelegate::applyProgramAppearance).
void applyAppearance();

// The map screen over the stored active map in a new visible key window
// (ORVCommonAppDelegate::showMapScreen). Main thread.
base::Result<MapScreenRoot> showMapScreen(const std::shared_ptr<ORVSearchThread>& searchThread);

}  // namespace orvtools
