/*
 * Builds a plain screen by passing its nib name on.
 */
#include "shell/ui/ORVUIViewController.h"

ORVUIViewController::ORVUIViewController(std::string nibName)
    : ORVTrackedScreen<ui::ViewController>(std::move(nibName)) {}

ORVUIViewController::~ORVUIViewController() = default;
