#include "shell/ui/ORVUINavigationController.h"

#include "platform/ui/NavigationBar.h"
#include "platform/ui/Toolbar.h"

ORVUINavigationController::ORVUINavigationController(std::shared_ptr<ui::ViewController> root,
                                                     std::string nibName)
    : ui::NavigationController(std::move(root), std::move(nibName)) {
  // Opaque from the start: the root screen's view loads before this
  // controller's viewDidLoad, and its insets follow the bar it finds.
  navigationBar()->setTranslucent(false);
  toolbar()->setTranslucent(false);
}

ORVUINavigationController::~ORVUINavigationController() = default;

void ORVUINavigationController::viewDidLoad() {
  ui::NavigationController::viewDidLoad();
  navigationBar()->setTranslucent(false);
  toolbar()->setTranslucent(false);
}

void ORVUINavigationController::didReceiveMemoryWarning() {
  ui::NavigationController::didReceiveMemoryWarning();
}
