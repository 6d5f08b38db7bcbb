#include "shell/ui/ORVUIViewController.h"

ORVUIViewController::ORVUIViewController(std::string nibName)
    : ui::ViewController(std::move(nibName)) {}

ORVUIViewController::~ORVUIViewController() = default;

void ORVUIViewController::viewDidAppear(bool animated) {
  ui::ViewController::viewDidAppear(animated);
  orv_trackViewDidAppearEvent();
}

void ORVUIViewController::viewDidDisappear(bool animated) {
  ui::ViewController::viewDidDisappear(animated);
  orv_trackViewDidDisAppearEvent();
}
