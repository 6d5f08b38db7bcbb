#include "ratings/discovery/ORVDiscoveryModeTopPlacesBannerCell.h"

#include "platform/ui/Label.h"

ORVDiscoveryModeTopPlacesBannerCell::ORVDiscoveryModeTopPlacesBannerCell()
    : ui::TableViewCell(ui::TableViewCellStyle::Default, "DiscoveryBannerCell") {}

ORVDiscoveryModeTopPlacesBannerCell::~ORVDiscoveryModeTopPlacesBannerCell() = default;
