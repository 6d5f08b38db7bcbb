/*
 * Defines only the destructor; the outlets are plain stored pointers.
 */
#include "shell/ui/ORVTableViewCellWithTwoRightSidedButtons.h"

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"

ORVTableViewCellWithTwoRightSidedButtons::~ORVTableViewCellWithTwoRightSidedButtons() = default;
