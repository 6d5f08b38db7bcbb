#include "accounts/screens/ORVUserListViewController.h"

ORVUserListViewController::ORVUserListViewController(std::string nibName)
    : ORVLazyUserImageLoadViewController(ui::TableViewStyle::Plain, std::move(nibName)) {}
ORVUserListViewController::~ORVUserListViewController() = default;
