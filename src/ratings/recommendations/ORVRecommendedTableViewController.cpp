#include "ratings/recommendations/ORVRecommendedTableViewController.h"

ORVRecommendedTableViewController::ORVRecommendedTableViewController(
    std::shared_ptr<ORVGuideStructure> node, std::shared_ptr<ORVMap> map)
    : ORVMapsPOITableViewController(std::move(node), std::move(map)) {}
ORVRecommendedTableViewController::~ORVRecommendedTableViewController() = default;
