/*
 * Defines only the destructor; the cell's accessors are inline in its header.
 */
#include "shell/ui/ORVTableViewCellWithRightSidedButton.h"

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"

ORVTableViewCellWithRightSidedButton::~ORVTableViewCellWithRightSidedButton() = default;
