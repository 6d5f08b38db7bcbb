/*
 * Builds a table screen by passing its style and nib name to the tracked base.
 */
#include "shell/ui/ORVUITableViewController.h"

ORVUITableViewController::ORVUITableViewController(ui::TableViewStyle style, std::string nibName)
    : ORVTrackedScreen<ui::TableViewController>(style, std::move(nibName)) {}

ORVUITableViewController::~ORVUITableViewController() = default;
