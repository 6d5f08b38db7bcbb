#include "ratings/discovery/ORVDiscoveryModeCell.h"

#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "shell/ui/ORVActivityIndicator.h"

ORVDiscoveryModeCell::~ORVDiscoveryModeCell() = default;
