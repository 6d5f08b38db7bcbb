/*
 * Defines the destructor of the tutorial's page cell out of line.
 */
#include "menu/tutorial/ORVTutorialPageCell.h"

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"

ORVTutorialPageCell::~ORVTutorialPageCell() = default;
